#include "FormRTFOutput.h"

#include "Errors.h"
#include "FormRTF.h"
#include "TemplateSet.h"
#include "WindowHooks.h"
#include "UiDialogs.h"

#include <QAction>
#include <QImage>
#include <QInputDialog>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>

TfrmRTFOutput *frmRTFOutput = nullptr;

TfrmRTFOutput::TfrmRTFOutput(QWidget *parent) : QWidget(parent), Ui::TfrmRTFOutput()
{
    setWindowFlag(Qt::FramelessWindowHint);
}

namespace {

QToolBar *Tab(QTabWidget *ribbon, const QString &name, const QString &caption)
{
    auto *bar = new QToolBar(ribbon);
    bar->setObjectName(name);
    ribbon->addTab(bar, caption);
    return bar;
}

QAction *Act(QToolBar *bar, const QString &name, const QString &text, std::function<void()> run)
{
    QAction *a = bar->addAction(text);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, bar, [run] {
        try {
            run();
        } catch (const EError &e) {
            AppUi().ShowMessage(e.message());
        }
    });
    return a;
}

QTextTable *CurrentTable(TRichEditor *editor) { return editor->TextCursor().currentTable(); }

} // namespace

void TfrmRTFOutput::BuildContent()
{
    setupUi(this);
    rtf1 = new TRichEditor(this);
    rtf1->setObjectName(QStringLiteral("rtf1"));
    ribbon_ = new QTabWidget(this);
    ribbon_->setObjectName(QStringLiteral("Ribbon"));
    ribbon_->setDocumentMode(true);
    ribbon_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    TRichEditor *ed = rtf1;

    QToolBar *file = Tab(ribbon_, QStringLiteral("File"), tr("File"));
    Act(file, QStringLiteral("actNew"), tr("New"), [ed] { ed->NewDocument(); });
    Act(file, QStringLiteral("actOpen"), tr("Open"), [ed] {
        const QString name = AskOpenFileName(ed, tr("Open"), tr("Documents (*.docx *.dhs)"));
        if (!name.isEmpty())
            ed->LoadDocumentFile(name, Templates::Password());
    });
    Act(file, QStringLiteral("actSaveAs"), tr("Save As"), [ed] {
        const QString name = AskSaveFileName(ed, tr("Save As"), tr("Word documents (*.docx)"));
        if (!name.isEmpty())
            ed->SaveDocumentFile(name);
    });

    AddHomeTools(Tab(ribbon_, QStringLiteral("Home"), tr("Home")), ed, false);

    QToolBar *insert = Tab(ribbon_, QStringLiteral("Insert"), tr("Insert"));
    Act(insert, QStringLiteral("actInsertPageBreak"), tr("Page Break"), [ed] {
        QTextCursor c = ed->TextCursor();
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(f);
    });
    Act(insert, QStringLiteral("actInsertPicture"), tr("Picture"), [ed] {
        const QString name = AskOpenFileName(ed, tr("Picture"), tr("Pictures (*.png *.jpg *.jpeg *.bmp)"));
        if (name.isEmpty())
            return;
        QImage img(name);
        if (img.isNull())
            throw EError(tr("The picture %1 could not be read.").arg(name));
        RichText::InsertImage(*ed->Document(), ed->TextCursor().position(), img);
    });
    Act(insert, QStringLiteral("actInsertTable"), tr("Table"), [ed] {
        bool ok = false;
        const QString size = QInputDialog::getText(ed, tr("Table"), tr("Rows x columns:"), QLineEdit::Normal,
                                                   QStringLiteral("3x3"), &ok);
        const QStringList rc = size.split(QLatin1Char('x'));
        if (!ok || rc.size() != 2)
            return;
        const int rows = std::clamp(rc[0].trimmed().toInt(), 1, 100), cols = std::clamp(rc[1].trimmed().toInt(), 1, 20);
        const QTextTableFormat tf = StandardTableFormat();
        ed->TextCursor().insertTable(rows, cols, tf);
    });

    QToolBar *refs = Tab(ribbon_, QStringLiteral("References"), tr("References"));
    dxRichEditControlInsertTableOfContents =
        Act(refs, QStringLiteral("dxRichEditControlInsertTableOfContents"), tr("Table of Contents"),
            [ed] { RichText::InsertTableOfContents(*ed->Document(), ed->TextCursor().position()); });
    dxRichEditControlUpdateTableOfContents =
        Act(refs, QStringLiteral("dxRichEditControlUpdateTableOfContents"), tr("Update Table"),
            [ed] { RichText::UpdateTableOfContents(*ed->Document(), ed->TextCursor().position()); });

    QToolBar *view = Tab(ribbon_, QStringLiteral("View"), tr("View"));
    for (int z : {50, 75, 100, 150})
        Act(view, QStringLiteral("actZoom%1").arg(z), QStringLiteral("%1%").arg(z), [ed, z] { ed->SetZoom(z / 100.0); });

    QToolBar *header = Tab(ribbon_, QStringLiteral("HeaderFooterDesign"), tr("Header && Footer Design"));
    QAction *showHeader = Act(header, QStringLiteral("actEditHeader"), tr("Edit Header"), [ed] {
        ed->SetHeaderVisible(!ed->HeaderVisible());
        if (ed->HeaderVisible())
            ed->HeaderEdit()->setFocus();
    });
    showHeader->setCheckable(true);
    connect(ed->HeaderEdit(), &QTextEdit::textChanged, showHeader, [ed, showHeader] { showHeader->setChecked(ed->HeaderVisible()); });

    QToolBar *table = Tab(ribbon_, QStringLiteral("TableLayout"), tr("Table Layout"));
    Act(table, QStringLiteral("actRowAbove"), tr("Insert Row Above"), [ed] {
        if (QTextTable *t = CurrentTable(ed))
            t->insertRows(t->cellAt(ed->TextCursor()).row(), 1);
    });
    Act(table, QStringLiteral("actRowBelow"), tr("Insert Row Below"), [ed] {
        if (QTextTable *t = CurrentTable(ed))
            t->insertRows(t->cellAt(ed->TextCursor()).row() + 1, 1);
    });
    Act(table, QStringLiteral("actColumnLeft"), tr("Insert Column Left"), [ed] {
        if (QTextTable *t = CurrentTable(ed))
            t->insertColumns(t->cellAt(ed->TextCursor()).column(), 1);
    });
    Act(table, QStringLiteral("actColumnRight"), tr("Insert Column Right"), [ed] {
        if (QTextTable *t = CurrentTable(ed))
            t->insertColumns(t->cellAt(ed->TextCursor()).column() + 1, 1);
    });
    Act(table, QStringLiteral("actDeleteRow"), tr("Delete Row"), [ed] {
        if (QTextTable *t = CurrentTable(ed))
            t->removeRows(t->cellAt(ed->TextCursor()).row(), 1);
    });
    Act(table, QStringLiteral("actDeleteColumn"), tr("Delete Column"), [ed] {
        if (QTextTable *t = CurrentTable(ed))
            t->removeColumns(t->cellAt(ed->TextCursor()).column(), 1);
    });
    ribbon_->setCurrentIndex(1); // Home

    layMain->setContentsMargins(0, 0, 0, 0);
    layMain->setSpacing(0);
    layMain->addWidget(ribbon_);
    layMain->addWidget(rtf1, 1);
}

void TfrmRTFOutput::showEvent(QShowEvent *e)
{
    EnsureContent();
    QWidget::showEvent(e);
}

TRichEditor *TfrmRTFOutput::Editor()
{
    EnsureContent();
    return rtf1;
}

void TfrmRTFOutput::FindAndReplaceFirst(const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos)
{
    EnsureContent();
    pos = RichText::ReplaceFirst(rtf1->Body(), sFindStr, sReplaceStr);
}

void TfrmRTFOutput::FindAndReplaceHeader(const QString &sFindStr, const QString &sReplaceStr)
{
    EnsureContent();
    RichText::ReplaceAll(rtf1->Document()->Header(), sFindStr, sReplaceStr);
}

bool TfrmRTFOutput::FindFirstAndSelect(const QString &sFindStr)
{
    EnsureContent();
    return rtf1->SelectFirst(sFindStr);
}

void TfrmRTFOutput::InsertRTFText(const TRichFragment &sText, int APos)
{
    EnsureContent();
    rtf1->PastePiece(APos, sText);
}

void TfrmRTFOutput::InsertTOC()
{
    EnsureContent();
    dxRichEditControlInsertTableOfContents->trigger();
}
