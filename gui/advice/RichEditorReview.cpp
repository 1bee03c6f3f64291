// The "Review" tab (spelling, check as you type, word count, protection) and
// the "Mail Merge" tab (fields of the statement of advice, shown as names or
// filled for the current client).
#include "RichEditorParts.h"

#include "DocumentErrors.h"
#include "MergeFields.h"
#include "OoxmlCrypto.h"
#include "RichTextOps.h"
#include "SpellChecker.h"
#include "UiWorkAside.h"
#include "WindowHooks.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

#include <atomic>

namespace {

// Steps through the misspelt words from the start of the document: each is
// selected in the editor while the dialog offers what to do with it.
class TSpellingDialog : public QDialog {
public:
    // The buttons are not auto-default, so Enter triggers only Change, which is made the default
    // below. Each button runs its slot through TRibbon::Run. Choosing a suggestion copies it into
    // the word box, where it can still be edited before Change.
    TSpellingDialog(TRichEditor *editor, TSpellChecker *checker) : QDialog(editor), editor_(editor), checker_(checker)
    {
        setObjectName(QStringLiteral("dlgSpelling"));
        setWindowTitle(tr("Spelling"));
        auto *grid = new QGridLayout(this);
        grid->addWidget(new QLabel(tr("Not in dictionary:"), this), 0, 0);
        word_ = new QLineEdit(this);
        word_->setObjectName(QStringLiteral("edtWord"));
        grid->addWidget(word_, 1, 0);
        grid->addWidget(new QLabel(tr("Suggestions:"), this), 2, 0);
        suggestions_ = new QListWidget(this);
        suggestions_->setObjectName(QStringLiteral("lstSuggestions"));
        grid->addWidget(suggestions_, 3, 0, 6, 1);
        const auto button = [&](const char *name, const QString &text, int row, void (TSpellingDialog::*slot)()) {
            auto *b = new QPushButton(text, this);
            b->setObjectName(QLatin1String(name));
            b->setAutoDefault(false);
            grid->addWidget(b, row, 1);
            connect(b, &QPushButton::clicked, this, [this, slot] { TRibbon::Run([&] { (this->*slot)(); }); });
            return b;
        };
        button("btnIgnoreOnce", tr("Ignore Once"), 1, &TSpellingDialog::IgnoreOnce);
        button("btnIgnoreAll", tr("Ignore All"), 2, &TSpellingDialog::IgnoreAll);
        button("btnAddToDictionary", tr("Add to Dictionary"), 3, &TSpellingDialog::AddToDictionary);
        button("btnChange", tr("Change"), 4, &TSpellingDialog::Change)->setDefault(true);
        button("btnClose", tr("Close"), 5, &TSpellingDialog::reject);
        connect(suggestions_, &QListWidget::currentTextChanged, word_, &QLineEdit::setText);
    }

    // False when the document has no misspelt word.
    bool Start() { return Next(0); }
    // True only after Next has run out of misspellings; leaving with Close keeps it false.
    bool Finished() const { return finished_; }

private:
    // Searches from `from`. When nothing is left, the dialog is marked finished and accepted; when
    // this happens in Start, before exec, CheckSpelling never shows the dialog. A hit is selected
    // in the editor, and the word box is filled with the first suggestion, or with the word itself
    // when there is none.
    bool Next(int from)
    {
        if (!checker_->NextMisspelling(editor_->Body(), from, start_, length_)) {
            finished_ = true;
            accept();
            return false;
        }
        QTextCursor c(editor_->Body());
        c.setPosition(start_);
        c.setPosition(start_ + length_, QTextCursor::KeepAnchor);
        editor_->SetTextCursor(c);
        const QString word = c.selectedText();
        suggestions_->clear();
        suggestions_->addItems(checker_->Suggestions(word));
        // With suggestions, the first one is both shown in the box and made the current row, so
        // Change replaces the word with it unless the box is edited.
        word_->setText(suggestions_->count() > 0 ? suggestions_->item(0)->text() : word);
        if (suggestions_->count() > 0)
            suggestions_->setCurrentRow(0);
        current_ = word;
        return true;
    }
    // Moves on from just past the word: a word at 10 with length 4 resumes the search at 14.
    void IgnoreOnce() { Next(start_ + length_); }
    void IgnoreAll()
    {
        checker_->IgnoreAll(current_);
        // Searches again from the word's own start, after the checker has been told to ignore the
        // word.
        Next(start_);
    }
    void AddToDictionary()
    {
        QString error;
        if (!checker_->AddToDictionary(current_, &error))
            AppUi().ShowMessage(tr("The word could not be added to the user dictionary. ") + error);
        // Searches again from the word's own start even when adding the word failed and a message
        // was shown.
        Next(start_);
    }
    void Change()
    {
        // Refused with a document error while the document is protected, so a protected document
        // is never changed through this dialog.
        if (editor_->IsProtected())
            throw EDocumentError(tr("The document is protected: unprotect it to make changes."));
        const QString with = word_->text();
        // Replaces the word's range with the box's text and resumes after the new text. A word at
        // 10 with length 4 changed to "their" resumes at 15, so the replacement itself is not
        // checked again.
        RichText::Replace(editor_->Body(), {start_, start_ + length_}, with);
        Next(start_ + int(with.size()));
    }

