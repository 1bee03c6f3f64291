// The "File", "Insert", "Page Layout", "References", "View" and "Header &
// Footer Design" tabs.
#include "RichEditorParts.h"

#include "DocumentErrors.h"
#include "MergeFields.h"
#include "PageLayout.h"
#include "PdfExport.h"
#include "RichTextOps.h"
#include "TemplateSet.h"
#include "UiDialogs.h"
#include "WindowHooks.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QMenu>
#include <QTextEdit>
#include <QTextTable>

using namespace EditorTools;

namespace {

// The check ignores case, so "Letter.DHS" counts as a template too.
bool IsTemplate(const QString &fileName) { return fileName.endsWith(QStringLiteral(".dhs"), Qt::CaseInsensitive); }

// Where a file dialog starts: in `folder`, proposing `name` when there is one.
QString StartAt(const QString &folder, const QString &name)
{
    // Returns the bare folder when either part is empty. Otherwise, folder "reports" and name
    // "a.docx" give "reports/a.docx".
    return name.isEmpty() || folder.isEmpty() ? folder : QDir(folder).filePath(name);
}

// The folder of the document's file; `otherwise` for a document not read or written yet.
QString DocumentFolder(TRichEditor *editor, const QString &otherwise)
{
    // The absolute path of the folder that holds the document's file.
    return editor->FileName().isEmpty() ? otherwise : QFileInfo(editor->FileName()).absolutePath();
}

// The document's own name with another extension; "" for a new document.
QString OwnName(TRichEditor *editor, const QString &extension)
{
    // completeBaseName keeps everything before the last dot. So "report.v2.docx" with ".pdf" gives
    // "report.v2.pdf".
    const QString base = QFileInfo(editor->FileName()).completeBaseName();
    return base.isEmpty() ? QString() : base + extension;
}

void SaveAs(TRichEditor *editor)
{
    // Proposes the document's name with .docx, in its own folder or in the reports folder for a
    // new document. Nothing is saved when no name comes back.
    const QString name = AskSaveFileName(editor, QObject::tr("Save As"), QObject::tr("Word documents (*.docx)"),
                                         StartAt(DocumentFolder(editor, ReportsFolder()), OwnName(editor, QStringLiteral(".docx"))));
    if (!name.isEmpty())
        editor->SaveDocumentFile(name);
}

// A template is written back as it was read: encrypted with the templates' password.
void Save(TRichEditor *editor)
{
    // A document without a file name goes through Save As. Otherwise it is written back under its
    // own name, with a password passed only when the name marks it as a template.
    if (editor->FileName().isEmpty())
        SaveAs(editor);
    else
        editor->SaveDocumentFile(editor->FileName(), IsTemplate(editor->FileName()) ? Templates::Password() : QString());
}

// False when the user would rather keep the document as it is.
bool MayReplace(TRichEditor *editor)
{
    // An unmodified or protected document may be replaced without asking.
    if (!editor->Body()->isModified() || editor->IsProtected())
        return true;
    const int answer = AppUi().MessageDlg(QObject::tr("Do you want to save the changes to the document?"),
                                          TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
    // Cancel keeps the current document, Yes saves it first, and No discards the changes.
    if (answer == mbCancel)
        return false;
    if (answer == mbYes) {
        Save(editor);
        return !editor->Body()->isModified(); // a cancelled save keeps the document
    }
    return true;
}

void SavePdf(TToolContext &ctx)
{
    // A hook that returns true has handled the PDF itself. A missing hook, or one that returns
    // false, falls through to the dialog.
    if (ctx.Hooks.SavePdf && ctx.Hooks.SavePdf())
        return;
    // With the other reports, as "Create PDF" saves them.
    const QString name = AskSaveFileName(ctx.Editor, QObject::tr("Save as PDF"), QObject::tr("pdf files (*.pdf)"),
                                         StartAt(ReportsFolder(), OwnName(ctx.Editor, QStringLiteral(".pdf"))));
    if (name.isEmpty())
        return;
    // A non-empty error text from the export is thrown as an EDocumentError, which the ribbon's
    // Run shows as a message.
    if (const QString error = ExportDocumentPdf(name, *ctx.Editor->Document()); !error.isEmpty())
        throw EDocumentError(error);
}

// The page at the caret takes a change; the first section's shows on the editor's page at once.
void ChangePage(TRichEditor *editor, const std::function<TPageLayout(const TPageLayout &)> &change)
{
    TRichDocument *doc = editor->Document();
    // The page is taken at the selection start, so a selection reaching into a later section still
    // changes the first section it touches.
    const int at = editor->TextCursor().selectionStart();
    const TPageLayout page = change(PageLayout::PageAt(*doc, at));
    // The new layout is checked before it is stored. Margins that leave no room throw, and the
    // document is left as it was.
    if (!PageLayout::MarginsFit(page))
        throw EDocumentError(QObject::tr("The margins leave no room for the text on this paper."));
    PageLayout::SetPageAt(*doc, at, page);
    // The headings move to other pages: the contents follow them at once.
    RichText::RenumberTableOfContents(*doc);
    // The modified flag is set explicitly, so MayReplace and Save see the layout change.
    doc->Body()->setModified(true);
    editor->PageChanged();
}

// Shows the four margins in millimetres, converted from the page's points. On OK the page gets the
// typed values in millimetres, the same unit the margin presets pass to WithMargins. On Cancel it
// returns false and leaves the page untouched.
bool AskMargins(QWidget *parent, TPageLayout &page)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("dlgMargins"));
    dlg.setWindowTitle(QObject::tr("Custom Margins"));
    auto *form = new QFormLayout(&dlg);
    const auto spin = [&](const char *name, const QString &label, double points) {
        auto *s = new QDoubleSpinBox(&dlg);
        s->setObjectName(QLatin1String(name));
        s->setSuffix(QStringLiteral(" mm"));
        s->setDecimals(1);
        // Each margin may be from 0 to 200 mm, with one decimal place.
        s->setRange(0, 200);
        s->setValue(points / PageLayout::PointsPerMm);
        form->addRow(label, s);
        return s;
    };
    QDoubleSpinBox *top = spin("spnMarginTop", QObject::tr("Top:"), page.Top);
    QDoubleSpinBox *bottom = spin("spnMarginBottom", QObject::tr("Bottom:"), page.Bottom);
    QDoubleSpinBox *left = spin("spnMarginLeft", QObject::tr("Left:"), page.Left);
    QDoubleSpinBox *right = spin("spnMarginRight", QObject::tr("Right:"), page.Right);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    page = PageLayout::WithMargins(page, top->value(), bottom->value(), left->value(), right->value());
    return true;
}

} // namespace

