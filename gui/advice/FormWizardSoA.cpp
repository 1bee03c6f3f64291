#include "FormWizardSoA.h"

#include "CalcServer.h"
#include "ClientRecords.h"
#include "Errors.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormRTF.h"
#include "FormRTFOutput.h"
#include "FormSettings.h"
#include "RichDocument.h"
#include "RichEditorTools.h"
#include "RichTextOps.h"
#include "SpellChecker.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "UiWidgets.h"
#include "WindowHooks.h"

#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

TfrmWizardSoA *frmWizardSoA = nullptr;

namespace {

void fillPanel(QWidget *panel, QWidget *content)
{
    content->setParent(panel);
    panel->layout()->addWidget(content);
    content->show();
}

// Another window's widgets, built first where that window builds them lazily.
template <typename T>
void ensureBuilt(T *w)
{
    if constexpr (std::is_base_of_v<TLazyContent, T>)
        w->EnsureContent();
}

} // namespace

TfrmWizardSoA::TfrmWizardSoA(QWidget *parent) : TWizardDialog(parent), Ui::TfrmWizardSoA()
{
    setObjectName(QStringLiteral("TfrmWizardSoA"));
    // The main window hides and docks the final editor before the wizard is first
    // opened; the editor builds its own widgets when first shown.
    frmRTF_Final = new TfrmRTFOutput;
    frmRTF_Final->setObjectName(QStringLiteral("frmRTF_Final"));
    // Docked in the main window, it may go with that window.
    connect(frmRTF_Final, &QObject::destroyed, this, [this] { frmRTF_Final = nullptr; });
    // Its "File" tab saves the report as "Create PDF" does, also where the main window shows it.
    frmRTF_Final->OnSavePdf = [this] { CreatePDF(); };
    // The report under way is the previous client's once another one is current.
    if (frmMain)
        OnSignal(frmMain, &TfrmMain::ClientSwitched, this, &TfrmWizardSoA::ForgetReport);
}

TfrmWizardSoA::~TfrmWizardSoA()
{
    if (ContentBuilt())
        UnregisterClientGrid(strgrdClients);
    // Wherever it is docked, the final editor is the wizard's.
    if (frmRTF_Final) {
        disconnect(frmRTF_Final, nullptr, this, nullptr);
        delete frmRTF_Final;
    }
}

void TfrmWizardSoA::setVisible(bool visible)
{
    if (visible)
        EnsureContent();
    TWizardDialog::setVisible(visible);
}

void TfrmWizardSoA::BuildContent()
{
    setupUi(this);
    wzdSoA->Setup();
    wzdSoA->Button(TWizardButton::Cancel)->hide();
    wzdSoA->Button(TWizardButton::Help)->hide();
    QPushButton *finish = wzdSoA->Button(TWizardButton::Finish);
    finish->setText(QStringLiteral("Create &PDF"));
    finish->setFixedWidth(120);
    for (QTabWidget *pgc : {pgcLifeExpectancy, pgcSusCons})
        pgc->tabBar()->hide();

    SetupClientGrid(strgrdClients);
    FilterClientGrid(strgrdClients, QString()); // the list loaded before the wizard was first opened
    OnSignal(txtSearch, &QLineEdit::textChanged, this, &TfrmWizardSoA::txtSearchChange);
    connect(strgrdClients, &QTableWidget::cellClicked, this,
            [this](int row, int) { Guarded([&] { strgrdClientsClickCell(row + 1); }); });
    connect(strgrdClients->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int) { Guarded([&] { strgrdClientsClickCell(0); }); });

    const QList<QWidget *> pages = wzdSoA->Pages();
    wzdSoA->PageChanging = [this, pages](QWidget *from, QWidget *to) {
        bool ok = false;
        const TWizardButton kind = pages.indexOf(to) > pages.indexOf(from) ? TWizardButton::Next : TWizardButton::Back;
        Guarded([&] { ok = wzdSoAButtonClick(kind); });
        return ok;
    };
    connect(wzdSoA, &TWizardControl::PageChanged, this, [this](QWidget *page) { Guarded([&] { wzdSoAPageChanged(page); }); });
    connect(wzdSoA, &TWizardControl::ButtonClicked, this, [this](TWizardButton kind, int) {
        if (kind == TWizardButton::Finish)
            Guarded([&] { wzdSoAButtonClick(kind); });
    });

    dxSpellChecker1 = SharedSpellChecker(); // the editors' one: the dictionaries load once

    for (QWidget *panel : {pnlTitle, pnlScope, pnlDetails, pnlLifeExpectancy, pnlSusCons, pnlWhatIf, pnlRisks}) {
        auto *section = new TfrmRTF(panel);
        section->setObjectName(QStringLiteral("frmRTF%1").arg(arFrmRTF.size()));
        fillPanel(panel, section);
        section->Editor()->SetZoom(0.75);
        arFrmRTF << section;
    }

    // The main window may be showing it; the wizard takes it back when shown.
    if (!frmRTF_Final->parentWidget())
        fillPanel(pnlFinalSoA, frmRTF_Final);
    wzdSoA->SetActivePage(pgClient);
    EnableWizardButtons(false);
    m_fresh.Remember({txtSearch, rdgrpReportType});
}