    TRichEditor *editor_;
    TSpellChecker *checker_;
    QLineEdit *word_;
    QListWidget *suggestions_;
    QString current_;
    int start_ = 0, length_ = 0;
    bool finished_ = false;
};

// Waits for the shared dictionary to finish loading, and throws a load failure as a document
// error. The completion message appears only when the dialog ran out of words, including a
// document with none; closing early shows nothing.
void CheckSpelling(TRichEditor *editor)
{
    TSpellChecker *checker = SharedSpellChecker();
    checker->WaitUntilLoaded();
    if (!checker->LoadError().isEmpty())
        throw EDocumentError(checker->LoadError());
    TSpellingDialog dlg(editor, checker);
    if (dlg.Start())
        dlg.exec();
    if (dlg.Finished())
        AppUi().ShowMessage(QObject::tr("The spelling check is complete."));
}

QString CannotCheckText()
{
    return QObject::tr("This document's password is kept in a form this program cannot check: it stays protected.");
}

// A file may ask for seconds of hashing: the password is checked while the
// window goes on, and a notice after a moment offers to cancel.
OoxmlCrypto::TProtectionCheck CheckPassword(QWidget *parent, const QMap<QString, QString> &protection,
                                            const QString &password)
{
    // The result starts as CannotCheck and is overwritten by the check that RunAside runs. The
    // check is given the cancel flag so that the notice's cancel can stop the hashing.
    auto result = OoxmlCrypto::TProtectionCheck::CannotCheck;
    RunAside(parent, {QObject::tr("Unprotect Document"), QObject::tr("Checking the password..."),
                      QStringLiteral("dlgCheckingPassword")},
             [&](const std::atomic_bool &cancel) {
                 result = OoxmlCrypto::CheckProtectionPassword(protection, password, &cancel);
             });
    return result;
}

QString WordCountText(const RichText::TWordCount &n)
{
    return QObject::tr("Pages: %1\nWords: %2\nCharacters (no spaces): %3\nCharacters (with spaces): %4\nParagraphs: %5")
        .arg(n.Pages)
        .arg(n.Words)
        .arg(n.Characters)
        .arg(n.CharactersWithSpaces)
        .arg(n.Paragraphs);
}

} // namespace

void AddReviewTab(TToolContext &ctx, TRibbonTab *tab)
{
    TRichEditor *editor = ctx.Editor;
    QTextEdit *e = ctx.Edit;
    TRibbonGroup *proofing = tab->AddGroup(QObject::tr("Proofing"));
    QAction *spelling = proofing->Add(QStringLiteral("actSpelling"), QObject::tr("Spelling"),
                                      QObject::tr("Check the spelling of the document"), [editor] { CheckSpelling(editor); }, false);
    // F7 reaches the spelling check from anywhere in the window, as ctx.Shortcut sets it up.
    ctx.Shortcut(spelling, Qt::Key_F7);
    QAction *asYouType = proofing->Add(QStringLiteral("actCheckAsYouType"), QObject::tr("Check as You Type"),
                                       QObject::tr("Underline misspelt words as you type"), [] {}, false, true);
    QObject::connect(asYouType, &QAction::toggled, e, [e](bool on) {
        if (on)
            SharedSpellChecker()->Attach(e);
        else
            SharedSpellChecker()->Detach(e);
    });
    // Checked after the connect, so toggled fires and the shared checker is attached to the editor
    // as soon as the tab is built.
    asYouType->setChecked(true);
    proofing->NextRow();
    proofing->Add(QStringLiteral("actWordCount"), QObject::tr("Word Count"), QObject::tr("Count the document's words"),
                  [editor] { AppUi().ShowMessage(WordCountText(RichText::CountWords(*editor->Document()))); }, false);

    TRibbonGroup *protect = tab->AddGroup(QObject::tr("Protect"));
    QAction *on = protect->Add(QStringLiteral("actProtect"), QObject::tr("Protect Document"),
                               QObject::tr("Make the document read-only, with a password to remove that if you give one"), [editor] {
                                   QString password;
                                   if (!EditorTools::AskNewPassword(editor, password))
                                       return;
                                   editor->SetProtected(true, password);
                                   editor->Body()->setModified(true);
                               }, false);
    protect->NextRow();
    QAction *off = protect->Add(QStringLiteral("actUnprotect"), QObject::tr("Unprotect Document"),
                                QObject::tr("Allow changes to the document again"), [editor] {
                                    // Only a document protected by a password asks for one; one
                                    // protected without a password is unprotected at once. A
                                    // password format the program cannot check is refused before
                                    // asking. A cancelled check returns quietly, and a wrong or
                                    // uncheckable password throws, so in every one of these cases
                                    // the document stays protected.
                                    const TRichDocument *doc = editor->Document();
                                    if (doc->ProtectedByPassword()) {
                                        if (!OoxmlCrypto::CanCheckProtectionPassword(doc->Protection))
                                            throw EDocumentError(CannotCheckText());
                                        QString password;
                                        if (!EditorTools::AskPassword(editor, password))
                                            return;
                                        switch (CheckPassword(editor, doc->Protection, password)) {
                                        case OoxmlCrypto::TProtectionCheck::Fits:
                                            break;
                                        case OoxmlCrypto::TProtectionCheck::Cancelled:
                                            return;
                                        case OoxmlCrypto::TProtectionCheck::Wrong:
                                            throw EDocumentError(QObject::tr("The password is incorrect: the document stays protected."));
                                        case OoxmlCrypto::TProtectionCheck::CannotCheck:
                                            throw EDocumentError(CannotCheckText());
                                        }
                                    }
                                    editor->SetProtected(false);
                                    editor->Body()->setModified(true);
                                }, false);
    // Keeps exactly one of Protect and Unprotect enabled, following the protection state.
    ctx.Follow([editor, on, off] {
        on->setEnabled(!editor->IsProtected());
        off->setEnabled(editor->IsProtected());
    });
}

