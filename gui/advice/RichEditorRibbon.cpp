/*
 * Builds a tabbed tool strip out of plain Qt widgets. A TRibbon tab widget holds TRibbonTab pages,
 * each page lays TRibbonGroup columns side by side, and each group stacks rows of flat, text-only
 * tool buttons above a smaller caption. Tools go into a group's current row until NextRow opens
 * another. A tool can carry the boolean "ribbonEdits" property, which SetEditable later finds by
 * walking the ribbon's children. Triggered actions run their work through TRibbon::Run, which
 * shows a std::exception as a message instead of letting it leave the Qt slot.
 */
#include "RichEditorRibbon.h"

#include "Errors.h"
#include "WindowHooks.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Dynamic property name shared by Add, AddMenu, AddWidget and SetEditable. An object without the
// property reads as false, so SetEditable leaves it alone.
constexpr char kEdits[] = "ribbonEdits";

// A Fusion-based proxy style that changes one metric only: the horizontal padding of tabs is 12
// pixels. Every other metric goes to Fusion.
class TTightTabs : public QProxyStyle {
public:
    TTightTabs() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Buttons stay flat until hovered and show only their text, so a button's width follows its
// caption.
QToolButton *ToolButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}
} // namespace

// The layout starts with a single stretch item. New groups are inserted before it, so it stays
// last and the groups pack at the left.
TRibbonTab::TRibbonTab(QWidget *parent) : QWidget(parent), groups_(new QHBoxLayout(this))
{
    groups_->setContentsMargins(4, 2, 4, 2);
    groups_->setSpacing(4);
    groups_->addStretch(1);
}

TRibbonGroup *TRibbonTab::AddGroup(const QString &caption)
{
    // Worked example: the first group sees a count of 1, so at is 0 and no separator is added. The
    // second group sees [group, stretch], so at is 1 and a sunken line goes before it.
    const int at = groups_->count() - 1; // before the stretch
    if (at > 0) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        groups_->insertWidget(at, line);
    }
    auto *group = new TRibbonGroup(caption, this);
    // The count is read again because the separator may just have raised it. This keeps the group
    // in front of the stretch.
    groups_->insertWidget(groups_->count() - 1, group);
    return group;
}

// The caption sits below the rows. The outer layout holds rows_, then a stretch that pushes the
// caption to the bottom, then the label at 90% of the font size.
TRibbonGroup::TRibbonGroup(const QString &caption, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 0, 2, 0);
    outer->setSpacing(1);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(1);
    outer->addLayout(rows_);
    outer->addStretch(1);
    auto *label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("lblGroup"));
    label->setAlignment(Qt::AlignHCenter);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    outer->addWidget(label);
    // The object name is "grp" plus the caption without spaces and ampersands. For example, "Rows
    // & Columns" becomes "grpRowsColumns".
    setObjectName(QStringLiteral("grp") + QString(caption).remove(QLatin1Char(' ')).remove(QLatin1Char('&')));
    // Opens the first row, so row_ is set once construction ends. Add, AddMenu and AddWidget all
    // append to row_.
    NextRow();
}

void TRibbonGroup::NextRow()
{
    // Earlier rows stay in rows_. Only this new row receives tools from now on.
    row_ = new QHBoxLayout;
    row_->setSpacing(1);
    row_->setContentsMargins(0, 0, 0, 0);
    rows_->addLayout(row_);
}

QAction *TRibbonGroup::Add(const QString &name, const QString &text, const QString &tip, std::function<void()> run,
                           bool edits, bool checkable)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(tip);
    a->setCheckable(checkable);
    a->setProperty(kEdits, edits);
    // The slot owns the moved callback. A std::exception it throws is caught in Run rather than
    // unwinding through Qt's signal dispatch.
    connect(a, &QAction::triggered, this, [run = std::move(run)] { TRibbon::Run(run); });
    QToolButton *b = ToolButton(this);
    // The button follows its default action's text, tip, check state and enabled state. This is
    // why SetEditable only needs to reach the action.
    b->setDefaultAction(a);
    row_->addWidget(b);
    return a;
}

// The menu is created here and returned through `menu`, parented to the button so it is deleted
// with it. The edits flag goes on the button itself, because no action stands behind it.
QToolButton *TRibbonGroup::AddMenu(const QString &name, const QString &text, const QString &tip, QMenu **menu, bool edits)
{
    QToolButton *b = ToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    // A click opens the menu at once, since the button has no action of its own to trigger.
    b->setPopupMode(QToolButton::InstantPopup);
    b->setProperty(kEdits, edits);
    *menu = new QMenu(b);
    (*menu)->setObjectName(name + QStringLiteral("Menu"));
    b->setMenu(*menu);
    row_->addWidget(b);
    return b;
}

void TRibbonGroup::AddWidget(QWidget *widget, bool edits)
{
    // Reparenting makes the widget a child of the group, so findChildren in SetEditable reaches
    // it.
    widget->setParent(this);
    widget->setProperty(kEdits, edits);
    row_->addWidget(widget);
}

TRibbon::TRibbon(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("Ribbon"));
    setDocumentMode(true);
    // The maximum vertical policy keeps the ribbon from growing taller than its size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    tabBar()->setExpanding(false);
    // Tight tabs: all twelve in one window's width. A style, not a style sheet:
    // a style sheet keeps the palette it was set with when the skin changes.
    auto *tight = new TTightTabs;
    // Parented to the tab bar so the style is deleted with it, since QWidget::setStyle does not
    // take ownership.
    tight->setParent(tabBar());
    tabBar()->setStyle(tight);
}

TRibbonTab *TRibbon::AddTab(const QString &name, const QString &caption)
{
    auto *tab = new TRibbonTab(this);
    tab->setObjectName(name);
    addTab(tab, caption);
    return tab;
}

void TRibbon::SetEditable(bool editable)
{
    // Two passes are needed. Actions from Add carry the flag themselves, while menu buttons and
    // widgets from AddWidget carry it on the widget.
    for (QAction *a : findChildren<QAction *>())
        if (a->property(kEdits).toBool())
            a->setEnabled(editable);
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property(kEdits).toBool())
            w->setEnabled(editable);
}

void TRibbon::Run(const std::function<void()> &work)
{
    // Only std::exception is caught. ErrorText turns it into the text that AppUi shows.
    try {
        work();
    } catch (const std::exception &e) {
        AppUi().ShowMessage(ErrorText(e));
    }
}
