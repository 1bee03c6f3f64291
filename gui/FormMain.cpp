/*
 * Hosts the application's pages in the main window. DockPage hides every page, reparents the
 * chosen one into pnlMain on its first docking and raises it. TDockLayout stacks all docked pages
 * over the whole panel and sizes the panel by the visible ones only. The current client and its
 * yearly consumption decide which basic menu buttons are enabled. CurrentClientChanged emits
 * ClientSwitched only when the client ID changes. EndSession resets the calculators first, then
 * the API's session and the grids, and then clears the typed passwords and tool texts.
 */
#include "FormMain.h"
#include "UiLazy.h"

#include "CalcServer.h"
#include "FormHelp.h"
#include "FormIO.h"
#include "FormModal.h"
#include "FormProfile.h"
#include "FormSelectClient.h"
#include "FormSetConsumption.h"
#include "FormSettings.h"
#include "FormWelcome.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "UiSkin.h"
#include "UiSplash.h"
#include "ProtocolText.h"

#include "FormAudit.h"
#include "FormCalcLifeExp.h"
#include "FormClientDetails.h"
#include "FormEfficacy.h"
#include "FormReport.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWizardSoA.h"
#include "FormWizard.h"
#include "FormWzdWhatIf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTableWidget>

// The one main window, used by the other forms.
TfrmMain *frmMain = nullptr;

namespace {
// The pages lie on top of each other; only the one shown asks for room, so
// that a page docked once and hidden since does not widen the window.
class TDockLayout : public QStackedLayout {
public:
    using QStackedLayout::QStackedLayout;
    QSize minimumSize() const override { return shownOnly(&QWidget::minimumSizeHint); }
    QSize sizeHint() const override { return shownOnly(&QWidget::sizeHint); }

private:
    QSize shownOnly(QSize (QWidget::*hint)() const) const
    {
        // Takes the largest width and the largest height over the visible pages. Each page counts
        // at least its own minimumSize. For example, visible pages wanting 300x200 and 400x100
        // give 400x200; hidden pages add nothing.
        QSize s(0, 0);
        for (int i = 0; i < count(); ++i)
            if (QWidget *w = widget(i); w && !w->isHidden())
                s = s.expandedTo((w->*hint)().expandedTo(w->minimumSize()));
        return s;
    }
};
} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    pnlNav->hide();
    pnlSimpleNav->hide();
    stat1->hide();
    btn1->hide();
    navgrpAdminTools->hide();
    nav1->Setup();

    // Every page covers the whole client panel; the one docked last is on top.
    m_dock = new TDockLayout(pnlMain);
    // StackAll keeps every docked page visible at once, so each page must hide itself and only the
    // raised one is seen.
    m_dock->setStackingMode(QStackedLayout::StackAll);
    m_dock->setContentsMargins(0, 0, 0, 0);
    // The simple menu is the first page of the stack, so it lies underneath the pages docked
    // later.
    m_dock->addWidget(pnlSimpleMenu);

    QFont title = lblTitle->font();
    // The title is shown bold at twice its designed point size.
    title.setPointSizeF(title.pointSizeF() * 2.0);
    title.setBold(true);
    lblTitle->setFont(title);

    splash1 = new TSplash;
    // ShowWhenSlow leaves it to the splash to appear; FormShow hides it.
    splash1->ShowWhenSlow();
    skin1 = new TSkinController(QStringLiteral("Office2007Silver"));

    OnSignal(btnHome, &QPushButton::clicked, this, &TfrmMain::btnHomeClick);
    OnSignal(btnAdvanced, &QPushButton::clicked, this, &TfrmMain::btnAdvancedClick);
    OnSignal(btnHelp, &QPushButton::clicked, this, &TfrmMain::btnHelpClick);
    OnSignal(btnChangePass, &QPushButton::clicked, this, &TfrmMain::navitmNavBarProfileClick);
    OnSignal(btnSettings, &QPushButton::clicked, this, &TfrmMain::navitmSettingsClick);
    OnSignal(lblClientName, &TLinkLabel::clicked, this, &TfrmMain::lblClientNameClick);
    OnSignal(lblConsumption, &TLinkLabel::clicked, this, &TfrmMain::lblConsumptionClick);
    OnSignal(btnBestEstimate, &QPushButton::clicked, this, &TfrmMain::btnBestEstimateClick);
    OnSignal(btnEfficacy, &QPushButton::clicked, this, &TfrmMain::btnEfficacyClick);
    OnSignal(btnSusCons, &QPushButton::clicked, this, &TfrmMain::btnSusConsClick);
    OnSignal(btnWhatIf, &QPushButton::clicked, this, &TfrmMain::btnWhatIfClick);
    OnSignal(btnReport, &QPushButton::clicked, this, &TfrmMain::btnReportClick);
    OnSignal(navitmAdmin, &QToolButton::clicked, this, &TfrmMain::navitmAdminClick);
    OnSignal(navitmNavSingleForecast, &QToolButton::clicked, this, &TfrmMain::navitmNavSingleForecastClick);
    OnSignal(navitmNavEfficacy, &QToolButton::clicked, this, &TfrmMain::navitmNavEfficacyClick);
    OnSignal(navitmNavSusCons, &QToolButton::clicked, this, &TfrmMain::navitmNavSusConsClick);
    OnSignal(navitmSoA, &QToolButton::clicked, this, &TfrmMain::navitmSoAClick);
    OnSignal(navitmNavLogIn, &QToolButton::clicked, this, &TfrmMain::navitmNavLogInClick);
    OnSignal(navitmNavHelp, &QToolButton::clicked, this, &TfrmMain::navitmNavHelpClick);
    OnSignal(navitmNavBarProfile, &QToolButton::clicked, this, &TfrmMain::navitmNavBarProfileClick);
    OnSignal(navitmSettings, &QToolButton::clicked, this, &TfrmMain::navitmSettingsClick);
    OnSignal(navitmNavClientDetails, &QToolButton::clicked, this, &TfrmMain::navitmNavClientDetailsClick);
    OnSignal(btnClient, &QPushButton::clicked, this, &TfrmMain::navitmNavClientDetailsClick);
    OnSignal(navitmNavLifeExpectancy, &QToolButton::clicked, this, &TfrmMain::navitmNavLifeExpectancyClick);
    OnSignal(btn1, &QPushButton::clicked, this, &TfrmMain::btn1Click);
    OnSignal(dxNavnavBasic, &QToolButton::clicked, this, &TfrmMain::dxNavnavBasicClick);
    OnSignal(img1, &TLogo::doubleClicked, this, &TfrmMain::img1DblClick);
}

