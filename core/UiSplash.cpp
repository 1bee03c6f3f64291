/*
 * Shows the start-up splash and records each call in StartupLog, so the order of the start-up can
 * be checked afterwards. The constructor stacks the title, a percentage bar and a line list, then
 * centres the window on the primary screen.
 */
#include "UiSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

QStringList &StartupLog()
{
    // One log for the whole program, created on first use.
    static QStringList log;
    return log;
}

TSplash::TSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("splash1"));
    auto *lay = new QVBoxLayout(this);
    m_title = new QLabel(QStringLiteral("Tallyra Retirement Analysis Calculator (Olvenic ver 0.4 alpha)"), this);
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    m_title->setFont(f);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setFormat(QStringLiteral("%p%"));
    m_list = new QListWidget(this);
    lay->addWidget(m_title);
    lay->addWidget(m_bar);
    lay->addWidget(m_list);
    resize(480, 260);
    // Without a primary screen the window keeps its default position.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TSplash::SetProgress(int position)
{
    m_bar->setValue(position);
    StartupLog() << QStringLiteral("progress %1").arg(position);
}

void TSplash::AddLine(const QString &line)
{
    m_list->addItem(line);
    StartupLog() << QStringLiteral("line ") + line;
}

void TSplash::Refresh()
{
    // A hidden splash is not painted, yet the refresh is still logged.
    if (isVisible())
        repaint();
    StartupLog() << QStringLiteral("refresh");
}

int TSplash::Progress() const { return m_bar->value(); }

// Copies the texts, so a later AddLine does not change a list already returned.
QStringList TSplash::Lines() const
{
    QStringList l;
    for (int i = 0; i < m_list->count(); ++i)
        l << m_list->item(i)->text();
    return l;
}
