#pragma once
// The what-if wizard: pick a client, choose up to nine actions on the tiles
// and their editor panels, run the attribution and read what each action
// does to the client's sustainable consumption.
#include "FrameTile.h"
#include "UiFreshInputs.h"
#include "UiLazy.h"
#include "UiWizard.h"
#include "WhatIf.h"
#include "ui_FormWzdWhatIf.h"

#include <QHash>
#include <QWidget>

#include <array>
#include <cmath>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class TNumberEdit;
class TResultChart;
class TSuccessGauge;
class TWaterfallChart;
class TWhatIfProgressChart;

class TfrmWzdWhatIf : public QWidget, public TLazyContent, public Ui::TfrmWzdWhatIf, public TWhatIfAnalysis {
    Q_OBJECT
public:
    explicit TfrmWzdWhatIf(QWidget *parent = nullptr);

    // Tiles, in strip order.
    TfrmTile *frmTileNRA = nullptr, *frmTileSave = nullptr, *frmTileAgePension = nullptr,
             *frmTileWorkAfter = nullptr, *frmTileInvestStrategy = nullptr, *frmTileSuper = nullptr,
             *frmTileHome = nullptr, *frmTileDisc = nullptr, *frmTileBequest = nullptr;
    std::array<TfrmTile *, 9> Tiles() const;

    // Client page.
    QLineEdit *txtSearch = nullptr;
    QTableWidget *strgrdClients = nullptr;

    // Actions page.
    QWidget *pnlScroll = nullptr, *pnlDetails = nullptr, *pnlCalculate = nullptr;
    QScrollArea *scrollOptions = nullptr;
    QPushButton *btnLeft = nullptr, *btnRight = nullptr, *btnCalculate = nullptr;
    QLabel *lblCalcDetail = nullptr;
    QProgressBar *progProgress = nullptr;
    TWhatIfProgressChart *chtVsASFA = nullptr;

    // Editor panels and their controls.
    QWidget *pnlNRA = nullptr, *pnlSavings = nullptr, *pnlAgePension = nullptr, *pnlWorkAfterRx = nullptr,
            *pnlInvStrategy = nullptr, *pnlSuper = nullptr, *pnlHome = nullptr, *pnlDiscSpend = nullptr,
            *pnlBequest = nullptr;
    QWidget *pnlNRA_Partner = nullptr, *pnlSavings_Partner = nullptr, *pnlWorkAfterRx_Partner = nullptr,
            *pnlSuperPartner = nullptr;
    QSlider *trkNRA1 = nullptr, *trkNRA2 = nullptr, *trkSavings1 = nullptr, *trkSavings2 = nullptr,
            *trkEarningsYrs1 = nullptr, *trkEarningsYrs2 = nullptr, *trkGrowthNow = nullptr, *trkGrowthNRA = nullptr,
            *trkGrowth85 = nullptr, *trkHome = nullptr, *trkDiscSpend = nullptr, *trkBequest = nullptr;
    QSpinBox *txtNRA1 = nullptr, *txtNRA2 = nullptr, *txtSavings1 = nullptr, *txtSavings2 = nullptr,
             *txtEarningsAmt1 = nullptr, *txtEarningsAmt2 = nullptr, *spnGrowthNow = nullptr, *spnGrowthNRA = nullptr,
             *spnGrowth85 = nullptr, *txtHome = nullptr, *txtDiscSpend = nullptr, *txtBequest = nullptr;
    QLabel *lblSavings1 = nullptr, *lblSavings2 = nullptr, *lblEarningsYrs1 = nullptr, *lblEarningsYrs2 = nullptr,
           *lblGrowthNow = nullptr, *lblHome = nullptr, *lblDiscSpend = nullptr, *lblBequest = nullptr;
    QGroupBox *rdgpAgePension = nullptr, *rdgpSuper1 = nullptr, *rdgpSuper2 = nullptr;
    TResultChart *chtGrowth = nullptr, *chtDiscSpend = nullptr;
    QPushButton *btnUpdateNRA = nullptr, *btnCancelRetirementAge = nullptr, *btnResetRetirementAge = nullptr,
                *btnUpdateSavings = nullptr, *btnCancelSavings = nullptr, *btnResetSavings = nullptr,
                *btnUpdateAgePension = nullptr, *btnCancelAgePension = nullptr, *btnResetAgePension = nullptr,
                *btnUpdateWorkAfter = nullptr, *btnCancelWorkAfterNRA = nullptr, *btnResetWorkAfterNRA = nullptr,
                *btnUpdateInvSTrat = nullptr, *btnCancelGrowth = nullptr, *btnResetGrowthAllocation = nullptr,
                *btnSuperUpdate = nullptr, *btnCancelSuper = nullptr, *btnResetSuper = nullptr,
                *btnUpdateHome = nullptr, *btnCancelHome = nullptr, *btnResetHome = nullptr,
                *btnUpdateDiscSpend = nullptr, *btnCancelDiscSpend = nullptr, *btnResetDiscSpend = nullptr,
                *btnUpdateBequest = nullptr, *btnCancelBequest = nullptr, *btnResetBequest = nullptr;

