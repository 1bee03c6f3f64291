/*
 * Builds the wizard frame and runs its page navigation, and also holds the panel row and the
 * radio-group helpers. The constructor lays out a header, a page stack and a button row. Setup
 * then moves the titled child widgets into the stack as pages. Every page change goes through
 * SetActivePage, which asks the PageChanging hook, switches the stack and calls refresh. refresh
 * redraws the header and enables Back and Next only where both the owner's permission and a
 * visible neighbour page allow it.
 */
#include "UiWizard.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

// The button row starts with a stretch and then holds the five standard buttons, so
// AddCustomButton counts its insert position from just after that stretch.
TWizardControl::TWizardControl(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("wizardHeader"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    header->setFrameShape(QFrame::StyledPanel);
    auto *headerBox = new QVBoxLayout(header);
    headerBox->setContentsMargins(12, 8, 12, 8);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("wizardTitle"));
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    m_title->setFont(f);
    m_description = new QLabel(header);
    m_description->setObjectName(QStringLiteral("wizardDescription"));
    m_description->setWordWrap(true);
    headerBox->addWidget(m_title);
    headerBox->addWidget(m_description);
    outer->addWidget(header);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("wizardPages"));
    outer->addWidget(m_stack, 1);

    auto *bar = new QFrame(this);
    bar->setFrameShape(QFrame::HLine);
    bar->setFrameShadow(QFrame::Sunken);
    outer->addWidget(bar);

    auto *row = new QWidget(this);
    m_buttons = new QHBoxLayout(row);
    m_buttons->setContentsMargins(8, 6, 8, 6);
    m_buttons->addStretch(1);
    auto make = [&](const QString &name, const QString &caption, TWizardButton kind) {
        auto *b = new QPushButton(caption, row);
        b->setObjectName(name);
        // With auto-default off, none of these buttons becomes a dialog's default button just by
        // taking focus.
        b->setAutoDefault(false);
        m_buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, kind] {
            if (kind == TWizardButton::Back)
                GoBack();
            else if (kind == TWizardButton::Next)
                GoNext();
            // This signal is emitted after the move is tried, even when there was no page to go to
            // or PageChanging refused.
            Q_EMIT ButtonClicked(kind, -1);
        });
        return b;
    };
    m_back = make(QStringLiteral("btnWizardBack"), QStringLiteral("< Back"), TWizardButton::Back);
    m_next = make(QStringLiteral("btnWizardNext"), QStringLiteral("Next >"), TWizardButton::Next);
    m_finish = make(QStringLiteral("btnWizardFinish"), QStringLiteral("Finish"), TWizardButton::Finish);
    m_cancel = make(QStringLiteral("btnWizardCancel"), QStringLiteral("Cancel"), TWizardButton::Cancel);
    m_help = make(QStringLiteral("btnWizardHelp"), QStringLiteral("Help"), TWizardButton::Help);
    outer->addWidget(row);
}

void TWizardControl::Setup()
{
    // Pages already taken now sit under the stack rather than here, so calling Setup again adds
    // only the titled children that appeared since.
    const QObjectList kids = children(); // a copy: adding to the stack takes them away
    for (QObject *o : kids) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !w->property("title").isValid() || m_pages.contains(w))
            continue;
        m_pages << w;
        m_stack->addWidget(w);
    }
    // The first page is shown directly, without calling PageChanging or emitting PageChanged.
    if (!m_active && !m_pages.isEmpty()) {
        m_active = m_pages.first();
        m_stack->setCurrentWidget(m_active);
    }
    refresh();
}

QPushButton *TWizardControl::AddCustomButton(const QString &caption)
{
    // The parent is the same row that holds the standard buttons.
    auto *b = new QPushButton(caption, m_back->parentWidget());
    b->setObjectName(QStringLiteral("btnWizardCustom%1").arg(m_custom.size()));
    b->setAutoDefault(false);
    // Custom buttons come before the standard ones, after the stretch.
    m_buttons->insertWidget(1 + int(m_custom.size()), b);
    // The index is taken before the append, so it equals the button's position in m_custom, which
    // CustomButton(index) returns.
    const int index = int(m_custom.size());
    m_custom << b;
    connect(b, &QPushButton::clicked, this, [this, index] { Q_EMIT ButtonClicked(TWizardButton::Custom, index); });
    return b;
}

QPushButton *TWizardControl::Button(TWizardButton kind) const
{
    switch (kind) {
    case TWizardButton::Back: return m_back;
    case TWizardButton::Next: return m_next;
    case TWizardButton::Finish: return m_finish;
    case TWizardButton::Cancel: return m_cancel;
    case TWizardButton::Help: return m_help;
    // Custom has no single button; use CustomButton(index) instead.
    case TWizardButton::Custom: break;
    }
    return nullptr;
}

void TWizardControl::SetButtonEnabled(TWizardButton kind, bool enabled)
{
    // For Back and Next only the permission is stored, because refresh combines it with whether a
    // neighbour page exists. A Custom kind finds no button and changes nothing.
    if (kind == TWizardButton::Back)
        m_backAllowed = enabled;
    else if (kind == TWizardButton::Next)
        m_nextAllowed = enabled;
    else if (QPushButton *b = Button(kind))
        b->setEnabled(enabled);
    refresh();
}

