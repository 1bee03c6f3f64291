#pragma once
// The what-if analysis without widgets: the nine actions' saved and chosen
// values, the attribution run (a base case and nine cumulative steps, an
// unchanged step reusing the reply before it), the savings arithmetic, the
// texts the tiles show, and the waterfall and summary figures of a run.
#include "CalcRecords.h"
#include "ResultMath.h"
#include "ResultRecords.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

class TdmAPI;
class TReplyLog;
class TReplyMemo;
struct TClient;
struct TClientInfo;

// The actions, in the order of the tile strip and of the run's steps 1..9.
enum TTileTypes { ttNRA, ttSavings, ttAgePension, ttWorkAfter, ttInvStrat, ttSuper, ttHomeEqRelease, ttDiscSpend, ttBequest };

constexpr int kWhatIfSteps = 10; // the base case and the nine actions

// What the adviser watches while a run advances; every member may be empty.
struct TWhatIfProgress {
    std::function<void(int step)> Starting;
    std::function<void(int step, float result)> Done;
};

// The status text, progress-chart label and progress-bar value of a step.
QString WhatIfStepStatus(int step);
QString WhatIfStepLabel(int step);
int WhatIfStepProgress(int step);
// The reply memo of each step, in step order.
std::array<TReplyMemo *, kWhatIfSteps> WhatIfStepMemos(TReplyLog &log);

// Codes of the age-pension and super-fund options.
QString AgePensionIndexToCode(int index);
int AgePensionCodeToIndex(const QString &code);
QString SuperFundIndexToCode(int index);
int SuperFundToIndex(const QString &s);

// The tiles' texts.
QString GrowthAllocationText(int retirementAge, int growthNow, float age, int growthAtRetirement, int growthFrom85);
QString TileLabelNRA(int x);
QString TileLabelSavings(float amt);
QString TileLabelAP(int indx);
QString TileLabelWorkAfterRx(int yrs, float earn);
QString TileLabelSuperFund(int indx);
QString TileLabelHome(int perc);
QString TileLabelDiscSpend(int perc);
QString TileLabelBequest(int perc);
// A whole amount with thousands separators, as the adviser's locale writes them.
QString WholeWithGroups(double amount);

// The average monthly savings of a record up to each person's retirement
// (the partner's only for a couple).
void CalcSavedMonthlySavings(TClient record, bool couple, float &s1, float &s2);

class TWhatIfAnalysis {
public:
    // The ten results, dollars per year, in step order.
    float SavedSusCons = 0, SavedSusCons_NRA = 0, SavedSusConsSavings = 0, SavedSusCons_AP = 0,
          SavedSusCons_WorkAfter = 0, SavedSusConsInvStrat = 0, SavedSusConsSuper = 0, SavedSusConsHome = 0,
          SavedSusConsDiscSpend = 0, SavedSusConsBequest = 0;

    // Saved values (the record as stored) and chosen values (the actions).
    int sNRA1 = 0, sNRA2 = 0, sAgePensionIndex = 2;
    float sSavings1 = 0, sSavings2 = 0, sPostRxWork1 = 0, sPostRxWork2 = 0;
    int sPostRxWorkYrs1 = 0, sPostRxWorkYrs2 = 0, sHomeEqRelease = 0;
    float sGrowthNow = 0, sGrowthNRA = 0, sGrowth85 = 0;
    int sDiscSpendPerc = 0, sBequestPerc = 0;
    QString sSuper1, sSuper2;

    int nNRA1 = 0, nNRA2 = 0, nAgePensionIndex = 2;
    float nSavings1 = 0, nSavings2 = 0, nPostRxWork1 = 0, nPostRxWork2 = 0;
    int nPostRxWorkYrs1 = 0, nPostRxWorkYrs2 = 0, nHomeEqRelease = 0;
    float nGrowthNow = 0, nGrowthNRA = 0, nGrowth85 = 0;
    int nDiscSpendPerc = 0, nBequestPerc = 0;
    QString nSuper1, nSuper2;

    // The request of the last step of the last finished run: every chosen action applied.
    TProjectionParams AllActions;