    // Attribution page.
    QSlider *trkConfidence = nullptr;
    QSpinBox *spnConfidence = nullptr;
    QTabWidget *pgcResults = nullptr;
    TWaterfallChart *chtWhatIf = nullptr;
    QTableWidget *strgrdSummary = nullptr;
    TNumberEdit *txtConsumption = nullptr;
    QGroupBox *rdgpSpending = nullptr;
    QPushButton *btnUpdateSpending = nullptr, *btnSaveConsumption = nullptr;
    TSuccessGauge *gaugeSuccess = nullptr;
    QLabel *pnlInfo = nullptr;

    void LoadSavedClientValues(bool bolUpdateForm);
    void LoadUpdatedParametersFromSCUP(bool bolUpdateForm);
    void GetUpdatedClientValues();
    void ResetAllControls();
    void UpdateTiles();
    void SetTileVisibility(bool bolAdvanced);
    void ClearResults();
    // Another adviser has signed in: the search, certainty and consumption level as a fresh start shows them.
    void ForgetSession();
    void EnableWizardButtons(bool bolEnabled);

    int SuperFundToIndex(const QString &s) const { return ::SuperFundToIndex(s); }
    QString TileLabelNRA(int x) const { return ::TileLabelNRA(x); }
    QString TileLabelSavings(float amt) const { return ::TileLabelSavings(amt); }
    QString TileLabelAP(int indx) const { return ::TileLabelAP(indx); }
    QString TileLabelWorkAfterRx(int yrs, float earn) const { return ::TileLabelWorkAfterRx(yrs, earn); }
    QString TileLabelInvStrat(float gNow, float gNRA, float g85) const;
    QString TileLabelSuperFund(int indx) const { return ::TileLabelSuperFund(indx); }
    QString TileLabelHome(int perc) const { return ::TileLabelHome(perc); }
    QString TileLabelDiscSpend(int perc) const { return ::TileLabelDiscSpend(perc); }
    QString TileLabelBequest(int perc) const { return ::TileLabelBequest(perc); }

    // The ten steps for the current client at shortfall level PrSuccess, from
    // the client settings as last edited; with bolUpdateForm false no widget
    // changes. False when the run stopped (or there is no current client).
    bool RunWhatIfAnalysis(int PrSuccess, bool bolUpdateForm);
    // Re-reads the ten results at shortfall level `ruin` and draws the
    // waterfall on `cht`, leaving out the steps that did not move the result.
    void CreateWaterfallChart(TWaterfallChart *cht, float ruin);
    // The chances of `goal` with every action of the last run: the server's
    // run of the goal, asked once per goal and run, none below the goal
    // floor. The gauge and the report both read them; a failed request raises.
    TWhatIfOutcome GoalOutcome(float goal);

    // Handlers.
    void FormCreate();
    void strgrdClientsClickCell(int ARow);
    void txtSearchChange();
    void btnLeftClick();
    void btnRightClick();
    void btnUpdateClick(int tag);
    void btnCalculateClick();
    void trkConfidencePropertiesChange();
    void spnConfidencePropertiesChange();
    void txtConsumptionPropertiesChange();
    void btnUpdateSpendingClick();
    void btnSaveConsumptionClick();
    void wiz1ButtonClick(TWizardButton kind);

    // The panel of a tile's tag (1..9) and the one open now, or nullptr.
    QWidget *PanelOfTag(int tag) const;
    QWidget *OpenPanel() const { return m_openPanel; }
    // Whether the last run finished for the client that is current.
    bool HasRunForCurrentClient() const;

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *e) override;

private:
    void buildClientPage();
    void buildActionsPage();
    void buildAttributionPage();
    void fitSummaryColumns();
    void buildPanels();
    void wirePanels();
    void closePanel(bool readValues);
    void cancelPanel();
    void ChartGrowthAllocation();
    void ChartDiscretionarySpending();
    void UpdateAttributionResults();
    void UpdateSuccessGauge(float c);
    void SaveWhatIfParameters(bool show);
    void addAsfaMarkers(bool couple);
    bool runSteps(const TProjectionParams &PP, float ruin, bool couple, bool bolUpdateForm);
    // The current client's record, or nullptr without one.
    const TClient *currentRecord() const;
    std::array<TArray0To10OfTSusCons *, kWhatIfSteps> stepArrays() const;

    // The position a control is given for a value it may not hold exactly
    // (a growth of 72.5, earnings with cents): one rule wherever a control is
    // set, so that a value held as saved is found at that position again.
    static int positionFor(double value) { return int(std::trunc(value)); }
    // A saved value its control cannot hold stays the chosen value while the
    // control keeps the position it was given for it.
    void holdSaved(QObject *control, int position, bool exact);
    bool heldSaved(QObject *control, int position) const;
    QHash<QObject *, int> m_held;

    QWidget *m_openPanel = nullptr;
    QList<QPair<QObject *, int>> m_panelSnapshot; // the controls of the open panel as it opened
    int m_snapshotDiscSpend = 0;
    QString m_runClientID; // the client the last finished run was for
    TFreshInputs m_fresh;
    // The chances last had for a goal of the last run.
    struct {
        bool Held = false;
        float Goal = 0;
        TWhatIfOutcome Outcome;
    } m_goalChances;
    bool m_askingGoal = false;
};

extern TfrmWzdWhatIf *frmWzdWhatIf;
