/*
 * The free report editor docked into the main window, built on first show. It starts with a new
 * document and a ribbon of the editor's tabs. Its "Save As" suggests the reports folder.
 */
#include "FormReport.h"

#include "PdfExport.h"
#include "RichEditor.h"
#include "RichEditorRibbon.h"
#include "RichEditorTools.h"

TfrmReport *frmReport = nullptr;

TfrmReport::TfrmReport(QWidget *parent) : QWidget(parent), Ui::TfrmReport()
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void TfrmReport::BuildContent()
{
    setupUi(this);
    RICH1 = new TRichEditor(this);
    RICH1->setObjectName(QStringLiteral("RICH1"));
    // The editor starts with an empty document before the ribbon is attached to it.
    RICH1->NewDocument();
    TEditorHooks hooks;
    // The adviser's own documents are kept with the reports, where "Save As" puts a new one.
    hooks.DocumentsFolder = [] { return ReportsFolder(); };
    using T = TEditorTab;
    Ribbon = BuildEditorRibbon(this, RICH1,
                               {T::File, T::Home, T::Insert, T::PageLayout, T::References, T::View, T::TableLayout,
                                T::TableDesign, T::Format},
                               hooks);
    layMain->setContentsMargins(0, 0, 0, 0);
    layMain->setSpacing(0);
    layMain->addWidget(Ribbon);
    layMain->addWidget(RICH1, 1);
}

void TfrmReport::showEvent(QShowEvent *event)
{
    // The content is built before the base show, so the widget first appears with its ribbon and
    // editor in place.
    EnsureContentOnShow(this);
    QWidget::showEvent(event);
}
