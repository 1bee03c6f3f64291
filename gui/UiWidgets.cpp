#include "UiWidgets.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

TLinkLabel::TLinkLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText); // a client's name is never markup
    // Drawn in the skin's link colour, which follows a change of skin (a style sheet would not).
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setForegroundRole(QPalette::Link);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(e);
}

void TLinkLabel::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(e);
}

TLogo::TLogo(QWidget *parent) : QLabel(parent) { setMinimumHeight(64); }

void TLogo::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

void TLogo::paintEvent(QPaintEvent *)
{
    // The product mark, drawn rather than shipped as a picture.
    ForgetPaintedTexts();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0x8b));
    p.drawRoundedRect(r, 10, 10);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    p.setFont(f);
    p.setPen(Qt::white);
    PaintText(p, r, Qt::AlignCenter, QStringLiteral("Tallyra"));
}

TNavGroup::TNavGroup(QWidget *parent) : QWidget(parent) {}

QString TNavGroup::Title() const { return property("title").toString(); }

void TNavGroup::Setup()
{
    if (!m_header) {
        m_header = new QToolButton(this);
        m_header->setObjectName(objectName() + QStringLiteral("Header"));
        m_header->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = m_header->font();
        f.setBold(true);
        m_header->setFont(f);
        if (auto *box = qobject_cast<QBoxLayout *>(layout()))
            box->insertWidget(0, m_header);
        else
            m_header->move(0, 0);
        connect(m_header, &QToolButton::clicked, this, [this] { Q_EMIT headerClicked(this); });
        SetExpanded(m_expanded);
    }
    m_header->setText(Title());
}

QList<QToolButton *> TNavGroup::Items() const
{
    QList<QToolButton *> items;
    for (QToolButton *b : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b != m_header)
            items << b;
    return items;
}

void TNavGroup::SetExpanded(bool expanded)
{
    m_expanded = expanded;
    for (QToolButton *b : Items())
        b->setVisible(expanded);
}

TNavBar::TNavBar(QWidget *parent) : QWidget(parent) {}

QList<TNavGroup *> TNavBar::Groups() const
{
    return findChildren<TNavGroup *>(QString(), Qt::FindDirectChildrenOnly);
}

TNavGroup *TNavBar::Group(const QString &title) const
{
    for (TNavGroup *g : Groups())
        if (g->Title() == title)
            return g;
    return nullptr;
}

void TNavBar::Setup()
{
    TNavGroup *first = nullptr;
    for (TNavGroup *g : Groups()) {
        g->Setup();
        connect(g, &TNavGroup::headerClicked, this, &TNavBar::Expand);
        if (!first)
            first = g;
    }
    Expand(first);
}

void TNavBar::Expand(TNavGroup *group)
{
    for (TNavGroup *g : Groups())
        g->SetExpanded(g == group);
}

QLocale DisplayLocale()
{
    const QLocale sys = QLocale::system();
    if (sys.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::Australia);
    return sys;
}

QString CurrencyText(double amount, int decimals)
{
    return DisplayLocale().toCurrencyString(amount, QString(), decimals);
}

bool ReadTypedNumber(const QString &text, double &value, const QString &symbols)
{
    const QLocale l = DisplayLocale();
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    // Where the locale groups with a blank, any blank between groups will do.
    QString group = QRegularExpression::escape(l.groupSeparator());
    if (l.groupSeparator().trimmed().isEmpty())
        group = QStringLiteral("[ \\x{00A0}\\x{202F}]");
    QString sign = QStringLiteral("[-+]");
    if (l.negativeSign() != QLatin1String("-"))
        sign += QLatin1Char('|') + QRegularExpression::escape(l.negativeSign());
    const QRegularExpression shape(
        QStringLiteral("^(%1)?\\s*(\\$)?\\s*(%1)?\\s*(\\d{1,3}(?:%2\\d{3})+|\\d+)?(?:%3(\\d*))?\\s*(%)?$")
            .arg(sign, group, QRegularExpression::escape(l.decimalPoint())));
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch())
        return false;
    const bool dollar = m.hasCaptured(2), percent = m.hasCaptured(6);
    if ((dollar && !symbols.contains(QLatin1Char('$'))) || (percent && !symbols.contains(QLatin1Char('%')))
        || (dollar && percent) || (m.hasCaptured(1) && m.hasCaptured(3)))
        return false;
    QString whole = m.captured(4);
    const QString fraction = m.captured(5);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    whole.remove(QRegularExpression(group));
    bool ok = false;
    double v = (QStringLiteral("0") + whole + QLatin1Char('.') + fraction + QLatin1Char('0')).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    const QString typedSign = m.hasCaptured(1) ? m.captured(1) : m.captured(3);
    if (!typedSign.isEmpty() && typedSign != QLatin1String("+"))
        v = -v;
    value = v;
    return true;
}

namespace {

// Remembers a focus that came with a click (or from the window) until the
// click's release, and then selects the box's text, unless the press dragged a
// selection of its own or was the right button's, for the edit's menu.
class TClickSelects : public QObject {
public:
    TClickSelects(QWidget *box, QLineEdit *edit) : QObject(box), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::FocusIn: {
            Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
            // A window that opens (a dialog shown) hands its first box the keyboard as
            // another tab page does; one the adviser comes back to keeps their typing.
            if (reason == Qt::ActiveWindowFocusReason && !m_edit->isModified())
                reason = Qt::OtherFocusReason;
            // The keyboard handed over by the window (another tab page shown, a record
            // opened): what the box shows is selected, as by Tab, so typing replaces it;
            // and the adviser's first click into it, not knowing it has the keyboard,
            // selects it again rather than placing the cursor.
            m_pending = reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason;
            if (reason == Qt::OtherFocusReason)
                QTimer::singleShot(0, m_edit, [edit = m_edit, box = qobject_cast<QWidget *>(parent())] {
                    if (box->hasFocus() && !edit->isReadOnly() && !edit->hasSelectedText())
                        edit->selectAll();
                });
            break;
        }
        case QEvent::FocusOut:
        case QEvent::KeyPress: m_pending = false; break; // once typed in, a click places the cursor
        case QEvent::MouseButtonRelease:
            if (m_pending && watched == m_edit && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton
                && !m_edit->isReadOnly() && !m_edit->hasSelectedText())
                m_edit->selectAll();
            m_pending = false;
            break;
        default: break;
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    bool m_pending = false;
};

} // namespace

void SelectAllOnClickFocus(QWidget *box)
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(box);
    if (!edit)
        edit = box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (!edit)
        return;
    // A spin box takes the focus for its edit, which takes the clicks.
    auto *filter = new TClickSelects(box, edit);
    box->installEventFilter(filter);
    if (edit != box)
        edit->installEventFilter(filter);
}

void MarkRefused(QWidget *field, const QString &why)
{
    if (why.isEmpty()) {
        field->setPalette(QPalette()); // back to the window's own colours
    } else {
        QPalette p;
        p.setColor(QPalette::Text, QColor(0xC0, 0, 0));
        field->setPalette(p);
    }
    field->setToolTip(why);
}