void AddMailMergeTab(TToolContext &ctx, TRibbonTab *tab)
{
    TRichEditor *editor = ctx.Editor;
    const TEditorHooks &hooks = ctx.Hooks;
    TRibbonGroup *insert = tab->AddGroup(QObject::tr("Insert Field"));
    auto *fields = new QComboBox;
    fields->setObjectName(QStringLiteral("cmbMergeField"));
    fields->addItems(hooks.MergeFields);
    fields->setMaxVisibleItems(20);
    insert->AddWidget(fields);
    insert->NextRow();
    // The preview group and View Merged Data exist only when the hooks supply MergeValues. Without
    // it, fields are always inserted as their names and the function returns once the insert
    // action is made.
    TRibbonGroup *preview = hooks.MergeValues ? tab->AddGroup(QObject::tr("Preview Results")) : nullptr;
    QAction *merged = nullptr;
    if (preview)
        merged = preview->Add(QStringLiteral("actViewMergedData"), QObject::tr("View Merged Data"),
                              QObject::tr("Show the fields filled for the current client, or as their names"), [] {}, false, true);
    // While View Merged Data is checked, gives the value whose name matches the field
    // case-insensitively, or else the field name itself. ctx is captured by reference, so it must
    // outlive the tab's actions.
    const auto valueOf = [&ctx, merged](const QString &placeholder) {
        if (!merged || !merged->isChecked())
            return placeholder;
        for (const auto &[name, text] : ctx.Hooks.MergeValues())
            if (name.compare(placeholder, Qt::CaseInsensitive) == 0)
                return text;
        return placeholder;
    };
    insert->Add(QStringLiteral("actInsertMergeField"), QObject::tr("Insert Field"), QObject::tr("Put the field at the caret"),
                [editor, fields, valueOf] {
                    if (fields->currentText().isEmpty())
                        return;
                    QTextCursor c = editor->TextCursor();
                    // The cursor moved by the insertion is handed back to the editor, so the caret
                    // ends after the new field.
                    MergeFields::Insert(c, fields->currentText(), valueOf(fields->currentText()));
                    editor->SetTextCursor(c);
                });
    if (!merged)
        return;
    QObject::connect(merged, &QAction::toggled, editor, [&ctx, editor, merged](bool on) {
        // Turning the view on fetches the values first. When fetching throws, the action is
        // unchecked with its signals blocked, so the off branch never runs, and the error is
        // passed on.
        TRibbon::Run([&] {
            QList<std::pair<QString, QString>> values;
            if (on) {
                try {
                    values = ctx.Hooks.MergeValues();
                } catch (...) { // no client to fill them for: the fields keep their names
                    const QSignalBlocker quiet(merged);
                    merged->setChecked(false);
                    throw;
                }
            }
            // Both the body and the page header are switched between values and names.
            for (QTextDocument *doc : {editor->Body(), editor->Document()->Header()}) {
                if (on)
                    MergeFields::ShowValues(doc, values);
                else
                    MergeFields::ShowNames(doc);
            }
        });
    });
    // A document read or made anew shows its fields as it holds them.
    QObject::connect(editor, &TRichEditor::DocumentReplaced, merged, [merged] {
        // Unchecked quietly, so the new document's fields are not rewritten to names when another
        // document is read or made.
        const QSignalBlocker quiet(merged);
        merged->setChecked(false);
    });
}