void AddFileGroup(TToolContext &ctx, TRibbonGroup *group, bool all)
{
    // With `all` false, only New, Open and Save are added, each on its own row. With `all` true,
    // they share the first row, and Save As, Save as PDF and Print follow on a second row with the
    // standard shortcuts. Every file tool passes edits = false, so a protected document keeps them
    // enabled.
    TRichEditor *editor = ctx.Editor;
    group->Add(QStringLiteral("actNew"), QObject::tr("New"), QObject::tr("A new empty document"), [editor] {
        if (MayReplace(editor))
            editor->NewDocument();
    }, false);
    if (!all)
        group->NextRow();
    // The callback keeps a reference to ctx, so the context must outlive the group's actions.
    QAction *open = group->Add(QStringLiteral("actOpen"), QObject::tr("Open"), QObject::tr("Open a document"), [&ctx, editor] {
        if (!MayReplace(editor))
            return;
        // The hook's folder, or the templates folder when there is no hook, is used only for a
        // document that has no file yet.
        const QString start = ctx.Hooks.DocumentsFolder ? ctx.Hooks.DocumentsFolder() : Templates::Folder();
        const QString name = AskOpenFileName(editor, QObject::tr("Open"), QObject::tr("Documents (*.docx *.dhs)"),
                                             DocumentFolder(editor, start));
        // The templates' password is passed for any chosen file, whether .docx or .dhs.
        if (!name.isEmpty())
            editor->LoadDocumentFile(name, Templates::Password());
    }, false);
    if (!all)
        group->NextRow();
    QAction *save = group->Add(QStringLiteral("actSave"), QObject::tr("Save"), QObject::tr("Save the document"),
                               [editor] { Save(editor); }, false);
    if (!all)
        return;
    ctx.Shortcut(open, QKeySequence::Open);
    ctx.Shortcut(save, QKeySequence::Save);
    group->NextRow();
    group->Add(QStringLiteral("actSaveAs"), QObject::tr("Save As"), QObject::tr("Save the document as a Word document"),
               [editor] { SaveAs(editor); }, false);
    group->Add(QStringLiteral("actSavePdf"), QObject::tr("Save as PDF"), QObject::tr("Save the document as a PDF file"),
               [&ctx] { SavePdf(ctx); }, false);
    QAction *print = group->Add(QStringLiteral("actPrint"), QObject::tr("Print"), QObject::tr("Print the document"),
                                [editor] { PrintDocument(*editor->Document(), editor); }, false);
    ctx.Shortcut(print, QKeySequence::Print);
}

