// The "Home" tab: clipboard, font, paragraph, styles, editing and zoom.
#include "RichEditorParts.h"

#include "RichTextOps.h"
#include "WindowHooks.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

using namespace EditorTools;

namespace {

// Applies `change` to the block format of each paragraph the selection touches, or to the caret's
// paragraph, and groups the changes as one undo step. The walk stops once a block reaches past the
// selection end. With blocks at 0 (length 10) and 10 (length 8) and a selection 5..12, the first
// block gives 10, which is not past 12, so the second block is changed too. A selection ending
// exactly at 10 also takes the second block, since position 10 lies in it.
void MergeBlock(QTextEdit *e, const std::function<void(QTextBlockFormat &)> &change)
{
    QTextCursor c = e->textCursor();
    c.beginEditBlock();
    const int end = c.selectionEnd();
    QTextCursor b(e->document());
    b.setPosition(c.selectionStart());
    while (true) {
        QTextBlockFormat f = b.blockFormat();
        change(f);
        b.setBlockFormat(f);
        if (b.block().position() + b.block().length() > end || !b.movePosition(QTextCursor::NextBlock))
            break;
    }
    c.endEditBlock();
}

// Mode 0 upper-cases, mode 1 lower-cases, and mode 2 lower-cases and then upper-cases the first
// character, so "hELLO wORLD" becomes "Hello world". With no selection it works on the word under
// the caret.
void ChangeCase(QTextEdit *e, int mode)
{
    QTextCursor c = e->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    const QString t = c.selectedText();
    QString out = mode == 0 ? t.toUpper() : t.toLower();
    if (mode == 2 && !out.isEmpty())
        out[0] = out[0].toUpper();
    c.insertText(out); // keeps the format of the selection's start
}

// Pressing the button of the list style already at the caret removes every item of that list, not
// only the selected paragraphs, and sets the caret paragraph's indent back to 0. With no list, or
// a list of another style, the paragraphs get a new list of `style` instead.
void ToggleList(QTextEdit *e, QTextListFormat::Style style)
{
    QTextCursor c = e->textCursor();
    if (QTextList *list = c.currentList(); list && list->format().style() == style) {
        for (int i = list->count() - 1; i >= 0; --i)
            list->remove(list->item(i));
        QTextBlockFormat f = c.blockFormat();
        f.setIndent(0);
        c.setBlockFormat(f);
        return;
    }
    QTextListFormat f;
    f.setStyle(style);
    c.createList(f);
}

// Pre-filled with the selected text. The search starts at the caret, after any selection, and then
// runs again from the document start. This finds a hit before the caret once the end is passed,
// and it finds the current selection again when that is the only hit.
void ShowFind(TRichEditor *editor)
{
    QString text = editor->TextCursor().selectedText();
    if (!AskText(editor, QObject::tr("Find"), QObject::tr("Find what:"), text))
        return;
    QTextCursor found = editor->Body()->find(text, editor->TextCursor());
    if (found.isNull())
        found = editor->Body()->find(text, 0); // wrap around
    if (found.isNull())
        AppUi().ShowMessage(QObject::tr("The text \"%1\" was not found.").arg(text));
    else
        editor->SetTextCursor(found);
}

// Nothing is replaced when the dialog is cancelled or "Find what" is empty. Otherwise every
// occurrence in the body is replaced, and the count drives the plural form of the message through
// %n.
void ShowReplace(TRichEditor *editor)
{
    QDialog dlg(editor);
    dlg.setObjectName(QStringLiteral("dlgReplace"));
    dlg.setWindowTitle(QObject::tr("Replace"));
    auto *form = new QFormLayout(&dlg);
    auto *what = new QLineEdit(editor->TextCursor().selectedText(), &dlg);
    auto *with = new QLineEdit(&dlg);
    what->setObjectName(QStringLiteral("edtFindWhat"));
    with->setObjectName(QStringLiteral("edtReplaceWith"));
    form->addRow(QObject::tr("Find what:"), what);
    form->addRow(QObject::tr("Replace with:"), with);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QObject::tr("Replace All"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted || what->text().isEmpty())
        return;
    const int n = RichText::ReplaceAll(editor->Body(), what->text(), with->text());
    AppUi().ShowMessage(QObject::tr("%n replacement(s) made.", nullptr, n));
}

// A style id the document does not hold does nothing. Paragraphs are walked as in MergeBlock, and
// each one's block format is replaced by the style's, with its heading level and id added. The
// paragraph's break policy and section page are carried over, so a page or section break stays
// where it was.
void ApplyQuickStyle(TRichEditor *editor, const QString &id)
{
    TRichDocument *doc = editor->Document();
    const TParagraphStyle *s = doc->FindStyle(id);
    if (!s)
        return;
    QTextCursor c = editor->TextCursor();
    c.beginEditBlock();
    QTextCursor b(editor->Body());
    b.setPosition(c.selectionStart());
    const int end = c.selectionEnd();
    while (true) {
        QTextBlockFormat f = b.blockFormat();
        // The paragraph's place in the pages (a break, a new section) is not the style's to change.
        QTextBlockFormat styled = s->Block;
        styled.setHeadingLevel(s->HeadingLevel);
        styled.setProperty(RichProperty::StyleId, id);
        styled.setPageBreakPolicy(f.pageBreakPolicy());
        if (f.hasProperty(RichProperty::SectionPage))
            styled.setProperty(RichProperty::SectionPage, f.property(RichProperty::SectionPage));
        b.setBlockFormat(styled);
        QTextCursor whole(b.block());
        whole.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // Sets rather than merges the style's character format over the whole paragraph, so fonts,
        // colours and bold set directly in it are replaced.
        whole.setCharFormat(s->Char);
        if (b.block().position() + b.block().length() > end || !b.movePosition(QTextCursor::NextBlock))
            break;
    }
    c.endEditBlock();
}

} // namespace