QWidget *TWizardControl::neighbour(int step) const
{
    // The walk starts one step from the active page and skips hidden pages. With pages A, B, C, B
    // hidden and A active, step 1 tries B, then returns C. If indexOf gives -1, step 1 starts at
    // the first page and step -1 finds none.
    for (qsizetype i = m_pages.indexOf(m_active) + step; i >= 0 && i < m_pages.size(); i += step)
        if (!m_hidden.contains(m_pages.at(i)))
            return m_pages.at(i);
    return nullptr;
}

bool TWizardControl::SetActivePage(QWidget *page)
{
    // Hidden pages are not refused here; only Back and Next skip them.
    if (!page || !m_pages.contains(page))
        return false;
    if (page == m_active)
        return true;
    if (PageChanging && !PageChanging(m_active, page))
        return false;
    m_active = page;
    m_stack->setCurrentWidget(page);
    refresh();
    Q_EMIT PageChanged(page);
    // A slot of PageChanged may have switched to another page already, and then this returns
    // false.
    return m_active == page;
}

bool TWizardControl::GoNext()
{
    QWidget *to = neighbour(1);
    return to && SetActivePage(to);
}

bool TWizardControl::GoBack()
{
    QWidget *to = neighbour(-1);
    return to && SetActivePage(to);
}

void TWizardControl::SetPageVisible(QWidget *page, bool visible)
{
    // The page is removed first, so it is listed at most once and showing it again just drops it.
    m_hidden.removeAll(page);
    if (!visible)
        m_hidden << page;
    // Hiding a page can leave Back or Next with no page to reach, so the buttons are updated.
    refresh();
}

bool TWizardControl::PageVisible(QWidget *page) const { return m_pages.contains(page) && !m_hidden.contains(page); }

void TWizardControl::SetPageTitle(QWidget *page, const QString &title)
{
    // The header shows only the active page's title, so it is refreshed in case this page is the
    // active one.
    page->setProperty("title", title);
    refresh();
}

QString TWizardControl::PageTitle(QWidget *page) const { return page ? page->property("title").toString() : QString(); }

QString TWizardControl::PageDescription(QWidget *page) const
{
    return page ? page->property("description").toString() : QString();
}

void TWizardControl::refresh()
{
    m_title->setText(PageTitle(m_active));
    m_description->setText(PageDescription(m_active));
    // The button is on only if the owner allows it and there is a visible page in that direction.
    m_back->setEnabled(m_backAllowed && neighbour(-1));
    m_next->setEnabled(m_nextAllowed && neighbour(1));
}

// If CanOpen refuses, the result is Rejected and the dialog is never shown.
int TWizardDialog::exec()
{
    if (!CanOpen())
        return QDialog::Rejected;
    return QDialog::exec();
}

// The trailing stretch keeps the panels packed on the left; panels are inserted before it.
TPanelBar::TPanelBar(QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(2);
    m_row->addStretch(1);
}

int TPanelBar::AddPanel(const QString &text, int width, bool bold)
{
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    auto *box = new QHBoxLayout(frame);
    box->setContentsMargins(4, 1, 4, 1);
    box->setSpacing(3);
    auto *mark = new QLabel(frame);
    // The mark is the style's warning icon, hidden until SetImageIndex asks for it.
    mark->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
    mark->setToolTip(QStringLiteral("Changed from the client's saved details"));
    mark->hide();
    auto *label = new QLabel(text, frame);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    box->addWidget(mark);
    box->addWidget(label, 1);
    if (width > 0)
        frame->setMinimumWidth(width);
    // Inserting at the current panel count keeps the panels in the order they were added, all
    // ahead of the stretch.
    m_row->insertWidget(int(m_panels.size()), frame);
    // A panel starts with no mark (-1).
    m_panels << TPanel{label, mark, -1};
    return int(m_panels.size()) - 1;
}

void TPanelBar::Clear()
{
    for (const TPanel &p : m_panels)
        delete p.label->parentWidget();
    m_panels.clear();
}

void TPanelBar::SetText(int index, const QString &text)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index].label->setText(text);
}

QString TPanelBar::Text(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels.at(index).label->text() : QString();
}

void TPanelBar::SetImageIndex(int index, int image)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels[index].image = image;
    // Every image value of 0 or more shows the same mark.
    m_panels[index].mark->setVisible(image >= 0);
}

int TPanelBar::ImageIndex(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels.at(index).image : -1;
}

bool TPanelBar::Bold(int index) const
{
    // Boldness is read back from the label's font.
    return index >= 0 && index < m_panels.size() && m_panels.at(index).label->font().bold();
}

int RadioGroupIndex(const QGroupBox *group)
{
    // Only direct children count, in the order of children(); radio buttons nested inside other
    // widgets are ignored.
    const QList<QRadioButton *> items = group->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i)->isChecked())
            return i;
    return -1;
}

void SetRadioGroupIndex(QGroupBox *group, int index)
{
    const QList<QRadioButton *> items = group->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    // An out-of-range index, -1 included, leaves the group as it is, so this cannot clear the
    // choice.
    if (index >= 0 && index < items.size())
        items.at(index)->setChecked(true);
}