TfrmMain::~TfrmMain()
{
    delete splash1;
    delete skin1;
}

QLabel *TfrmMain::Panel(int index) const
{
    // The panels are made lazily, even from this const getter. An index outside 0 to 7 returns
    // nullptr.
    const_cast<TfrmMain *>(this)->ensurePanels();
    return m_panels.value(index);
}

// The status bar shows only after a log-in: its panels are made when first needed.
void TfrmMain::ensurePanels()
{
    if (!m_panels.isEmpty())
        return;
    // Panels with even indices are bold caption labels. Panels with odd indices (1, 3, 5, 7) hold
    // the values and show as sunken panels at least 160 pixels wide.
    const QStringList captions = {QStringLiteral("User"), QString(), QStringLiteral("Role"), QString(),
                                  QStringLiteral("Company"), QString(), QStringLiteral("Client"), QString()};
    for (int i = 0; i < captions.size(); ++i) {
        auto *panel = new QLabel(captions[i], stat1);
        panel->setTextFormat(Qt::PlainText); // names, roles and companies come from the server
        panel->setObjectName(QStringLiteral("stat1Panel%1").arg(i));
        panel->setFrameShape(i % 2 ? QFrame::Panel : QFrame::NoFrame);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(i % 2 ? 160 : 0);
        if (i % 2 == 0) {
            QFont f = panel->font();
            f.setBold(true);
            panel->setFont(f);
        }
        stat1->addWidget(panel);
        m_panels << panel;
    }
}

void TfrmMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // m_shown makes FormShow run once, on the first showing caused by the program rather than by
    // the window system.
    if (!e->spontaneous() && !m_shown) {
        m_shown = true;
        Guarded([this] { FormShow(); });
    }
}

