#include "FormRTF.h"

#include "DocumentErrors.h"
#include "Errors.h"
#include "WindowHooks.h"
#include "UiDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmRTF *frmRTF = nullptr;

TfrmRTF::TfrmRTF(QWidget *parent) : QWidget(parent), Ui::TfrmRTF()
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void TfrmRTF::BuildContent()
{
    setupUi(this);
    rtf1 = new TRichEditor(this);
    rtf1->setObjectName(QStringLiteral("rtf1"));
    home_ = new QToolBar(this);
    home_->setObjectName(QStringLiteral("Home"));
    AddHomeTools(home_, rtf1, true);
    layMain->setContentsMargins(0, 0, 0, 0);
    layMain->setSpacing(0);
    layMain->addWidget(home_);
    layMain->addWidget(rtf1, 1);
}

void TfrmRTF::showEvent(QShowEvent *e)
{
    EnsureContent();
    QWidget::showEvent(e);
}

TRichEditor *TfrmRTF::Editor()
{
    EnsureContent();
    return rtf1;
}

void TfrmRTF::FindAndReplaceAll(const QString &sFindStr, const QString &sReplaceStr)
{
    EnsureContent();
    RichText::ReplaceAll(rtf1->Body(), sFindStr, sReplaceStr);
}

void TfrmRTF::FindAndReplaceFirst(TRichEditor *rtf, const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos)
{
    EnsureContent();
    pos = RichText::ReplaceFirst(rtf->Body(), sFindStr, sReplaceStr);
}

void TfrmRTF::FindAndReplaceFirst(const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos)
{
    EnsureContent();
    FindAndReplaceFirst(rtf1, sFindStr, sReplaceStr, pos);
}

void TfrmRTF::FindAndReplaceFirst(TRichEditor *rtf, const QString &sFindStr, const QString &sReplaceStr)
{
    TDocRange unused;
    FindAndReplaceFirst(rtf, sFindStr, sReplaceStr, unused);
}

void TfrmRTF::FindAndPasteRTF(const QString &sFindStr, const TRichFragment &piece)
{
    EnsureContent();
    TDocRange pos;
    FindAndReplaceFirst(sFindStr, QString(), pos);
    if (pos.IsNull())
        return; // a section filled before has no placeholder left: nothing to do
    rtf1->PastePiece(pos.End, piece);
}

bool TfrmRTF::FindFirstAndSelect(const QString &sFindStr)
{
    EnsureContent();
    return rtf1->SelectFirst(sFindStr);
}

void TfrmRTF::LoadRTF(const QString &sFileName)
{
    EnsureContent();
    rtf1->LoadDocumentFile(sFileName, Templates::Password());
}

void TfrmRTF::CopyAll(TRichEditor *rtfTo)
{
    EnsureContent();
    rtfTo->TextEdit()->paste();
}

// ---- the Home tools ---------------------------------------------------------------

namespace {

QAction *Add(QToolBar *bar, const QString &name, const QString &text, const QString &tip, std::function<void()> run,
             bool checkable = false)
{
    QAction *a = bar->addAction(text);
    a->setObjectName(name);
    a->setToolTip(tip);
    a->setCheckable(checkable);
    QObject::connect(a, &QAction::triggered, bar, [run] { run(); });
    return a;
}

void Group(QToolBar *bar, const QString &title)
{
    if (!bar->actions().isEmpty())
        bar->addSeparator();
    auto *label = new QLabel(title, bar);
    label->setContentsMargins(4, 0, 4, 0); // in the skin's own text colour, which a style sheet would fix at the first skin
    bar->addWidget(label);
}

void MergeChar(QTextEdit *e, const QTextCharFormat &f)
{
    QTextCursor c = e->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(f);
    e->mergeCurrentCharFormat(f);
}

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

void ShowFind(TRichEditor *editor)
{
    bool ok = false;
    const QString text = QInputDialog::getText(editor, QObject::tr("Find"), QObject::tr("Find what:"),
                                               QLineEdit::Normal, editor->TextCursor().selectedText(), &ok);
    if (!ok || text.isEmpty())
        return;
    QTextCursor found = editor->Body()->find(text, editor->TextCursor());
    if (found.isNull())
        found = editor->Body()->find(text, 0); // wrap around
    if (found.isNull())
        AppUi().ShowMessage(QObject::tr("The text \"%1\" was not found.").arg(text));
    else
        editor->SetTextCursor(found);
}

void ShowReplace(TRichEditor *editor)
{
    QDialog dlg(editor);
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
        QTextBlockFormat f = s->Block;
        f.setHeadingLevel(s->HeadingLevel);
        f.setProperty(RichProperty::StyleId, id);
        b.setBlockFormat(f);
        QTextCursor whole(b.block());
        whole.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        whole.setCharFormat(s->Char);
        if (b.block().position() + b.block().length() > end || !b.movePosition(QTextCursor::NextBlock))
            break;
    }
    c.endEditBlock();
}

} // namespace

