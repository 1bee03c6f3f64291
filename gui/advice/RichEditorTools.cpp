/*
 * Builds an editor's ribbon and the shared helpers its tool tabs use. BuildEditorRibbon creates
 * one TToolContext, parented to the ribbon, and passes it to each requested tab-building function.
 * Tabs register refresh callbacks through Follow, and the context reruns all of them when the
 * caret, the character format, the document or its protection changes. The file also holds the
 * process-wide spell checker, printing by way of a temporary PDF, and the small dialogs and colour
 * menus the tabs call.
 */
#include "RichEditorParts.h"

#include "DocumentErrors.h"
#include "Modules.h"
#include "PdfExport.h"
#include "PdfViewerEngine.h"
#include "SpellChecker.h"
#include "WindowHooks.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextTable>

#include <memory>

// The context is parented to the ribbon, so it and its refreshers live exactly as long as the
// ribbon.
TToolContext::TToolContext(QWidget *owner, TRichEditor *editor, TRibbon *ribbon, const TEditorHooks &hooks)
    : QObject(ribbon), Owner(owner), Editor(editor), Edit(editor->TextEdit()), Ribbon(ribbon), Hooks(hooks)
{
    connect(Edit, &QTextEdit::cursorPositionChanged, this, &TToolContext::Refresh);
    connect(Edit, &QTextEdit::currentCharFormatChanged, this, &TToolContext::Refresh);
    connect(Editor, &TRichEditor::DocumentReplaced, this, &TToolContext::Refresh);
    connect(Editor, &TRichEditor::ProtectionChanged, this, [this](bool on) {
        Ribbon->SetEditable(!on);
        Refresh();
    });
}

// Each refresher is kept for the context's lifetime and is also run once now. A control therefore
// shows the editor's current state as soon as it is registered, not after the next caret move.
void TToolContext::Follow(const std::function<void()> &refresh)
{
    refreshers_ << refresh;
    refresh();
}

void TToolContext::Refresh()
{
    for (const auto &r : std::as_const(refreshers_))
        r();
}

// The shortcut is added to the owner widget with a WidgetWithChildrenShortcut context. Its keys
// then fire only while focus is inside that owner, so editors in separate windows do not claim the
// same keys.
void TToolContext::Shortcut(QAction *action, const QKeySequence &keys)
{
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Owner->addAction(action);
}

// Null when the caret is not inside a table.
QTextTable *TToolContext::Table() const { return Editor->TextCursor().currentTable(); }

TRibbon *BuildEditorRibbon(QWidget *owner, TRichEditor *editor, const QList<TEditorTab> &tabs, const TEditorHooks &hooks)
{
    auto *ribbon = new TRibbon(owner);
    auto *ctx = new TToolContext(owner, editor, ribbon, hooks);
    struct TTabMaker {
        TEditorTab tab;
        const char *name;
        const char *caption;
        void (*make)(TToolContext &, TRibbonTab *);
    };
    // One row per TEditorTab value: the tab's object name, its caption marked for translation
    // under "TRibbon", and the function that fills it. "&&" shows as a single ampersand rather
    // than marking a mnemonic.
    static const TTabMaker makers[] = {
        {TEditorTab::File, "File", QT_TRANSLATE_NOOP("TRibbon", "File"), AddFileTab},
        {TEditorTab::Home, "Home", QT_TRANSLATE_NOOP("TRibbon", "Home"), AddHomeTab},
        {TEditorTab::Insert, "Insert", QT_TRANSLATE_NOOP("TRibbon", "Insert"), AddInsertTab},
        {TEditorTab::PageLayout, "PageLayout", QT_TRANSLATE_NOOP("TRibbon", "Page Layout"), AddPageLayoutTab},
        {TEditorTab::References, "References", QT_TRANSLATE_NOOP("TRibbon", "References"), AddReferencesTab},
        {TEditorTab::MailMerge, "MailMerge", QT_TRANSLATE_NOOP("TRibbon", "Mail Merge"), AddMailMergeTab},
        {TEditorTab::Review, "Review", QT_TRANSLATE_NOOP("TRibbon", "Review"), AddReviewTab},
        {TEditorTab::View, "View", QT_TRANSLATE_NOOP("TRibbon", "View"), AddViewTab},
        {TEditorTab::HeaderFooter, "HeaderFooterDesign", QT_TRANSLATE_NOOP("TRibbon", "Header && Footer Design"), AddHeaderFooterTab},
        {TEditorTab::TableLayout, "TableLayout", QT_TRANSLATE_NOOP("TRibbon", "Table Layout"), AddTableLayoutTab},
        {TEditorTab::TableDesign, "TableDesign", QT_TRANSLATE_NOOP("TRibbon", "Table Design"), AddTableDesignTab},
        {TEditorTab::Format, "Format", QT_TRANSLATE_NOOP("TRibbon", "Format"), AddFormatTab},
    };
    // Tabs appear in the caller's order, not the table's, and a value listed twice yields two
    // tabs.
    for (TEditorTab t : tabs)
        for (const TTabMaker &m : makers)
            if (m.tab == t)
                m.make(*ctx, ribbon->AddTab(QLatin1String(m.name), QCoreApplication::translate("TRibbon", m.caption)));
    // indexOf gives -1 when Home is absent, and max turns that into the first tab. For example,
    // tabs {File, Home} select index 1, while {File, View} select index 0.
    ribbon->setCurrentIndex(std::max(0, int(tabs.indexOf(TEditorTab::Home))));
    // ProtectionChanged only reports later changes, so the initial state is set here. The final
    // Refresh then syncs every control once all tabs exist.
    ribbon->SetEditable(!editor->IsProtected());
    ctx->Refresh();
    return ribbon;
}

