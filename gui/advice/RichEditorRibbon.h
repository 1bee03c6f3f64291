#pragma once
// The editors' ribbon: tabs of groups, each group its tools in rows above its
// caption, so that a tab reads whole at the window's width (a toolbar would
// hide what does not fit behind its extension button).
#include <QTabWidget>
#include <QWidget>

#include <functional>

class QAction;
class QHBoxLayout;
class QMenu;
class QToolButton;
class QVBoxLayout;
class TRibbonGroup;

// A ribbon tab: its groups side by side.
class TRibbonTab : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonTab(QWidget *parent = nullptr);
    TRibbonGroup *AddGroup(const QString &caption);

private:
    QHBoxLayout *groups_;
};

// A group: rows of tools and the group's caption below them.
class TRibbonGroup : public QWidget {
    Q_OBJECT
public:
    TRibbonGroup(const QString &caption, QWidget *parent);

    // Tools go into the current row; the next row starts a new one.
    void NextRow();
    // A button for an action that runs `run`; errors it raises are shown, not thrown on.
    // `edits`: the tool changes the document, so a protected document turns it off.
    QAction *Add(const QString &name, const QString &text, const QString &tip, std::function<void()> run,
                 bool edits = true, bool checkable = false);
    // A button that opens a menu.
    QToolButton *AddMenu(const QString &name, const QString &text, const QString &tip, QMenu **menu, bool edits = true);
    void AddWidget(QWidget *widget, bool edits = true);

private:
    QVBoxLayout *rows_;
    QHBoxLayout *row_ = nullptr;
};

class TRibbon : public QTabWidget {
    Q_OBJECT
public:
    explicit TRibbon(QWidget *parent = nullptr);
    // A tab named `name` (its object name) with the caption shown.
    TRibbonTab *AddTab(const QString &name, const QString &caption);
    // Turns the tools that change the document on or off.
    void SetEditable(bool editable);

    // Runs a tool's work, showing what it raises.
    static void Run(const std::function<void()> &work);
};