void TfrmMain::FormShow()
{
    if (splash1)
        splash1->hide();
    // The session starts on the welcome page.
    navitmNavLogInClick();
    frmSettings->LoadSettings();
    EnableBasicMenuButtons();
}

void TfrmMain::HideAllForms()
{
    // Pages not yet created are null and are skipped. The final report page is looked up only when
    // the SoA wizard exists.
    const QList<QWidget *> pages = {frmWelcome, frmIO, frmProfile, frmReport, frmCalcLifeExp, frmClients,
                                    frmSingleForecast, frmEfficacy, frmSusCons, frmSettings, frmWzdWhatIf, frmHelp,
                                    frmWizardSoA ? frmWizardSoA->frmRTF_Final : nullptr,
                                    // not one of the pages, but docked by btn1: it must not stay behind another
                                    frmAudit};
    for (QWidget *page : pages)
        if (page)
            page->hide();
}

void TfrmMain::DockPage(QWidget *page)
{
    HideAllForms();
    WithContent(page);
    // A page is reparented and added to the stack only on its first docking; later dockings only
    // show and raise it.
    if (page->parentWidget() != pnlMain) {
        page->setParent(pnlMain);
        // Since all the stacked pages overlap, a page must paint its own background to cover the
        // pages beneath it.
        page->setAutoFillBackground(true);
        m_dock->addWidget(page);
    }
    page->show();
    page->raise();
}

void TfrmMain::EnableBasicMenuButtons()
{
    for (QPushButton *b : {btnBestEstimate, btnEfficacy, btnSusCons, btnWhatIf, btnReport})
        b->setEnabled(false);
    // All five buttons stay off while there is no current client.
    if (!dmAPI || dmAPI->ClientIndx < 0)
        return;
    btnSusCons->setEnabled(true);
    btnWhatIf->setEnabled(true);
    // These three need the consumption strictly above the threshold. The consumption label shows
    // the amount already at the threshold itself.
    if (ConsumptionPA > kConsumptionThreshold) {
        btnBestEstimate->setEnabled(true);
        btnEfficacy->setEnabled(true);
        btnReport->setEnabled(true);
    }
}

void TfrmMain::SetConsumptionLabel()
{
    if (ConsumptionPA >= kConsumptionThreshold)
        lblConsumption->setText(QStringLiteral("Test impact of client spending: ") + CurrencyText(ConsumptionPA, 0)
                                + QStringLiteral(" p.a."));
    else
        lblConsumption->setText(QStringLiteral("Set your client's consumption level in retirement"));
}

void TfrmMain::CurrentClientChanged()
{
    // A client counts as current only with a valid index and a non-empty ID; otherwise the
    // consumption drops to 0.
    const bool current = dmAPI && dmAPI->ClientIndx >= 0 && !dmAPI->ClientID.isEmpty();
    lblClientName->setText(current ? dmAPI->ClientName : QStringLiteral("Click here to select client"));
    ConsumptionPA = current ? dmAPI->SavedSCUP.DesiredConsumption : 0;
    SetConsumptionLabel();
    EnableBasicMenuButtons();
    const QString id = current ? dmAPI->ClientID : QString();
    // ClientSwitched is emitted only when the ID changes, so refreshing the same client leaves the
    // result windows as they are.
    if (id != m_shownClientID) {
        m_shownClientID = id;
        Q_EMIT ClientSwitched();
    }
}