TSpellChecker *SharedSpellChecker()
{
    // The QPointer reads null if the checker is ever destroyed, and the next call then builds and
    // loads a fresh one. Parenting to qApp lets it outlive any single editor.
    static QPointer<TSpellChecker> shared;
    if (!shared) {
        shared = new TSpellChecker(qApp);
        shared->Load();
    }
    return shared;
}

// Every failure, whether in export, in finding the viewer module or in reading the pages, is
// thrown as EDocumentError with a message for the user. Declaration order matters here: the engine
// is destroyed before its holder widget, and both before the temporary directory and its file are
// removed.
void PrintDocument(const TRichDocument &doc, QWidget *parent)
{
    // Printed as its PDF is: the same pages, margins and header.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    if (const QString error = ExportDocumentPdf(pdf, doc); !error.isEmpty())
        throw EDocumentError(error);
    QString error;
    const auto open = ModuleEntry<PdfViewerEngine::OpenFn>(PdfViewerEngine::Module, PdfViewerEngine::OpenEntry, &error);
    if (!open)
        throw EDocumentError(QObject::tr("The document cannot be printed: ") + error);
    QWidget holder; // never shown: the view only reads the pages for the printer
    std::unique_ptr<TPdfViewerEngine> engine(open(&holder));
    if (!engine->Load(pdf))
        throw EDocumentError(QObject::tr("The document cannot be printed: its pages could not be read."));
    engine->Print(parent);
}