// The File group appears on this tab only when the window's hooks ask for it, and then without
// save as, PDF and print. The actions capture the editor or its QTextEdit, so they act on whatever
// document the editor holds when they are used.
void AddHomeTab(TToolContext &ctx, TRibbonTab *tab)
{
    TRichEditor *editor = ctx.Editor;
    QTextEdit *e = ctx.Edit;
    if (ctx.Hooks.HomeFileGroup)
        AddFileGroup(ctx, tab->AddGroup(QObject::tr("File")), false);

    TRibbonGroup *clip = tab->AddGroup(QObject::tr("Clipboard"));
    // Paste, cut and copy go through the QTextEdit, so they follow its own rules for what the
    // clipboard gives and takes.
    clip->Add(QStringLiteral("actPaste"), QObject::tr("Paste"), QObject::tr("Paste"), [e] { e->paste(); });
    clip->NextRow();
    clip->Add(QStringLiteral("actCut"), QObject::tr("Cut"), QObject::tr("Cut"), [e] { e->cut(); });
    clip->NextRow();
    clip->Add(QStringLiteral("actCopy"), QObject::tr("Copy"), QObject::tr("Copy"), [e] { e->copy(); }, false);

    TRibbonGroup *font = tab->AddGroup(QObject::tr("Font"));
    auto *family = new QFontComboBox;
    family->setObjectName(QStringLiteral("cmbFont"));
    family->setMaximumWidth(170);
    font->AddWidget(family);
    font->NextRow();
    // Merges only the family into the selection or the word at the caret, so size, weight and
    // colour stay as they are.
    QObject::connect(family, &QFontComboBox::textActivated, family, [e](const QString &name) {
        QTextCharFormat f;
        f.setFontFamilies({name});
        MergeChar(e, f);
    });
    auto *size = new QComboBox;
    size->setObjectName(QStringLiteral("cmbFontSize"));
    size->setEditable(true);
    // The preset sizes are only a list: the box is editable, so any size can be typed.
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        size->addItem(QString::number(s));
    size->setMinimumContentsLength(3);
    font->AddWidget(size);
    // A typed size such as "10.5" is taken when it is above 0 and at most 400 points; "abc", "0"
    // and "500" are ignored.
    QObject::connect(size, &QComboBox::textActivated, size, [e](const QString &text) {
        bool ok = false;
        const double pt = text.toDouble(&ok);
        if (!ok || pt <= 0 || pt > 400)
            return;
        QTextCharFormat f;
        f.setFontPointSize(pt);
        MergeChar(e, f);
    });
    // Bold toggles from the weight at the caret: Bold or heavier becomes Normal, anything lighter
    // becomes Bold. Italic and underline flip their current state the same way.
    QAction *bold = font->Add(QStringLiteral("actBold"), QObject::tr("B"), QObject::tr("Bold"), [e] {
        QTextCharFormat f;
        f.setFontWeight(e->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        MergeChar(e, f);
    }, true, true);
    ctx.Shortcut(bold, QKeySequence::Bold);
    QAction *italic = font->Add(QStringLiteral("actItalic"), QObject::tr("I"), QObject::tr("Italic"), [e] {
        QTextCharFormat f;
        f.setFontItalic(!e->fontItalic());
        MergeChar(e, f);
    }, true, true);
    ctx.Shortcut(italic, QKeySequence::Italic);
    QAction *underline = font->Add(QStringLiteral("actUnderline"), QObject::tr("U"), QObject::tr("Underline"), [e] {
        QTextCharFormat f;
        f.setFontUnderline(!e->fontUnderline());
        MergeChar(e, f);
    }, true, true);
    ctx.Shortcut(underline, QKeySequence::Underline);
    font->NextRow();
    QMenu *caseMenu = nullptr;
    font->AddMenu(QStringLiteral("btnChangeCase"), QObject::tr("Aa"), QObject::tr("Change case"), &caseMenu);
    caseMenu->addAction(QObject::tr("UPPERCASE"), caseMenu, [e] { ChangeCase(e, 0); });
    caseMenu->addAction(QObject::tr("lowercase"), caseMenu, [e] { ChangeCase(e, 1); });
    caseMenu->addAction(QObject::tr("Sentence case"), caseMenu, [e] { ChangeCase(e, 2); });
    QMenu *highlight = nullptr;
    font->AddMenu(QStringLiteral("btnHighlight"), QObject::tr("Highlight"), QObject::tr("Text highlight colour"), &highlight);
    // The "No Colour" entry gives an invalid colour, which clears the highlight with NoBrush
    // instead of painting a colour.
    FillColourMenu(highlight, QStringLiteral("actHighlight"), true, [e](const QColor &c) {
        QTextCharFormat f;
        f.setBackground(c.isValid() ? QBrush(c) : QBrush(Qt::NoBrush));
        MergeChar(e, f);
    });
    QMenu *colour = nullptr;
    font->AddMenu(QStringLiteral("btnFontColour"), QObject::tr("Colour"), QObject::tr("Font colour"), &colour);
    FillColourMenu(colour, QStringLiteral("actFontColour"), false, [e](const QColor &c) {
        QTextCharFormat f;
        f.setForeground(c);
        MergeChar(e, f);
    });

    TRibbonGroup *para = tab->AddGroup(QObject::tr("Paragraph"));
    para->Add(QStringLiteral("actBullets"), QObject::tr("Bullets"), QObject::tr("Bullets"),
              [e] { ToggleList(e, QTextListFormat::ListDisc); });
    para->Add(QStringLiteral("actNumbering"), QObject::tr("Numbering"), QObject::tr("Numbering"),
              [e] { ToggleList(e, QTextListFormat::ListDecimal); });
    para->NextRow();
    para->Add(QStringLiteral("actOutdent"), QStringLiteral("\u21E4"), QObject::tr("Decrease indent"),
              [e] { MergeBlock(e, [](QTextBlockFormat &f) { f.setLeftMargin(std::max(0.0, f.leftMargin() - 36)); }); });
    para->Add(QStringLiteral("actIndent"), QStringLiteral("\u21E5"), QObject::tr("Increase indent"),
              [e] { MergeBlock(e, [](QTextBlockFormat &f) { f.setLeftMargin(f.leftMargin() + 36); }); });
    QMenu *spacing = nullptr;
    para->AddMenu(QStringLiteral("btnLineSpacing"), QObject::tr("Spacing"), QObject::tr("Line spacing"), &spacing);
    // Each entry is a proportional line height: 1.15 gives 115%. DirectSpacing is set to true with
    // it on each paragraph.
    for (double s : {1.0, 1.15, 1.5, 2.0, 2.5, 3.0})
        spacing->addAction(QString::number(s), spacing, [e, s] {
            MergeBlock(e, [s](QTextBlockFormat &f) {
                f.setLineHeight(s * 100, QTextBlockFormat::ProportionalHeight);
                f.setProperty(RichProperty::DirectSpacing, true);
            });
        });
    para->NextRow();
    const std::pair<const char *, Qt::Alignment> aligns[] = {
        {"Left", Qt::AlignLeft}, {"Center", Qt::AlignHCenter}, {"Right", Qt::AlignRight}, {"Justify", Qt::AlignJustify}};
    for (const auto &[name, a] : aligns) {
        // The alignment is copied to a local because structured bindings cannot be captured by
        // lambdas before C++20.
        const Qt::Alignment align = a;
        para->Add(QStringLiteral("actAlign") + QLatin1String(name), QObject::tr(name),
                  QObject::tr("Align %1").arg(QObject::tr(name)), [e, align] {
                      MergeBlock(e, [align](QTextBlockFormat &f) {
                          f.setAlignment(align);
                          f.setProperty(RichProperty::DirectAlignment, true);
                      });
                  });
    }

    TRibbonGroup *stylesGroup = tab->AddGroup(QObject::tr("Styles"));
    auto *styles = new QComboBox;
    styles->setObjectName(QStringLiteral("cmbQuickStyles"));
    styles->setMinimumContentsLength(10);
    styles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    stylesGroup->AddWidget(styles);
    // The style is applied by its id, held as the item's data, not by the name shown.
    QObject::connect(styles, &QComboBox::activated, styles,
                     [editor, styles](int i) { TRibbon::Run([&] { ApplyQuickStyle(editor, styles->itemData(i).toString()); }); });

    TRibbonGroup *editing = tab->AddGroup(QObject::tr("Editing"));
    QAction *find = editing->Add(QStringLiteral("actFind"), QObject::tr("Find"), QObject::tr("Find"),
                                 [editor] { ShowFind(editor); }, false);
    ctx.Shortcut(find, QKeySequence::Find);
    editing->NextRow();
    editing->Add(QStringLiteral("actReplace"), QObject::tr("Replace"), QObject::tr("Replace"), [editor] { ShowReplace(editor); });
    editing->NextRow();
    editing->Add(QStringLiteral("actUndo"), QObject::tr("Undo"), QObject::tr("Undo"), [e] { e->undo(); });
    editing->Add(QStringLiteral("actRedo"), QObject::tr("Redo"), QObject::tr("Redo"), [e] { e->redo(); });

    TRibbonGroup *zoomGroup = tab->AddGroup(QObject::tr("Zoom"));
    // Editable, so that it can show a zoom off its list (after + and - or the
    // wheel) and take one typed in.
    auto *zoom = new QComboBox;
    zoom->setObjectName(QStringLiteral("cmbZoom"));
    zoom->setEditable(true);
    zoom->setInsertPolicy(QComboBox::NoInsert);
    // The validator takes one to three digits with an optional percent sign and spaces, such as "
    // 80 %". It lets "0" through, but the handler below refuses it.
    zoom->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\d{1,3}\\s*%?\\s*")), zoom));
    for (int z : {50, 75, 100, 125, 150, 200})
        zoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    zoomGroup->AddWidget(zoom, false);
    // Selects the preset equal to the factor, or no item (-1) for a factor off the list, and then
    // writes the rounded percent. For 1.5625 this shows "156%" with no item selected.
    const auto showZoom = [zoom](double f) {
        int at = -1;
        for (int i = 0; i < zoom->count(); ++i)
            if (qFuzzyCompare(zoom->itemData(i).toDouble(), f))
                at = i;
        zoom->setCurrentIndex(at);
        zoom->setEditText(QStringLiteral("%1%").arg(qRound(f * 100)));
    };
    showZoom(editor->Zoom());
    // Choosing a preset sets its stored factor; the editor then sends ZoomChanged, and the box is
    // redrawn from that.
    QObject::connect(zoom, &QComboBox::activated, zoom, [editor, zoom](int i) { editor->SetZoom(zoom->itemData(i).toDouble()); });
    QObject::connect(zoom->lineEdit(), &QLineEdit::editingFinished, zoom, [editor, zoom, showZoom] {
        bool ok = false;
        // After two zoom-ins from 100%, the editor holds 1.5625 and the box shows "156%". Leaving
        // the box reads 156, which equals qRound(156.25), so the exact factor is not rounded to
        // 1.56.
        const int percent = zoom->currentText().remove(QLatin1Char('%')).trimmed().toInt(&ok);
        if (ok && percent > 0 && percent != qRound(editor->Zoom() * 100)) // leaving the box unchanged keeps the zoom
            editor->SetZoom(percent / 100.0);
        showZoom(editor->Zoom()); // what the editor took: a zoom out of its range is brought within it
    });
    QObject::connect(editor, &TRichEditor::ZoomChanged, zoom, showZoom);
    zoomGroup->NextRow();
    zoomGroup->Add(QStringLiteral("actZoomOut"), QStringLiteral("-"), QObject::tr("Zoom out"),
                   [editor] { editor->SetZoom(editor->Zoom() / 1.25); }, false);
    zoomGroup->Add(QStringLiteral("actZoomIn"), QStringLiteral("+"), QObject::tr("Zoom in"),
                   [editor] { editor->SetZoom(editor->Zoom() * 1.25); }, false);

    // The tools show what is at the caret.
    ctx.Follow([=] {
        const QTextCharFormat f = e->currentCharFormat();
        const QStringList fam = f.fontFamilies().toStringList();
        // The font box changes only when the caret's format names a family, so otherwise it keeps
        // the last family it showed.
        if (!fam.isEmpty())
            family->setCurrentFont(QFont(fam.first()));
        // A size not set at the caret falls back to the document's default font. When neither size
        // is above zero, the box is left empty.
        const double points = f.fontPointSize() > 0 ? f.fontPointSize() : e->document()->defaultFont().pointSizeF();
        size->setEditText(points > 0 ? QString::number(points) : QString());
        bold->setChecked(f.fontWeight() >= QFont::Bold);
        italic->setChecked(f.fontItalic());
        underline->setChecked(f.fontUnderline());
        const QString id = e->textCursor().blockFormat().property(RichProperty::StyleId).toString();
        // The style list is rebuilt on every refresh from the document's current styles, with
        // signals blocked so that clearing and refilling it do not count as a choice. A style
        // without a name is listed by its id.
        styles->blockSignals(true);
        styles->clear();
        for (const TParagraphStyle &s : editor->Document()->Styles)
            styles->addItem(s.Name.isEmpty() ? s.Id : s.Name, s.Id);
        // The caret paragraph's style id picks the entry, or the document's default style id when
        // the paragraph has none. An id not in the list gives -1, which is clamped to the first
        // entry.
        styles->setCurrentIndex(std::max(0, styles->findData(id.isEmpty() ? editor->Document()->DefaultStyleId : id)));
        styles->blockSignals(false);
    });
}