void TfrmMain::EndSession()
{
    // The calculators' inputs go back first: what their handlers write on the
    // way goes with the server client's state below.
    if (frmCalcLifeExp)
        frmCalcLifeExp->ForgetSession();
    if (frmAudit)
        frmAudit->ForgetSession();
    if (frmSelectClient)
        frmSelectClient->ForgetSession();
    if (frmWizard)
        frmWizard->ForgetSession();
    if (frmSetConsumption)
        frmSetConsumption->ForgetSession();
    if (frmSingleForecast)
        frmSingleForecast->ForgetSession();
    if (frmSusCons)
        frmSusCons->ForgetSession();
    if (frmWzdWhatIf)
        frmWzdWhatIf->ForgetSession();
    if (frmWizardSoA)
        frmWizardSoA->ForgetSession();
    // The API's session ends only after every calculator has been reset.
    dmAPI->EndSession();
    RefreshClientGrids();
    for (QTableWidget *grid : ClientGrids())
        grid->clearSelection();
    // Every result window clears as for another client, also when none was current.
    m_shownClientID.clear();
    Q_EMIT ClientSwitched();
    if (frmClients)
        frmClients->ForgetClient();
    if (frmProfile)
        frmProfile->ForgetTypedPasswords();
    if (frmIO)
        frmIO->ForgetTypedTexts();
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    // Closing the window ends the program, also while the busy notice (or any
    // other window) is left up after a failure.
    QMainWindow::closeEvent(e);
    // If something rejected the close, the program keeps running.
    if (!e->isAccepted())
        return;
    if (frmModal)
        frmModal->hide();
    // The modal notice is hidden first, then the whole application ends.
    TerminateApplication();
}

void TfrmMain::navitmNavLogInClick() { DockPage(frmWelcome); }

void TfrmMain::btnHomeClick()
{
    HideAllForms();
    // The home view is the simple menu raised above the stack, with the buttons re-checked for the
    // current client.
    pnlSimpleMenu->show();
    pnlSimpleMenu->raise();
    EnableBasicMenuButtons();
}

void TfrmMain::btnAdvancedClick()
{
    HideAllForms();
    pnlSimpleMenu->hide();
    pnlNav->show();
    pnlSimpleNav->hide();
    navitmNavClientDetailsClick(); // a page to start from, not an empty panel
}

void TfrmMain::btnHelpClick() { DockPage(frmHelp); }

void TfrmMain::navitmNavHelpClick() { DockPage(frmHelp); }

void TfrmMain::navitmNavBarProfileClick() { DockPage(frmProfile); }

void TfrmMain::navitmSettingsClick() { DockPage(frmSettings); }

void TfrmMain::navitmNavClientDetailsClick() { DockPage(frmClients); }

void TfrmMain::navitmNavLifeExpectancyClick() { DockPage(frmCalcLifeExp); }

void TfrmMain::btn1Click() { DockPage(frmAudit); }

void TfrmMain::dxNavnavBasicClick()
{
    pnlSimpleNav->show();
    pnlNav->hide();
    // Clicking btnHome runs btnHomeClick through its signal connection.
    btnHome->click();
}

void TfrmMain::lblClientNameClick()
{
    frmSelectClient->CallingForm = QStringLiteral("frmMain");
    frmSelectClient->exec();
}

void TfrmMain::lblConsumptionClick()
{
    // The consumption dialog is prefilled only when a consumption above the threshold is set.
    if (ConsumptionPA > kConsumptionThreshold)
        frmSetConsumption->Prefill(ConsumptionPA);
    // The dialog opens offset 200 by 100 pixels from the main window's top-left corner.
    frmSetConsumption->move(frameGeometry().topLeft() + QPoint(200, 100));
    frmSetConsumption->exec();
}

void TfrmMain::img1DblClick()
{
    // Double-clicking the logo opens the tools only for the TEST and ADMIN roles.
    if (UserProfile.role_name == QLatin1String("TEST") || UserProfile.role_name == QLatin1String("ADMIN"))
        DockPage(frmIO);
}

void TfrmMain::FillProjectionParams(TProjectionParams &PP)
{
    // The simulation details are reset to the defaults each time, so only the consumption carries
    // over from this window.
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    dmAPI->SimDetails.AnnualConsumption = ConsumptionPA;
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->SavedClientInfo, dmAPI->SimDetails, PP);
    // The details memos describe what is posted.
    frmWizard->UpdateConfirmationPage(PP);
    frmWizard->SendClientInfoToResultForm();
}

namespace {
void hideAdvanced(QWidget *view)
{
    // Hides the view's pnlAdvanced child if it has one, leaving the basic layout for the menu's
    // runs.
    if (auto *p = WithContent(view)->findChild<QWidget *>(QStringLiteral("pnlAdvanced")))
        p->hide();
}
} // namespace