// The File tab is a single Document group built with every file tool.
void AddFileTab(TToolContext &ctx, TRibbonTab *tab) { AddFileGroup(ctx, tab->AddGroup(QObject::tr("Document")), true); }

void AddInsertTab(TToolContext &ctx, TRibbonTab *tab)
{
    TRichEditor *editor = ctx.Editor;
    TRibbonGroup *pages = tab->AddGroup(QObject::tr("Pages"));
    pages->Add(QStringLiteral("actInsertPageBreak"), QObject::tr("Page Break"), QObject::tr("Start a new page here"), [editor] {
        QTextCursor c = editor->TextCursor();
        // InsertPageBreak returns false inside a table, and this becomes the message shown. On
        // success, the moved cursor is put back into the editor.
        if (!PageLayout::InsertPageBreak(c))
            throw EDocumentError(QObject::tr("A page cannot break inside a table."));
        editor->SetTextCursor(c);
    });
    TRibbonGroup *illustrations = tab->AddGroup(QObject::tr("Illustrations"));
    illustrations->Add(QStringLiteral("actInsertPicture"), QObject::tr("Picture"), QObject::tr("Insert a picture from a file"), [editor] {
        const QString name = AskOpenFileName(editor, QObject::tr("Picture"), QObject::tr("Pictures (*.png *.jpg *.jpeg *.bmp)"));
        if (name.isEmpty())
            return;
        const QImage img(name);
        if (img.isNull())
            throw EDocumentError(QObject::tr("The picture %1 could not be read.").arg(QFileInfo(name).fileName()));
        // At its own size, or as wide as the text where it is wider.
        TRichDocument *doc = editor->Document();
        const TPageLayout page = PageLayout::PageAt(*doc, editor->TextCursor().position());
        // The room is the page width minus its side margins, converted from points to layout
        // units, less 8 units. For example, an image 1000 pixels wide with room for 600 is
        // inserted 600 wide, its height scaled by 0.6.
        const double room = RichText::PointsToUnits(page.Width - page.Left - page.Right) - 8;
        QSizeF size(img.width(), img.height());
        if (size.width() > room)
            size = QSizeF(room, size.height() * room / size.width());
        RichText::InsertImage(*doc, editor->TextCursor().position(), img, size);
    });
    TRibbonGroup *tables = tab->AddGroup(QObject::tr("Tables"));
    tables->Add(QStringLiteral("actInsertTable"), QObject::tr("Table"), QObject::tr("Insert a table"), [editor] {
        // The table dialog starts by offering 3 x 3.
        int rows = 3, columns = 3;
        if (!AskTableSize(editor, rows, columns))
            return;
        QTextTable *table = editor->TextCursor().insertTable(rows, columns, StandardTableFormat());
        editor->SetTextCursor(table->cellAt(0, 0).firstCursorPosition()); // typing goes into the table
    });
}