    float &Result(int step);
    float Result(int step) const { return const_cast<TWhatIfAnalysis *>(this)->Result(step); }
    std::array<float, kWhatIfSteps> Results() const;

    // The saved values of a record (savings through CalcSavedMonthlySavings).
    void LoadSavedValues(const TClient &record, bool couple);
    // Chosen values that change nothing: the saved ones, no extra savings, the
    // default age-pension option, no home release, no change of spending or bequest.
    void ChooseSavedValues();
    // Chosen values from saved parameters: an absent text (empty, no number,
    // or -999) leaves its value; the partner's only for a couple.
    void LoadChosenValues(const TSusConsClientUpdateParams &SCUP, bool couple);
    // The chosen actions and the goal as the server keeps them.
    TSusConsClientUpdateParams ChosenParameters(float desiredConsumption) const;

    // Whether step 1..9 has a changed action and must be sent.
    bool StepChanged(int step, bool couple) const;

    // The two savings-rate lists of the savings step: the saved lists, or the
    // saved yearly rates scaled so that each person saves the extra amount
    // more per month. A person with no saved savings gets the message and
    // the lists stay as saved.
    void BuildRevisedSavingsProfiles(const TClient &record, bool couple, QString &P1, QString &P2);

    // Base case and nine steps on one request record `PP`, each step on top of
    // the ones before; a step whose action did not change copies the previous
    // reply instead of sending. Results are read at shortfall level `ruin`.
    // The arrays and memos are emptied first. False (or an error raised by the
    // request) stops the run at the failing step: the steps before it keep
    // their results, the others are empty.
    bool RunSteps(TdmAPI &api, TProjectionParams PP, const TClient &record, bool couple, float ruin,
                  const std::array<TArray0To10OfTSusCons *, kWhatIfSteps> &arrays, TReplyLog &log,
                  const TWhatIfProgress &progress = {});

private:
    void applyStep(int step, const TClient &record, bool couple, TProjectionParams &PP);
};

// The figures of the attribution page.
struct TWaterfallBar {
    int x = 0;
    float from = 0, to = 0;
    QString label;
    TColor colour = 0; // $00BBGGRR
};

struct TWaterfall {
    std::array<float, kWhatIfSteps> r{}; // each result cut down to whole hundreds
    QVector<TWaterfallBar> bars;         // the steps' bars at x = step + 1
    TWaterfallBar final;                 // "final result" at x = 11
    // The connectors: from the top of one bar to the level of the next; a
    // null point is not drawn and ends the connector before it.
    struct TPoint {
        double x = 0, y = 0;
        bool null = false;
    };
    QVector<TPoint> stairs;
};

float WholeHundreds(float x);
QString WaterfallBarLabel(int step);
TColor WaterfallBarColour(int step);
// Every step's bar, or (skipUnchanged) only the base and the steps that moved the result.
TWaterfall BuildWaterfall(const std::array<float, kWhatIfSteps> &results, bool skipUnchanged);
// The summary table's row headers, rows 0..11.
QStringList WhatIfSummaryHeaders();

// The ASFA Retirement Standard per year.
float AsfaModest(bool couple);
float AsfaComfortable(bool couple);
// The goal after a run: a goal of 0 becomes the last result in whole hundreds.
float WhatIfGoal(float goal, float lastResult);
// The chances of the goal with every action: R = probability of a shortfall
// (%), Y = average years and P = average share of retirement (%) in shortfall.
struct TWhatIfOutcome {
    float R = 0, Y = 0, P = 0;
};
// From the server's efficacy run of the goal with every action, as the
// efficacy view shows it: the goal itself is run, not read off a line drawn
// between two of the amounts the steps tested.
TWhatIfOutcome WhatIfOutcomeOf(const TEfficacyData &e);
// A goal below this is met whatever happens; no run is asked for it.
constexpr float kWhatIfGoalFloor = 5000;
// The goal's chance of success as the gauge and the report show it: 100 below
// the floor, else 100 less the shortfall written with one decimal.
float WhatIfSuccess(float goal, const TWhatIfOutcome &o);