void TfrmMain::btnBestEstimateClick()
{
    TProjectionParams PP;
    FillProjectionParams(PP);
    hideAdvanced(frmSingleForecast);
    frmWizard->RunWizardSingleForecast(PP);
}

void TfrmMain::btnEfficacyClick()
{
    TProjectionParams PP;
    FillProjectionParams(PP);
    hideAdvanced(frmEfficacy);
    frmWizard->RunWizardEfficacy(PP);
}

void TfrmMain::btnSusConsClick()
{
    TProjectionParams PP;
    FillProjectionParams(PP);
    hideAdvanced(frmSusCons);
    // The run draws the view it docks; a failed run leaves nothing to draw.
    frmWizard->RunWizardSusCons(PP);
}

namespace {

// The hourglass and the report button held off while a what-if or report
// step runs; whatever happens, the cursor comes back and the report can be
// asked for again.
struct TReportBusy {
    QPushButton *report;
    // Sets the wait cursor and disables the report button on construction. The destructor undoes
    // both on every exit, including the early returns and any exception.
    explicit TReportBusy(QPushButton *button) : report(button)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        report->setEnabled(false);
        report->repaint();
    }
    ~TReportBusy()
    {
        QApplication::restoreOverrideCursor();
        report->setEnabled(true);
    }
    TReportBusy(const TReportBusy &) = delete;
    TReportBusy &operator=(const TReportBusy &) = delete;
};

} // namespace

void TfrmMain::btnWhatIfClick()
{
    const TReportBusy busy(btnReport);
    // Without a current client nothing is loaded and nothing is docked.
    if (!dmAPI || dmAPI->CurrentClientID().isEmpty())
        return;
    TfrmWzdWhatIf *w = frmWzdWhatIf;
    w->ClearResults();
    w->LoadSavedClientValues(true);
    w->ResetAllControls();
    w->LoadUpdatedParametersFromSCUP(true);
    w->UpdateTiles();
    HideAllForms();
    // From the menu the what-if wizard starts on its actions page, with the tiles and the client
    // page hidden. navitmAdminClick sets up the opposite view.
    w->SetTileVisibility(false);
    w->wiz1->SetPageVisible(w->pgClient, false);
    w->wiz1->SetActivePage(w->pgActions);
    w->EnableWizardButtons(true);
    DockPage(w);
}

void TfrmMain::btnReportClick()
{
    const TReportBusy busy(btnReport);
    // Only for a client that loaded.
    if (!dmAPI || dmAPI->CurrentClientID().isEmpty() || dmAPI->ClientIndx < 0)
        return;
    TfrmRTFOutput *report = frmWizardSoA->frmRTF_Final;
    // Empty while it is built: never the report shown before.
    frmWizardSoA->ClearFinalReport();
    // The emptied report is docked and repainted before the build starts, so it shows right away
    // instead of the page underneath.
    DockPage(report);
    report->repaint();
    // The what-if form is loaded with the saved values and the SCUP parameters before the report
    // is built from them.
    frmWzdWhatIf->LoadSavedClientValues(false);
    frmWzdWhatIf->LoadUpdatedParametersFromSCUP(true);
    frmWizardSoA->BuildWhatIfReport();
}

void TfrmMain::navitmAdminClick()
{
    HideAllForms();
    TfrmWzdWhatIf *w = frmWzdWhatIf;
    // The admin view shows the tiles and the client page, with the wizard buttons disabled.
    w->SetTileVisibility(true);
    w->wiz1->SetPageVisible(w->pgClient, true);
    w->wiz1->SetActivePage(w->pgClient);
    w->EnableWizardButtons(false);
    DockPage(w);
}

void TfrmMain::navitmNavSingleForecastClick()
{
    // CalcType must be set before exec, because the modal wizard runs whichever calculation is
    // set.
    frmWizard->CalcType = ctSingleForecast;
    frmWizard->exec();
}

void TfrmMain::navitmNavEfficacyClick()
{
    frmWizard->CalcType = ctEfficacy;
    frmWizard->exec();
}

void TfrmMain::navitmNavSusConsClick()
{
    frmWizard->CalcType = ctSusCons;
    frmWizard->exec();
}

void TfrmMain::navitmSoAClick() { frmWizardSoA->exec(); }