void AddPageLayoutTab(TToolContext &ctx, TRibbonTab *tab)
{
    TRichEditor *editor = ctx.Editor;
    TRibbonGroup *setup = tab->AddGroup(QObject::tr("Page Setup"));
    QMenu *margins = nullptr;
    setup->AddMenu(QStringLiteral("btnMargins"), QObject::tr("Margins"), QObject::tr("The margins of the section at the caret"), &margins);
    for (const PageLayout::TMarginSet &m : PageLayout::MarginSets()) {
        // The menu text shows only the left and top margins of each set.
        QAction *a = margins->addAction(QObject::tr("%1 (%2 x %3 mm)").arg(m.Name).arg(m.LeftMm).arg(m.TopMm));
        a->setObjectName(QStringLiteral("actMargins") + m.Name);
        QObject::connect(a, &QAction::triggered, margins, [editor, m] {
            TRibbon::Run([&] {
                // m is a copy held by the slot, and the inner lambda refers to it only while
                // ChangePage runs.
                ChangePage(editor, [&m](const TPageLayout &p) {
                    return PageLayout::WithMargins(p, m.TopMm, m.BottomMm, m.LeftMm, m.RightMm);
                });
            });
        });
    }
    margins->addSeparator();
    QAction *custom = margins->addAction(QObject::tr("Custom Margins..."));
    custom->setObjectName(QStringLiteral("actMarginsCustom"));
    QObject::connect(custom, &QAction::triggered, margins, [editor] {
        TRibbon::Run([&] {
            // The dialog starts from the page at the selection start, and its result replaces that
            // page whole.
            TPageLayout page = PageLayout::PageAt(*editor->Document(), editor->TextCursor().selectionStart());
            if (AskMargins(editor, page))
                ChangePage(editor, [&page](const TPageLayout &) { return page; });
        });
    });

    // The action group makes Portrait and Landscape mutually exclusive. Both are checkable and
    // count as edits.
    auto *orientation = new QActionGroup(setup);
    QAction *portrait = setup->Add(QStringLiteral("actPortrait"), QObject::tr("Portrait"), QObject::tr("Pages taller than wide"),
                                   [editor] { ChangePage(editor, [](const TPageLayout &p) { return PageLayout::WithOrientation(p, false); }); },
                                   true, true);
    QAction *landscape = setup->Add(QStringLiteral("actLandscape"), QObject::tr("Landscape"), QObject::tr("Pages wider than tall"),
                                    [editor] { ChangePage(editor, [](const TPageLayout &p) { return PageLayout::WithOrientation(p, true); }); },
                                    true, true);
    orientation->addAction(portrait);
    orientation->addAction(landscape);
    setup->NextRow();
    QMenu *size = nullptr;
    QToolButton *sizeButton = setup->AddMenu(QStringLiteral("btnPaperSize"), QObject::tr("Size"), QObject::tr("The paper of the section at the caret"), &size);
    // An exclusive group, so only one paper size is checked at a time. Each action's data is the
    // paper's name, which Follow compares against.
    auto *papers = new QActionGroup(size);
    for (const PageLayout::TPaper &paper : PageLayout::Papers()) {
        QAction *a = size->addAction(QObject::tr("%1 (%2 x %3 mm)").arg(paper.Name).arg(paper.WidthMm).arg(paper.HeightMm));
        a->setObjectName(QStringLiteral("actPaper") + paper.Name);
        a->setData(paper.Name);
        a->setCheckable(true);
        papers->addAction(a);
        QObject::connect(a, &QAction::triggered, size, [editor, paper] {
            TRibbon::Run([&] { ChangePage(editor, [&paper](const TPageLayout &p) { return PageLayout::WithPaper(p, paper); }); });
        });
    }
    (void)sizeButton;

    TRibbonGroup *breaks = tab->AddGroup(QObject::tr("Breaks"));
    breaks->Add(QStringLiteral("actPageBreak"), QObject::tr("Page Break"), QObject::tr("The text after the caret starts a new page"), [editor] {
        QTextCursor c = editor->TextCursor();
        if (!PageLayout::InsertPageBreak(c))
            throw EDocumentError(QObject::tr("A page cannot break inside a table."));
        editor->SetTextCursor(c);
    });
    breaks->NextRow();
    breaks->Add(QStringLiteral("actSectionBreak"), QObject::tr("Section Break (Next Page)"),
                QObject::tr("The text after the caret starts a new section on a new page, with a page layout of its own"), [editor] {
        QTextCursor c = editor->TextCursor();
        // InsertSectionBreak returns false inside a table, and this becomes the message shown. On
        // success, the editor's cursor is replaced with the moved one.
        if (!PageLayout::InsertSectionBreak(*editor->Document(), c))
            throw EDocumentError(QObject::tr("A section cannot begin inside a table."));
        editor->SetTextCursor(c);
    });

    // The tools show the page of the section at the caret.
    ctx.Follow([editor, portrait, landscape, size] {
        // Reflects the page at the selection start. The orientation actions follow
        // page.Landscape(), and the paper entry whose name equals PaperOf is checked. When no
        // entry matches, none is checked.
        const TPageLayout page = PageLayout::PageAt(*editor->Document(), editor->TextCursor().selectionStart());
        portrait->setChecked(!page.Landscape());
        landscape->setChecked(page.Landscape());
        const QString paper = PageLayout::PaperOf(page);
        for (QAction *a : size->actions())
            a->setChecked(a->data().toString() == paper);
    });
}

void AddReferencesTab(TToolContext &ctx, TRibbonTab *tab)
{
    TRichEditor *editor = ctx.Editor;
    TRibbonGroup *toc = tab->AddGroup(QObject::tr("Table of Contents"));
    // Inserts at the caret position.
    toc->Add(QStringLiteral("dxRichEditControlInsertTableOfContents"), QObject::tr("Table of Contents"),
             QObject::tr("A table of contents of the headings, at the caret"),
             [editor] { RichText::InsertTableOfContents(*editor->Document(), editor->TextCursor().position()); });
    toc->NextRow();
    // Rebuilds the table of contents using the caret position.
    toc->Add(QStringLiteral("dxRichEditControlUpdateTableOfContents"), QObject::tr("Update Table"),
             QObject::tr("The table of contents anew, with the headings and pages as they are now"),
             [editor] { RichText::UpdateTableOfContents(*editor->Document(), editor->TextCursor().position()); });
}

