#include "FormIO.h"

#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>

TfrmIO *frmIO = nullptr;

TfrmIO::TfrmIO(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    SetIO(this);
    for (const TMemoEntry &e : Memos()) {
        const TMemoEntry entry = e;
        e.memo->OnChange = [this, entry] {
            if (isVisible())
                refresh(entry);
            else
                m_dirty.insert(entry.memo);
        };
    }
}

void TfrmIO::buildPages()
{
    // The pages are built the first time the tools are shown: most sessions never open them.
    QHash<QString, QTabWidget *> groups;
    QFont mono(QStringLiteral("Tahoma"), 8);
    QPalette pal;
    pal.setColor(QPalette::Base, QColor(0xDE, 0xE7, 0xED));
    pal.setColor(QPalette::Text, Qt::black);
    for (const TMemoEntry &e : Memos()) {
        auto *view = new QPlainTextEdit;
        view->setObjectName(e.name);
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(mono);
        view->setPalette(pal);
        if (e.group.isEmpty()) {
            pgctrlIO->addTab(view, e.caption);
        } else {
            QTabWidget *&tabs = groups[e.group];
            if (!tabs) {
                tabs = new QTabWidget;
                tabs->setObjectName(QStringLiteral("pg") + QString(e.group).remove(QLatin1Char(' ')));
                pgctrlIO->addTab(tabs, e.group);
            }
            tabs->addTab(view, e.caption);
        }
        m_views.insert(e.memo, view);
        m_dirty.insert(e.memo);
    }
}

TfrmIO::~TfrmIO()
{
    for (const TMemoEntry &e : Memos())
        e.memo->OnChange = nullptr;
    SetIO(nullptr);
}

QString TfrmIO::DisplayText(const TReplyMemo &memo, const QString &memoName)
{
    if (memoName != QLatin1String("memLogIn"))
        return memo.Text();
    QStringList lines = memo.Lines();
    for (QString &l : lines)
        if (l.startsWith(QLatin1String("secret,")) && l.size() > 7)
            l = QStringLiteral("secret,") + QString(8, QLatin1Char('*'));
    return lines.join(QLatin1Char('\n'));
}

void TfrmIO::refresh(const TMemoEntry &entry)
{
    m_dirty.remove(entry.memo);
    if (QPlainTextEdit *view = m_views.value(entry.memo))
        view->setPlainText(DisplayText(*entry.memo, entry.name));
}

void TfrmIO::showEvent(QShowEvent *e)
{
    if (m_views.isEmpty())
        buildPages();
    for (const TMemoEntry &entry : Memos())
        if (m_dirty.contains(entry.memo))
            refresh(entry);
    QWidget::showEvent(e);
}
