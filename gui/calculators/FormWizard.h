#pragma once
// The calculation wizard: one client and the settings of one calculation (a
// single forecast, the efficacy of a strategy, or sustainable consumption);
// its confirmation page runs the calculation and docks the result view.
#include "CalcRecords.h"
#include "UiFreshInputs.h"
#include "UiLazy.h"
#include "UiWizard.h"
#include "ui_FormWizard.h"

#include <QList>
#include <functional>
#include <QPointF>

enum TCalcTypes { ctSingleForecast, ctEfficacy, ctSusCons };

class QChartView;
class QLineSeries;
class QRadioButton;
struct TClientInfo;

class TfrmWizard : public TWizardDialog, public Ui::TfrmWizard, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmWizard(QWidget *parent = nullptr);
    ~TfrmWizard() override;

    // The kind of calculation; set by the caller before the wizard is shown.
    TCalcTypes CalcType = ctSingleForecast;
    // False while UpdateGrowthParameters writes the growth controls.
    bool bolUpdate = true;

    // The glide-path chart, built the first time the path is drawn.
    QChartView *chtGrowth = nullptr;
    QLineSeries *serGrowth = nullptr;

    void EnableWizardButtons(bool bolEnabled);
    void GetClientDataFromDB(int ARow);
    void PrepareWizard();
    void UpdateRetirementPage();
    void UpdateGrowthParameters();
    void UpdateSimDetails();
    void UpdateSuperFundType();
    void UpdateInvSim();
    void UpdateDemSim() {}
    void UpdateSettingsGUI();

    // Reads the scenario choices into SimDetails and shows the settings of the
    // run as the wizard stands.
    void UpdateConfirmationPage();
    // Shows the settings of `PP`, the parameters that were (or will be) posted.
    void UpdateConfirmationPage(const TProjectionParams &PP);
    void SendClientInfoToResultForm();
    // The lines of the details memos: client, retirement ages, growth, funds,
    // then consumption and the two scenarios when asked for.
    QStringList DetailsLines(bool withSimulations, bool withConsumption) const;
    void RunForecast();
    // Each returns true when the request went through and its view is docked;
    // on failure the error has been shown and nothing is docked.
    bool RunWizardSingleForecast(TProjectionParams PP);
    bool RunWizardEfficacy(TProjectionParams PP);
    bool RunWizardSusCons(TProjectionParams PP);
    static QString SuperTypeToStr(const QString &sSuperType);
    // Another adviser has signed in: the search and the settings as a fresh start shows them.
    void ForgetSession();

    // Handlers.
    void FormShow();
    void strgrdClientsClickCell(int ARow);
    void txtSearchChange();
    void txtConsumeAnnualExit();
    void btnUpdateSpendingClick();
    void spnNRA1Exit();
    void spnNRA2Exit();
    void btnFirstClick();
    void btnRunCalculationClick();

    void setVisible(bool visible) override;

protected:
    bool CanOpen() override;
    void showEvent(QShowEvent *e) override;
    void BuildContent() override;

private:
    void wzd1PageChanged(QWidget *page);
    bool wzd1PageChanging(QWidget *from, QWidget *to);
    void wzd1ButtonClick(TWizardButton kind, int customIndex);
    void loadCurrentClient();
    // Whether the yearly amount is the default shown for a client without a goal.
    bool consumptionIsDefault() const;
    void showClientOnPages(const TClientInfo &funds);
    void enterConfirmPage();
    void fillBars(const TProjectionParams &PP);
    void buildChart();
    // Sends the request (false: a failure already reported), docks `view`,
    // fills it and its settings lines; any error is shown and nothing docked.
    bool runAndDock(const TProjectionParams &PP, QWidget *view, const std::function<bool()> &request,
                    const std::function<void()> &fill);
    // Failure of a run: the busy notice goes, then the message.
    static void showRunError(const std::exception &e);

    QString m_pagesClientID; // the client the pages were loaded for
    bool m_loading = false;  // the pages are being written, not edited
    bool m_nra1Edited = false;
    bool m_nra2Edited = false;
    bool m_goalUnset = false; // the current client has no saved consumption goal
    TFreshInputs m_fresh;
};

// The line of a bar: every panel but the last followed by ": ", then the last.
QString StatusBarText(const TPanelBar *bar);
int ChangedImageIndex(int a, int b);
int ChangedImageIndexText(const QString &a, const QString &b);
// The growth allocation by age: a line from gNow at the whole current age to
// gNRA at retirement, a line on to g85 at 85, then g85; from a retirement at 85
// or later it is flat from retirement on.
QList<QPointF> GrowthGlidePath(float age, int NRA, int gNow, int gNRA, int g85);

extern TfrmWizard *frmWizard;