void AddViewTab(TToolContext &ctx, TRibbonTab *tab)
{
    TRichEditor *editor = ctx.Editor;
    TRibbonGroup *zoom = tab->AddGroup(QObject::tr("Zoom"));
    // Creates four actions named like "actZoom75", each setting the zoom factor to z / 100, so 75
    // gives 0.75. They are not edits, so they stay enabled in a protected document.
    for (int z : {50, 75, 100, 150})
        zoom->Add(QStringLiteral("actZoom%1").arg(z), QStringLiteral("%1%").arg(z), QObject::tr("Zoom to %1%").arg(z),
                  [editor, z] { editor->SetZoom(z / 100.0); }, false);
}

void AddHeaderFooterTab(TToolContext &ctx, TRibbonTab *tab)
{
    TRichEditor *editor = ctx.Editor;
    TRibbonGroup *header = tab->AddGroup(QObject::tr("Header"));
    // Toggles the header's visibility and moves focus into the header only when it becomes
    // visible. It is checkable and not an edit.
    QAction *edit = header->Add(QStringLiteral("actEditHeader"), QObject::tr("Edit Header"), QObject::tr("Show and edit the page header"), [editor] {
        editor->SetHeaderVisible(!editor->HeaderVisible());
        if (editor->HeaderVisible())
            editor->HeaderEdit()->setFocus();
    }, false, true);

    TRibbonGroup *footer = tab->AddGroup(QObject::tr("Footer"));
    QAction *editFooter = footer->Add(QStringLiteral("actEditFooter"), QObject::tr("Edit Footer"),
                                      QObject::tr("Show and edit the page footer"), [editor] {
        editor->SetFooterVisible(!editor->FooterVisible());
        if (editor->FooterVisible())
            editor->FooterEdit()->setFocus();
    }, false, true);
    // A page number at the footer's caret, the footer shown (and the caret at its end when it was hidden).
    const auto insertPageNumber = [editor, editFooter](bool ofPages) {
        // When the footer was hidden, it is shown, its button is checked, and the caret goes to
        // its end. A visible footer keeps the caret where it was.
        QTextCursor c = editor->FooterEdit()->textCursor();
        if (!editor->FooterVisible()) {
            editor->SetFooterVisible(true);
            editFooter->setChecked(true);
            c.movePosition(QTextCursor::End);
        }
        // One edit block, so a single undo removes the whole "Page X of Y" text with its fields.
        c.beginEditBlock();
        if (ofPages)
            c.insertText(QObject::tr("Page "));
        MergeFields::InsertPageField(c, MergeFields::kPageField);
        if (ofPages) {
            c.insertText(QObject::tr(" of "));
            MergeFields::InsertPageField(c, MergeFields::kPagesField);
        }
        c.endEditBlock();
        editor->FooterEdit()->setTextCursor(c);
        editor->FooterEdit()->setFocus();
        // Sets the body's modified flag, which MayReplace consults, because the text that changed
        // belongs to the footer's own edit.
        editor->Body()->setModified(true);
    };
    footer->NextRow();
    QMenu *numbers = nullptr;
    footer->AddMenu(QStringLiteral("btnPageNumber"), QObject::tr("Page Number"),
                    QObject::tr("The page number in the footer, filled in on each printed page"), &numbers);
    QAction *pageOf = numbers->addAction(QObject::tr("Page X of Y"));
    pageOf->setObjectName(QStringLiteral("actPageNumberOfPages"));
    QObject::connect(pageOf, &QAction::triggered, numbers, [insertPageNumber] { TRibbon::Run([&] { insertPageNumber(true); }); });
    QAction *plain = numbers->addAction(QObject::tr("Page Number Only"));
    plain->setObjectName(QStringLiteral("actPageNumber"));
    QObject::connect(plain, &QAction::triggered, numbers, [insertPageNumber] { TRibbon::Run([&] { insertPageNumber(false); }); });
    // Keeps the two toggle buttons' checks in step with the header and footer visibility, which
    // insertPageNumber also changes.
    ctx.Follow([editor, edit, editFooter] {
        edit->setChecked(editor->HeaderVisible());
        editFooter->setChecked(editor->FooterVisible());
    });
}
