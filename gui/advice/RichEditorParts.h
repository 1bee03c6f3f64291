#pragma once
// Shared by the files that build the editors' tabs: the tools' context and the
// small edits and dialogs several tabs use.
#include "RichEditor.h"
#include "RichEditorRibbon.h"
#include "RichEditorTools.h"

#include <QColor>
#include <QObject>
#include <QTextCharFormat>

#include <functional>

class QAction;
class QKeySequence;
class QMenu;
class QTextEdit;
class QTextTable;
class TRibbonTab;

// The editor, its ribbon and the window's hooks, and what follows the caret.
class TToolContext : public QObject {
    Q_OBJECT
public:
    TToolContext(QWidget *owner, TRichEditor *editor, TRibbon *ribbon, const TEditorHooks &hooks);

    QWidget *Owner;
    TRichEditor *Editor;
    QTextEdit *Edit;
    TRibbon *Ribbon;
    TEditorHooks Hooks;

    // Runs now, and when the caret moves, the document is replaced or its protection changes.
    void Follow(const std::function<void()> &refresh);
    // A key for the action while the focus is anywhere in the window.
    void Shortcut(QAction *action, const QKeySequence &keys);
    bool Editable() const { return !Editor->IsProtected(); }
    // The table at the caret; null when there is none.
    QTextTable *Table() const;

    void Refresh();

private:
    QList<std::function<void()>> refreshers_;
};

// New, open and save; `all` adds save as, PDF and print.
void AddFileGroup(TToolContext &ctx, TRibbonGroup *group, bool all);
void AddFileTab(TToolContext &ctx, TRibbonTab *tab);
void AddHomeTab(TToolContext &ctx, TRibbonTab *tab);
void AddInsertTab(TToolContext &ctx, TRibbonTab *tab);
void AddPageLayoutTab(TToolContext &ctx, TRibbonTab *tab);
void AddReferencesTab(TToolContext &ctx, TRibbonTab *tab);
void AddMailMergeTab(TToolContext &ctx, TRibbonTab *tab);
void AddReviewTab(TToolContext &ctx, TRibbonTab *tab);
void AddViewTab(TToolContext &ctx, TRibbonTab *tab);
void AddHeaderFooterTab(TToolContext &ctx, TRibbonTab *tab);
void AddTableLayoutTab(TToolContext &ctx, TRibbonTab *tab);
void AddTableDesignTab(TToolContext &ctx, TRibbonTab *tab);
void AddFormatTab(TToolContext &ctx, TRibbonTab *tab);

namespace EditorTools {

// The format merged into the selection, or the word at the caret.
void MergeChar(QTextEdit *e, const QTextCharFormat &f);
// A menu of colours; `none` adds "No Colour" (an invalid colour).
void FillColourMenu(QMenu *menu, const QString &namePrefix, bool none, const std::function<void(const QColor &)> &pick);

// Small dialogs of our own (window tests answer them as they answer any modal dialog).
bool AskText(QWidget *parent, const QString &title, const QString &label, QString &text);
bool AskTableSize(QWidget *parent, int &rows, int &columns);
// "Protect Document": an optional password, typed twice; false when cancelled.
bool AskNewPassword(QWidget *parent, QString &password);
// "Unprotect Document": the document's password; false when cancelled.
bool AskPassword(QWidget *parent, QString &password);

} // namespace EditorTools
