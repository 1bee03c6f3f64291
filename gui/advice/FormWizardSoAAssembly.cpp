// The assembled statement of advice and its PDF.
#include "FormWizardSoA.h"

#include "CalcServer.h"
#include "ClientFields.h"
#include "Errors.h"
#include "FormPDF.h"
#include "FormRTF.h"
#include "PdfExport.h"
#include "RichDocument.h"
#include "TemplateSet.h"
#include "UiWidgets.h"
#include "WindowHooks.h"
#include "UiDialogs.h"

#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Where each section goes in the outline, in the order they are placed.
struct TPlacement {
    int Section;
    const char *Placeholder;
};
constexpr TPlacement kPlacements[] = {
    {0, "<<TitlePage>>"}, {1, "<<Scope>>"}, {2, "<<Details>>"}, {3, "<<LifeExpectancyResults>>"},
    {4, "<<SusConsResults>>"}, {5, "<<SusConsActions>>"}, {6, "<<Risks>>"},
};

double mmToPoints(double mm) { return mm / 25.4 * 72.0; }

} // namespace

TPdfPageSetup TfrmWizardSoA::PdfPageSetup()
{
    TPdfPageSetup setup; // A4, half-inch margins, the header a quarter inch from the edge, our name as creator
    setup.TocEntryProperty = RichProperty::TocEntry;
    return setup;
}

bool TfrmWizardSoA::BuildSoA(TReports ReportType)
{
    EnsureContent();
    TRichEditor *editor = frmRTF_Final->Editor();
    // Never a report with a section that failed or was not worked out: the step
    // that failed has said so.
    if (!SectionsReady(ReportType)) {
        ClearFinalReport();
        return false;
    }
    const QString date = ReportDateText(QDate::currentDate(), DisplayLocale());
    const Templates::TPlan plan = Templates::Plan(ReportType, dmAPI->bolCouple);
    bool closed = false;
    TTemplateHooks hooks;
    hooks.CloseWizard = [this, &closed] {
        closed = true;
        closeWizard();
    };
    try {
        LoadEncryptedDocument(editor, plan.Outline, hooks);
        TRichDocument *doc = editor->Document();
        // The page the PDF prints on, so the editor, the contents' tab stops and the PDF agree.
        const TPdfPageSetup setup = PdfPageSetup();
        doc->PageWidth = mmToPoints(setup.PageWidthMm);
        doc->PageHeight = mmToPoints(setup.PageHeightMm);
        doc->MarginLeft = mmToPoints(setup.MarginLeftMm);
        doc->MarginRight = mmToPoints(setup.MarginRightMm);
        doc->MarginTop = mmToPoints(setup.MarginTopMm);
        doc->MarginBottom = mmToPoints(setup.MarginBottomMm);
        doc->HeaderDistance = mmToPoints(setup.HeaderMm);

        frmRTF_Final->FindAndReplaceHeader(QStringLiteral("<<ClientName>>"), dmAPI->ClientName);
        frmRTF_Final->FindAndReplaceHeader(QStringLiteral("<<SoADate>>"), date);

        // A section goes where its placeholder stood; without the placeholder it stays out.
        const auto InsertSectionAtPlaceholder = [&](int section, const QString &placeholder) {
            TDocRange pos;
            frmRTF_Final->FindAndReplaceFirst(placeholder, QString(), pos);
            if (pos.IsNull())
                return;
            TRichDocument *source = arFrmRTF.at(section)->Editor()->Document();
            // Pasting copies the section; it is not kept.
            frmRTF_Final->InsertRTFText(TRichFragment(TRichFragment(), source), pos.End);
        };
        for (const TPlacement &p : kPlacements)
            if (!plan.Sections[size_t(p.Section)].isEmpty())
                InsertSectionAtPlaceholder(p.Section, QString::fromLatin1(p.Placeholder));

        TDocRange toc;
        frmRTF_Final->FindAndReplaceFirst(QStringLiteral("<<TOC>>"), QString(), toc);
        if (!toc.IsNull()) {
            QTextCursor caret(doc->Body());
            caret.setPosition(toc.End);
            editor->SetTextCursor(caret);
            frmRTF_Final->InsertTOC();
        }

        // The adviser may edit the assembled report.
        editor->SetProtected(false);
        doc->Body()->clearUndoRedoStacks();
        QTextCursor start(doc->Body());
        editor->SetTextCursor(start);
    } catch (const std::exception &e) {
        if (!closed)
            AppUi().ShowMessage(ErrorText(e));
        ClearFinalReport();
        return false;
    }
    m_assembledKind = ReportType;
    m_assembled = true;
    return true;
}

void TfrmWizardSoA::CreatePDF()
{
    EnsureContent();
    if (m_preparedOK && !SectionsReady(m_assembled ? m_assembledKind : m_kind)) {
        AppUi().ShowMessage(QStringLiteral("The report cannot be saved: one of its sections could not be worked out. "
                                           "Please go back to that section's page and try again."));
        return;
    }
    if (!m_assembled) {
        AppUi().ShowMessage(QStringLiteral("There is no report to save yet: please go on to the final report first."));
        return;
    }
    TRichDocument *doc = frmRTF_Final->Editor()->Document();

    QFileDialog dlgSave1(this, QStringLiteral("Select where you wish to save the pdf file"));
    dlgSave1.setObjectName(QStringLiteral("dlgSave1"));
    dlgSave1.setAcceptMode(QFileDialog::AcceptSave);
    dlgSave1.setOption(QFileDialog::DontUseNativeDialog);
    dlgSave1.setNameFilter(QStringLiteral("pdf files (*.pdf)"));
    dlgSave1.setDefaultSuffix(QStringLiteral("pdf"));
    dlgSave1.setSizeGripEnabled(true);
    if (const QString reports = ReportsFolder(); !reports.isEmpty())
        dlgSave1.setDirectory(reports);
    // The client's name, made safe to use as a file name.
    dlgSave1.selectFile(ProposedPdfFileName(dmAPI->ClientName));

    QString written;
    if (const QString name = ExecFileDialog(dlgSave1); !name.isEmpty()) {
        // Written beside the old file and renamed over it at the end.
        // On the paper and margins the report's page layout gives each section.
        TPdfPageSetup setup = PdfPageSetup();
        // What a reader's title bar and document list show: the report and its client, the adviser.
        setup.Title = Templates::ReportTitle(m_assembledKind) + QStringLiteral(" - ") + dmAPI->ClientName;
        const TAdviserDetails adviser = AdviserDetails();
        setup.Author = adviser.Name.isEmpty() ? adviser.Company : adviser.Name;
        setup.Subject = QStringLiteral("Statement of advice: ") + Templates::ReportTitle2(m_assembledKind);
        const QString error = ExportDocumentPdf(name, *doc, setup);
        if (!error.isEmpty()) {
            AppUi().ShowMessage(error);
            return;
        }
        written = name;
    }
    // After a cancel the viewer opens empty: what it showed before may be another client's.
    frmPDF->ShowFile(written);
}