bool TfrmWizardSoA::CanOpen()
{
    EnsureContent();
    // The main window may have taken the final editor to show a report.
    dockFinalEditor();
    // Checked before the modal loop starts: a wizard closed while it opens would leave one running.
    if (arClientSummaries.isEmpty()) {
        AppUi().ShowMessage(QStringLiteral("Please load clients in the database before running this calculation"));
        return false;
    }
    return true;
}

void TfrmWizardSoA::showEvent(QShowEvent *e)
{
    TWizardDialog::showEvent(e);
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmWizardSoA::FormShow()
{
    EnsureContent();
    if (frmMain)
        move(frmMain->pos() + QPoint(250, 100));
    dockFinalEditor();
    // The active page stays: the wizard reopens where it was closed.
    update();
}

void TfrmWizardSoA::dockFinalEditor()
{
    if (frmRTF_Final->parentWidget() != pnlFinalSoA)
        fillPanel(pnlFinalSoA, frmRTF_Final);
    frmRTF_Final->show();
}

void TfrmWizardSoA::EnableWizardButtons(bool bolEnabled)
{
    EnsureContent();
    for (TWizardButton b : {TWizardButton::Back, TWizardButton::Finish, TWizardButton::Next})
        wzdSoA->SetButtonEnabled(b, bolEnabled);
}

TReports TfrmWizardSoA::reportKind() const { return TReports(std::max(0, RadioGroupIndex(rdgrpReportType))); }

void TfrmWizardSoA::closeWizard()
{
    m_closed = true;
    reject();
}

void TfrmWizardSoA::txtSearchChange()
{
    EnsureContent();
    FilterClientGrid(strgrdClients, txtSearch->text());
}

void TfrmWizardSoA::strgrdClientsClickCell(int ARow)
{
    EnsureContent();
    if (ARow <= 0) {
        // The header: on with the client already current; nothing without one.
        if (dmAPI->CurrentClientID().isEmpty() || dmAPI->ClientIndx < 0)
            return;
    } else if (!GetClientDataFromDB(ARow)) {
        return;
    }
    EnableWizardButtons(true);
    if (wzdSoA->ActivePage() == pgClient)
        wzdSoA->Button(TWizardButton::Next)->click();
}

bool TfrmWizardSoA::GetClientDataFromDB(int ARow)
{
    EnsureContent();
    if (ARow <= 0)
        return false;
    // The row's own client, by ID: two clients of the same name stay two.
    const QString id = RowClientID(strgrdClients, ARow);
    if (id.isEmpty()) {
        AppUi().ShowMessage(QStringLiteral("Unable to load client details, please log in again and retry"));
        return false;
    }
    dmAPI->ClientID = id;
    return dmAPI->LoadClientInfo(id);
}

TAdviserDetails TfrmWizardSoA::AdviserDetails()
{
    TAdviserDetails a;
    if (!frmSettings)
        return a;
    ensureBuilt(frmSettings);
    a.Name = frmSettings->txtAdviserName->text();
    a.Qual = frmSettings->txtAdviserQual->text();
    a.Company = frmSettings->txtAdviserCompany->text();
    a.Address1 = frmSettings->txtAdviserAddress1->text();
    a.Address2 = frmSettings->txtAdviserAddress2->text();
    a.ContactNumber = frmSettings->txtAdviserPhone->text();
    return a;
}

TClientFieldSource TfrmWizardSoA::ClientFieldSource()
{
    const int k = dmAPI->ClientIndx;
    if (dmAPI->CurrentClientID().isEmpty() || k < 0 || k >= arClientSummaries.size())
        throw ERangeError(QStringLiteral("No client is selected."));
    TClientFieldSource s;
    s.Client = arClientSummaries.at(k).Details;
    s.Couple = dmAPI->bolCouple;
    s.x = dmAPI->x;
    s.y = dmAPI->y;
    s.DesiredConsumption = dmAPI->SCUP.DesiredConsumption;
    s.Adviser = AdviserDetails();
    s.Now = QDateTime::currentDateTime();
    return s;
}

bool TfrmWizardSoA::wzdSoAButtonClick(TWizardButton AKind)
{
    EnsureContent();
    bolUpdateRTFControl = AKind == TWizardButton::Next;
    if (AKind == TWizardButton::Finish) {
        CreatePDF();
        return true;
    }
    if (AKind != TWizardButton::Next || wzdSoA->ActivePage() != pgReportType)
        return true;

    // Up to three tries; a failed preparation keeps the wizard on this page.
    static const char *const kRetry[] = {"Error building report, re-attempting....", "Error building report, attemp #2....",
                                         "We're sorry - we were unable to proceed. Please log in again, and try again"};
    if (frmModal)
        frmModal->ShowNotice();
    bool prepared = false;
    for (const char *retry : kRetry) {
        prepared = PrepareTemplates(reportKind());
        if (prepared || m_closed)
            break;
        AppUi().ShowMessage(QString::fromLatin1(retry));
    }
    if (frmModal)
        frmModal->hide();
    return prepared;
}

void TfrmWizardSoA::wzdSoAPageChanged(QWidget *page)
{
    EnsureContent();
    if (!bolUpdateRTFControl)
        return;
    if (page == pgLifeExpectancy)
        FillLifeExpectancy();
    else if (page == pgSusCons)
        FillSusCons();
    else if (page == pgWhatIf)
        FillWhatIf();
    else if (page == pgFinalSoA)
        BuildSoA(reportKind());
}

// A section entered again starts from its prepared copy, so its placeholders
// are there to fill; a failed step puts that copy back, so nothing half
// written stays in it.
bool TfrmWizardSoA::FillLifeExpectancy()
{
    restoreSection(3, m_prepared[3]);
    m_filled[3] = CalcAndChartLifeExpectancy() && UpdateLifeExpectancyInReport();
    if (!m_filled[3])
        restoreSection(3, m_prepared[3]);
    return m_filled[3];
}

bool TfrmWizardSoA::FillSusCons()
{
    restoreSection(4, m_prepared[4]);
    restoreSection(5, m_prepared[5]);
    m_whatIfAfterSusCons.reset();
    m_filled[5] = false;
    m_filled[4] = CalcAndChartSusCons() && UpdateSusConsInReport();
    if (!m_filled[4]) {
        restoreSection(4, m_prepared[4]);
        restoreSection(5, m_prepared[5]);
        return false;
    }
    keepSection(5, m_whatIfAfterSusCons);
    return true;
}

bool TfrmWizardSoA::FillWhatIf()
{
    // Its figures start from the consumption section's: without them there is nothing to run.
    m_filled[5] = false;
    if (!m_whatIfAfterSusCons)
        return false;
    restoreSection(5, m_whatIfAfterSusCons);
    m_filled[5] = RunWhatIfAnalysis();
    if (!m_filled[5])
        restoreSection(5, m_whatIfAfterSusCons);
    return m_filled[5];
}

bool TfrmWizardSoA::SectionsReady(TReports kind) const
{
    if (!m_preparedOK || kind != m_kind)
        return false;
    const Templates::TPlan plan = Templates::Plan(kind, dmAPI->bolCouple);
    for (int i : {3, 4, 5})
        if (!plan.Sections[size_t(i)].isEmpty() && !m_filled[size_t(i)])
            return false;
    return true;
}

void TfrmWizardSoA::ClearFinalReport()
{
    m_assembled = false;
    if (frmRTF_Final && frmRTF_Final->ContentBuilt())
        frmRTF_Final->Editor()->NewDocument();
}

void TfrmWizardSoA::ForgetReport()
{
    m_preparedOK = false;
    m_filled.fill(false);
    ClearFinalReport();
}

void TfrmWizardSoA::ForgetSession()
{
    ForgetReport();
    if (!ContentBuilt())
        return;
    for (auto &copy : m_prepared)
        copy.reset();
    m_whatIfAfterSusCons.reset();
    for (TfrmRTF *section : arFrmRTF)
        section->Editor()->NewDocument();
    clearLifeExpectancy();
    clearSusCons();
    m_fresh.Restore();
    wzdSoA->SetActivePage(pgClient);
    EnableWizardButtons(false);
}

void TfrmWizardSoA::keepSection(int section, std::unique_ptr<TRichDocument> &copy)
{
    copy = std::make_unique<TRichDocument>();
    copy->Assign(*arFrmRTF.at(section)->Editor()->Document());
}

void TfrmWizardSoA::restoreSection(int section, const std::unique_ptr<TRichDocument> &copy)
{
    if (!copy)
        return;
    TfrmRTF *editor = arFrmRTF.at(section);
    editor->Editor()->SetDocument(*copy);
    dxSpellChecker1->Attach(editor->Editor()->TextEdit());
}

bool TfrmWizardSoA::PrepareTemplates(TReports kind)
{
    EnsureContent();
    m_closed = false;
    for (auto &copy : m_prepared)
        copy.reset();
    m_whatIfAfterSusCons.reset();
    // A new report begins: the final editor holds none until it is assembled.
    ForgetReport();
    m_kind = kind;

    bool emptied = true;
    for (TfrmRTF *section : arFrmRTF) {
        try {
            section->Editor()->NewDocument();
            Templates::JustifyStyles(*section->Editor()->Document());
        } catch (const std::exception &e) {
            AppUi().ShowMessage(QStringLiteral("Error building template ") + ErrorText(e));
            emptied = false;
        }
    }
    if (!emptied)
        return false;

    TTemplateHooks hooks;
    hooks.CloseWizard = [this] { closeWizard(); };
    const Templates::TPlan plan = Templates::Plan(kind, dmAPI->bolCouple);
    try {
        for (int i : {0, 3, 1, 2, 4, 5, 6})
            if (!plan.Sections[size_t(i)].isEmpty())
                LoadEncryptedDocument(arFrmRTF.at(i)->Editor(), plan.Sections[size_t(i)], hooks);
    } catch (const std::exception &e) {
        if (!m_closed)
            AppUi().ShowMessage(QStringLiteral("Error loading encrypted templates ") + ErrorText(e));
        return false;
    }
    wzdSoA->SetPageVisible(pgWhatIf, kind == rWhatIf);
    wzdSoA->SetPageVisible(pgSusCons, kind != rLifeExp);
    if (kind == rWhatIf && dmAPI->SCUP.DesiredConsumption == 0) {
        AppUi().ShowMessage(QStringLiteral("In order to generate this report we need to know how much your client wishes "
                                           "to spend each year.\nPlease specify this amount before running this wizard."));
        closeWizard();
        return false;
    }

    try {
        arFrmRTF.at(0)->FindAndReplaceAll(QStringLiteral("<<ReportTitle>>"), Templates::ReportTitle(kind));
        arFrmRTF.at(0)->FindAndReplaceAll(QStringLiteral("<<ReportTitle2>>"), Templates::ReportTitle2(kind));
    } catch (const std::exception &e) {
        AppUi().ShowMessage(QStringLiteral("Error building template ") + ErrorText(e));
        return false;
    }
    try {
        for (TfrmRTF *section : arFrmRTF)
            FillClientDetailsFields(section);
    } catch (const std::exception &e) {
        AppUi().ShowMessage(QStringLiteral("Error updating fields ") + ErrorText(e));
        return false;
    }
    for (int i : {3, 4, 5})
        keepSection(i, m_prepared[size_t(i)]);
    m_preparedOK = true;
    return true;
}

void TfrmWizardSoA::FillClientDetailsFields(TfrmRTF *section)
{
    EnsureContent();
    const TClientFieldSource source = ClientFieldSource();
    const TFieldValues fields = ClientDetailsFields(source, DisplayLocale());
    // One edit for all the fields, so the editor lays the section out once. A
    // field filled with nothing (a single client's partner, adviser details
    // left out) takes along its separator, the line that only leads into it,
    // and a table line of nothing but such fields. The editor shows the
    // section's page header too: no field is left there either.
    RichText::FillFields(section->Editor()->Body(), fields);
    RichText::FillFields(section->Editor()->Document()->Header(), fields);
    // The filled section is checked as the adviser reviews it.
    dxSpellChecker1->Attach(section->Editor()->TextEdit());
}

bool TfrmWizardSoA::BuildWhatIfReport()
{
    EnsureContent();
    // Stops at the first step that fails (it has said why); the final editor
    // then stays empty, never with the previous report.
    return PrepareTemplates(rWhatIf) && FillLifeExpectancy() && FillSusCons() && FillWhatIf() && BuildSoA(rWhatIf);
}

void TfrmWizardSoA::RunBestEstimateForecast(float Consumption)
{
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->ClientInfo, dmAPI->SimDetails, PP);
    PP.AnnualConsumption = Consumption;
    dmAPI->RunSingleForecast(PP, BestEstimate);
}