namespace EditorTools {

// Without a selection, the format goes to the whole word under the caret. It is applied through a
// copy of the cursor, so the user's caret stays put. Merging into the edit's current format as
// well makes the next typed text carry it.
void MergeChar(QTextEdit *e, const QTextCharFormat &f)
{
    QTextCursor c = e->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(f);
    e->mergeCurrentCharFormat(f);
}

// Each entry gets a 14-pixel swatch and an object name made of the prefix plus the colour name
// without spaces, so prefix "clr" and "Dark Grey" give "clrDarkGrey". With none set, "No Colour"
// comes first and passes an invalid QColor to pick.
void FillColourMenu(QMenu *menu, const QString &namePrefix, bool none, const std::function<void(const QColor &)> &pick)
{
    static const std::pair<const char *, QRgb> colours[] = {
        {"Black", 0x000000}, {"Dark Grey", 0x595959}, {"Navy", 0x1F3A5F}, {"Blue", 0x2F6FB3}, {"Teal", 0x1B7F79},
        {"Green", 0x2E7D32}, {"Olive", 0x7A7A1F}, {"Orange", 0xE07B00}, {"Red", 0xC62828}, {"Purple", 0x6A3D9A},
        {"Yellow", 0xFFFF00}, {"Light Grey", 0xF2F2F2}, {"Light Blue", 0xD9E2F3}, {"Light Green", 0xE2F0D9},
        {"White", 0xFFFFFF}};
    if (none) {
        QAction *a = menu->addAction(QObject::tr("No Colour"));
        a->setObjectName(namePrefix + QStringLiteral("None"));
        QObject::connect(a, &QAction::triggered, menu, [pick] { TRibbon::Run([&] { pick(QColor()); }); });
    }
    for (const auto &[name, rgb] : colours) {
        const QColor colour = QColor::fromRgb(rgb);
        QPixmap swatch(14, 14);
        swatch.fill(colour);
        // The outline keeps pale swatches such as White visible. The temporary painter ends with
        // this statement, before the pixmap becomes an icon.
        QPainter(&swatch).drawRect(0, 0, 13, 13);
        QAction *a = menu->addAction(QIcon(swatch), QObject::tr(name));
        a->setObjectName(namePrefix + QString::fromLatin1(name).remove(QLatin1Char(' ')));
        QObject::connect(a, &QAction::triggered, menu, [pick, colour] { TRibbon::Run([&] { pick(colour); }); });
    }
}

namespace {

// Fields are added to form as children of dlg. Exec appends the OK/Cancel row last, so every field
// must be added before Exec is called.
struct TSmallDialog {
    QDialog dlg;
    QFormLayout *form;
    explicit TSmallDialog(QWidget *parent, const QString &title, const QString &name) : dlg(parent), form(new QFormLayout(&dlg))
    {
        dlg.setWindowTitle(title);
        dlg.setObjectName(name);
    }
    bool Exec()
    {
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        form->addRow(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        return dlg.exec() == QDialog::Accepted;
    }
};

} // namespace

// Returns false on Cancel and also when the field is left empty; in both cases text is left
// unchanged. The old text is preselected so that typing replaces it.
bool AskText(QWidget *parent, const QString &title, const QString &label, QString &text)
{
    TSmallDialog d(parent, title, QStringLiteral("dlgAskText"));
    auto *edit = new QLineEdit(text, &d.dlg);
    edit->setObjectName(QStringLiteral("edtText"));
    edit->selectAll();
    d.form->addRow(label, edit);
    if (!d.Exec() || edit->text().isEmpty())
        return false;
    text = edit->text();
    return true;
}

// The spin boxes clamp the incoming values to 1–100 rows and 1–20 columns, so a caller passing
// rows 0 sees 1. The outputs change only on OK.
bool AskTableSize(QWidget *parent, int &rows, int &columns)
{
    TSmallDialog d(parent, QObject::tr("Insert Table"), QStringLiteral("dlgInsertTable"));
    auto *r = new QSpinBox(&d.dlg);
    r->setObjectName(QStringLiteral("spnRows"));
    r->setRange(1, 100);
    r->setValue(rows);
    auto *c = new QSpinBox(&d.dlg);
    c->setObjectName(QStringLiteral("spnColumns"));
    c->setRange(1, 20);
    c->setValue(columns);
    d.form->addRow(QObject::tr("Number of rows:"), r);
    d.form->addRow(QObject::tr("Number of columns:"), c);
    if (!d.Exec())
        return false;
    rows = r->value();
    columns = c->value();
    return true;
}

// OK must compare the two entries before closing, so TSmallDialog's plain accept does not fit. Two
// empty entries match, which returns true with an empty password.
bool AskNewPassword(QWidget *parent, QString &password)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("dlgProtect"));
    dlg.setWindowTitle(QObject::tr("Protect Document"));
    auto *form = new QFormLayout(&dlg);
    form->addRow(new QLabel(QObject::tr("The document becomes read-only. With a password, only who knows it can unprotect it."), &dlg));
    const auto field = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(&dlg);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        form->addRow(label, e);
        return e;
    };
    QLineEdit *first = field("edtPassword", QObject::tr("Enter new password (optional):"));
    QLineEdit *again = field("edtConfirm", QObject::tr("Reenter password to confirm:"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    // Two different entries leave the dialog open to type them again.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        if (first->text() == again->text()) {
            dlg.accept();
            return;
        }
        AppUi().ShowMessage(QObject::tr("The password confirmation does not match."));
        first->clear();
        again->clear();
        first->setFocus();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    password = first->text();
    return true;
}

// Any entry, including an empty one, is returned on OK; checking it is left to the caller.
bool AskPassword(QWidget *parent, QString &password)
{
    TSmallDialog d(parent, QObject::tr("Unprotect Document"), QStringLiteral("dlgUnprotect"));
    auto *edit = new QLineEdit(&d.dlg);
    edit->setObjectName(QStringLiteral("edtPassword"));
    edit->setEchoMode(QLineEdit::Password);
    d.form->addRow(QObject::tr("Password:"), edit);
    if (!d.Exec())
        return false;
    password = edit->text();
    return true;
}

} // namespace EditorTools
