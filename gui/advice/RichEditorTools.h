#pragma once
// The tabs of the editors' ribbons, each bound to an editor: what a user of a
// word processor expects of them, written once for the section, final-report
// and free editors.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QWidget;
class TRibbon;
class TRichDocument;
class TRichEditor;
class TSpellChecker;

enum class TEditorTab {
    File, Home, Insert, PageLayout, References, MailMerge, Review, View, HeaderFooter, TableLayout, TableDesign, Format
};

// What a window gives its editor's tools beyond the editor itself.
struct TEditorHooks {
    // The values of the mail-merge fields for the current client (placeholder,
    // text); raises when no client is current.
    std::function<QList<std::pair<QString, QString>>()> MergeValues;
    // The fields "Mail Merge" offers, in order.
    QStringList MergeFields;
    // "Save as PDF"; without it, or when it returns false, a save dialog and our export.
    std::function<bool()> SavePdf;
    // Where "Open" starts for a document not read from a file; the templates' folder without it.
    std::function<QString()> DocumentsFolder;
    // The "Home" tab leads with the file tools (new, open, save).
    bool HomeFileGroup = false;
};

// A ribbon with the given tabs for the editor, its tools following the caret
// and the document's protection. Its object name is "Ribbon".
TRibbon *BuildEditorRibbon(QWidget *owner, TRichEditor *editor, const QList<TEditorTab> &tabs,
                           const TEditorHooks &hooks = {});

// The spell checker all editors share (its dictionaries load once, in the background).
TSpellChecker *SharedSpellChecker();

// Prints the document as its PDF prints, on a printer the user chooses.
void PrintDocument(const TRichDocument &doc, QWidget *parent);