THomeTools AddHomeTools(QToolBar *bar, TRichEditor *editor, bool fileActions)
{
    THomeTools tools;
    QTextEdit *e = editor->TextEdit();
    if (fileActions) {
        Group(bar, QObject::tr("File"));
        Add(bar, QStringLiteral("actNew"), QObject::tr("New"), QObject::tr("A new empty document"),
            [editor] { editor->NewDocument(); });
        Add(bar, QStringLiteral("actOpen"), QObject::tr("Open"), QObject::tr("Open a document"), [editor] {
            const QString name = AskOpenFileName(editor, QObject::tr("Open"), QObject::tr("Documents (*.docx *.dhs)"),
                                                 Templates::Folder());
            if (name.isEmpty())
                return;
            try {
                editor->LoadDocumentFile(name, Templates::Password());
            } catch (const EError &err) {
                AppUi().ShowMessage(err.message());
            }
        });
        Add(bar, QStringLiteral("actSave"), QObject::tr("Save"), QObject::tr("Save the document"), [editor] {
            const QString name = AskSaveFileName(editor, QObject::tr("Save"), QObject::tr("Word documents (*.docx)"));
            if (name.isEmpty())
                return;
            try {
                editor->SaveDocumentFile(name);
            } catch (const EError &err) {
                AppUi().ShowMessage(err.message());
            }
        });
    }
    Group(bar, QObject::tr("Clipboard"));
    Add(bar, QStringLiteral("actCut"), QObject::tr("Cut"), QObject::tr("Cut"), [e] { e->cut(); });
    Add(bar, QStringLiteral("actCopy"), QObject::tr("Copy"), QObject::tr("Copy"), [e] { e->copy(); });
    Add(bar, QStringLiteral("actPaste"), QObject::tr("Paste"), QObject::tr("Paste"), [e] { e->paste(); });

    Group(bar, QObject::tr("Font"));
    tools.Font = new QFontComboBox(bar);
    tools.Font->setObjectName(QStringLiteral("cmbFont"));
    bar->addWidget(tools.Font);
    QObject::connect(tools.Font, &QFontComboBox::textActivated, bar, [e](const QString &family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        MergeChar(e, f);
    });
    tools.Size = new QComboBox(bar);
    tools.Size->setObjectName(QStringLiteral("cmbFontSize"));
    tools.Size->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        tools.Size->addItem(QString::number(s));
    bar->addWidget(tools.Size);
    QObject::connect(tools.Size, &QComboBox::textActivated, bar, [e](const QString &text) {
        bool ok = false;
        const double pt = text.toDouble(&ok);
        if (!ok || pt <= 0 || pt > 400)
            return;
        QTextCharFormat f;
        f.setFontPointSize(pt);
        MergeChar(e, f);
    });
    QAction *bold = Add(bar, QStringLiteral("actBold"), QObject::tr("B"), QObject::tr("Bold"), [e] {
        QTextCharFormat f;
        f.setFontWeight(e->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        MergeChar(e, f);
    }, true);
    QAction *italic = Add(bar, QStringLiteral("actItalic"), QObject::tr("I"), QObject::tr("Italic"), [e] {
        QTextCharFormat f;
        f.setFontItalic(!e->fontItalic());
        MergeChar(e, f);
    }, true);
    QAction *underline = Add(bar, QStringLiteral("actUnderline"), QObject::tr("U"), QObject::tr("Underline"), [e] {
        QTextCharFormat f;
        f.setFontUnderline(!e->fontUnderline());
        MergeChar(e, f);
    }, true);
    auto *caseButton = new QToolButton(bar);
    caseButton->setObjectName(QStringLiteral("btnChangeCase"));
    caseButton->setText(QObject::tr("Aa"));
    caseButton->setToolTip(QObject::tr("Change case"));
    caseButton->setPopupMode(QToolButton::InstantPopup);
    auto *caseMenu = new QMenu(caseButton);
    caseMenu->addAction(QObject::tr("UPPERCASE"), bar, [e] { ChangeCase(e, 0); });
    caseMenu->addAction(QObject::tr("lowercase"), bar, [e] { ChangeCase(e, 1); });
    caseMenu->addAction(QObject::tr("Sentence case"), bar, [e] { ChangeCase(e, 2); });
    caseButton->setMenu(caseMenu);
    bar->addWidget(caseButton);
    Add(bar, QStringLiteral("actHighlight"), QObject::tr("Highlight"), QObject::tr("Text highlight colour"), [e] {
        QTextCharFormat f;
        const bool on = e->textCursor().charFormat().background().style() != Qt::NoBrush;
        if (on)
            f.setBackground(Qt::NoBrush);
        else
            f.setBackground(QColor(255, 255, 0));
        MergeChar(e, f);
    });
    Add(bar, QStringLiteral("actFontColour"), QObject::tr("Colour"), QObject::tr("Font colour"), [e] {
        const QColor c = QColorDialog::getColor(e->textColor(), e, QObject::tr("Font colour"));
        if (!c.isValid())
            return;
        QTextCharFormat f;
        f.setForeground(c);
        MergeChar(e, f);
    });

    Group(bar, QObject::tr("Paragraph"));
    Add(bar, QStringLiteral("actBullets"), QObject::tr("Bullets"), QObject::tr("Bullets"),
        [e] { ToggleList(e, QTextListFormat::ListDisc); });
    Add(bar, QStringLiteral("actNumbering"), QObject::tr("Numbering"), QObject::tr("Numbering"),
        [e] { ToggleList(e, QTextListFormat::ListDecimal); });
    Add(bar, QStringLiteral("actOutdent"), QObject::tr("\u21E4"), QObject::tr("Decrease indent"),
        [e] { MergeBlock(e, [](QTextBlockFormat &f) { f.setLeftMargin(std::max(0.0, f.leftMargin() - 36)); }); });
    Add(bar, QStringLiteral("actIndent"), QObject::tr("\u21E5"), QObject::tr("Increase indent"),
        [e] { MergeBlock(e, [](QTextBlockFormat &f) { f.setLeftMargin(f.leftMargin() + 36); }); });
    const std::pair<const char *, Qt::Alignment> aligns[] = {
        {"Left", Qt::AlignLeft}, {"Center", Qt::AlignHCenter}, {"Right", Qt::AlignRight}, {"Justify", Qt::AlignJustify}};
    for (const auto &[name, a] : aligns) {
        const Qt::Alignment align = a;
        Add(bar, QStringLiteral("actAlign") + QLatin1String(name), QObject::tr(name), QObject::tr("Align %1").arg(QObject::tr(name)),
            [e, align] { MergeBlock(e, [align](QTextBlockFormat &f) {
                f.setAlignment(align);
                f.setProperty(RichProperty::DirectAlignment, true);
            }); });
    }
    auto *spacingButton = new QToolButton(bar);
    spacingButton->setObjectName(QStringLiteral("btnLineSpacing"));
    spacingButton->setText(QObject::tr("Spacing"));
    spacingButton->setToolTip(QObject::tr("Line spacing"));
    spacingButton->setPopupMode(QToolButton::InstantPopup);
    auto *spacingMenu = new QMenu(spacingButton);
    for (double s : {1.0, 1.15, 1.5, 2.0, 2.5, 3.0})
        spacingMenu->addAction(QString::number(s), bar, [e, s] {
            MergeBlock(e, [s](QTextBlockFormat &f) {
                f.setLineHeight(s * 100, QTextBlockFormat::ProportionalHeight);
                f.setProperty(RichProperty::DirectSpacing, true);
            });
        });
    spacingButton->setMenu(spacingMenu);
    bar->addWidget(spacingButton);

    Group(bar, QObject::tr("Styles"));
    tools.Styles = new QComboBox(bar);
    tools.Styles->setObjectName(QStringLiteral("cmbQuickStyles"));
    tools.Styles->setMinimumContentsLength(12);
    bar->addWidget(tools.Styles);
    QComboBox *styles = tools.Styles;
    QObject::connect(styles, &QComboBox::activated, bar,
                     [editor, styles](int i) { ApplyQuickStyle(editor, styles->itemData(i).toString()); });

    Group(bar, QObject::tr("Editing"));
    Add(bar, QStringLiteral("actFind"), QObject::tr("Find"), QObject::tr("Find"), [editor] { ShowFind(editor); });
    Add(bar, QStringLiteral("actReplace"), QObject::tr("Replace"), QObject::tr("Replace"), [editor] { ShowReplace(editor); });
    Add(bar, QStringLiteral("actUndo"), QObject::tr("Undo"), QObject::tr("Undo"), [e] { e->undo(); });
    Add(bar, QStringLiteral("actRedo"), QObject::tr("Redo"), QObject::tr("Redo"), [e] { e->redo(); });

    Group(bar, QObject::tr("Zoom"));
    tools.Zoom = new QComboBox(bar);
    tools.Zoom->setObjectName(QStringLiteral("cmbZoom"));
    for (int z : {50, 75, 100, 125, 150, 200})
        tools.Zoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    tools.Zoom->setCurrentIndex(2);
    bar->addWidget(tools.Zoom);
    QComboBox *zoom = tools.Zoom;
    QObject::connect(zoom, &QComboBox::activated, bar, [editor, zoom](int i) { editor->SetZoom(zoom->itemData(i).toDouble()); });
    QObject::connect(editor, &TRichEditor::ZoomChanged, bar, [zoom](double f) {
        const int i = zoom->findData(f);
        if (i >= 0)
            zoom->setCurrentIndex(i);
        else
            zoom->setEditText(QStringLiteral("%1%").arg(qRound(f * 100)));
    });
    Add(bar, QStringLiteral("actZoomOut"), QObject::tr("-"), QObject::tr("Zoom out"), [editor] { editor->SetZoom(editor->Zoom() / 1.25); });
    Add(bar, QStringLiteral("actZoomIn"), QObject::tr("+"), QObject::tr("Zoom in"), [editor] { editor->SetZoom(editor->Zoom() * 1.25); });

    // The tools show what is at the caret.
    QFontComboBox *font = tools.Font;
    QComboBox *size = tools.Size;
    const auto sync = [=] {
        const QTextCharFormat f = e->currentCharFormat();
        const QStringList fam = f.fontFamilies().toStringList();
        if (!fam.isEmpty())
            font->setCurrentFont(QFont(fam.first()));
        size->setEditText(f.fontPointSize() > 0 ? QString::number(f.fontPointSize()) : QString());
        bold->setChecked(f.fontWeight() >= QFont::Bold);
        italic->setChecked(f.fontItalic());
        underline->setChecked(f.fontUnderline());
        const QString id = e->textCursor().blockFormat().property(RichProperty::StyleId).toString();
        styles->blockSignals(true);
        styles->clear();
        for (const TParagraphStyle &s : editor->Document()->Styles)
            styles->addItem(s.Name.isEmpty() ? s.Id : s.Name, s.Id);
        styles->setCurrentIndex(std::max(0, styles->findData(id.isEmpty() ? editor->Document()->DefaultStyleId : id)));
        styles->blockSignals(false);
    };
    QObject::connect(e, &QTextEdit::cursorPositionChanged, bar, sync);
    QObject::connect(e, &QTextEdit::currentCharFormatChanged, bar, sync);
    sync();
    return tools;
}

// ---- templates ------------------------------------------------------------------

void LoadEncryptedDocument(TRichEditor *rtf, const QString &sFilename, const TTemplateHooks &hooks)
{
    TRichDocument loaded;
    Templates::LoadFile(loaded, Templates::PathOf(sFilename), Templates::Password());
    if (Templates::RemoveVersionMarkers(loaded.Body()) == 0) {
        AppUi().ShowMessage(QStringLiteral("unfortunately this is no longer the correct template version. "
                                           "Please update the template .dhs files"));
        AppUi().ShowMessage(QStringLiteral("This wizard will cease to work until the template files have been updated"));
        if (hooks.CloseWizard)
            hooks.CloseWizard();
        throw EDocumentError(QStringLiteral("The template %1 is not of this version of the program.").arg(sFilename));
    }
    rtf->SetDocument(loaded);
    rtf->SetZoom(0.75);
}

TRichFragment GetEncryptedDocumentAsString(const QString &sFilename)
{
    auto piece = std::make_shared<TRichDocument>();
    Templates::LoadFile(*piece, Templates::PathOf(sFilename), Templates::Password());
    return piece;
}

void PrepareTemplates(const std::array<TfrmRTF *, 7> &sections, TReports kind, bool couple, double desiredConsumption,
                      const TTemplateHooks &hooks)
{
    for (TfrmRTF *section : sections) {
        try {
            section->Editor()->NewDocument();
            Templates::JustifyStyles(*section->Editor()->Document());
        } catch (const std::exception &e) {
            AppUi().ShowMessage(QStringLiteral("Error building template ") + ErrorText(e));
        }
    }
    const Templates::TPlan plan = Templates::Plan(kind, couple);
    try {
        for (int i : {0, 3, 1, 2, 4, 5, 6}) { // the covering page and life expectancy come first
            if (!plan.Sections[size_t(i)].isEmpty())
                LoadEncryptedDocument(sections[size_t(i)]->Editor(), plan.Sections[size_t(i)], hooks);
            if (i == 6 && hooks.ShowPage) {
                hooks.ShowPage(QStringLiteral("pgWhatIf"), kind == rWhatIf);
                hooks.ShowPage(QStringLiteral("pgSusCons"), kind != rLifeExp);
            }
        }
        if (kind == rWhatIf && desiredConsumption == 0) {
            AppUi().ShowMessage(QStringLiteral("In order to generate this report we need to know how much your client "
                                               "wishes to spend each year.\nPlease specify this amount before running this wizard."));
            if (hooks.CloseWizard)
                hooks.CloseWizard();
        }
    } catch (const std::exception &e) {
        AppUi().ShowMessage(QStringLiteral("Error loading encrypted templates ") + ErrorText(e));
    }
    sections[0]->FindAndReplaceAll(QStringLiteral("<<ReportTitle>>"), Templates::ReportTitle(kind));
    sections[0]->FindAndReplaceAll(QStringLiteral("<<ReportTitle2>>"), Templates::ReportTitle2(kind));
    try {
        if (hooks.FillClientDetailsFields)
            for (int i = 0; i < 7; ++i)
                hooks.FillClientDetailsFields(i);
    } catch (const std::exception &e) {
        AppUi().ShowMessage(QStringLiteral("Error updating fields ") + ErrorText(e));
    }
}
