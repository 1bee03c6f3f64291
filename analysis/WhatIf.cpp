/*
 * Runs the what-if analysis and presents its results. Ten steps run the sustainable-consumption
 * calculator, the first on the client's saved details and each later one with one more group of
 * assumptions changed. The ten results become tiles, a waterfall chart and summary texts.
 * TWhatIfAnalysis keeps two sets of settings: the s* fields hold what the record saved, from
 * LoadSavedValues, and the n* fields hold what is chosen, seeded by ChooseSavedValues and then
 * overwritten by LoadChosenValues. RunSteps compares the two step by step and applies each changed
 * group to one projection-parameter set that carries forward, so step k includes every change of
 * steps 1..k.
 */
#include "WhatIf.h"

#include "CalcServer.h"
#include "ClientRecords.h"
#include "NumberFormat.h"
#include "ReplyLog.h"
#include "SusConsLookup.h"
#include "WindowHooks.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Status line, short label and progress figure of one step; this table is indexed by step like
// every other per-step table here.
struct TStepText {
    const char *status;
    const char *label;
    int progress;
};

const TStepText kSteps[kWhatIfSteps] = {
    {"Running Base Scenario...", "Base scenario", 10},
    {"Assessing the impact of varying retirement age...", "Alter Retirement Age", 20},
    {"Assessing the impact of increasing savings ...", "Alter Savings", 30},
    {"Assessing the impact of changing the age pension assumptions...", "Age Pension Assumptions", 40},
    {"Assessing the impact of working after retirement...", "Work After Retirement", 50},
    {"Assessing the impact of altering the investment strategy...", "Investment Strategy", 60},
    {"Assessing the impact of changing where your Super is invested...", "Superannuation", 70},
    {"Assessing the impact of releasing equity from primarey residence...", "Home Equity Release", 80},
    {"Assessing the impact of altering discretionary spending...", "Discretionary Spending", 90},
    {"Assessing the impact of altering Client's Bequest Goal...", "Bequest Objective", 0},
};

// Index order is shared with kAgePensionTiles, and AgePensionCodeToIndex maps each code back to
// the same index.
const char *const kAgePensionCodes[] = {"N", "0", "C", "W"};
const char *const kAgePensionTiles[] = {"Ignore the Age Pension", "Age Pension doesn't increase",
                                        "Age Pension rises with CPI inflation",
                                        "Age Pension rises with wage inflation"};
// Index order matches kFundTiles and what SuperFundToIndex returns for each first letter.
const char *const kFundCodes[] = {"I", "R", "S"};
const char *const kFundTiles[] = {"Industry/Corporate Fund", "Retail Super Fund", "Self Managed Super Fund"};

// CRLF breaks stack each bar label over several lines.
const char *const kBarLabels[kWhatIfSteps] = {
    "Saved\r\nclient\r\ndetails",          "Change\r\nretirement\r\nage",   "Increase\r\nsavings",
    "Change\r\nage\r\nPension",            "Change\r\nwork after\r\nretirement",
    "Alter\r\ninvestment\r\nstrategy",     "Change\r\nSuper\r\nlocation",   "Home\r\nequity\r\nrelease",
    "Alter\r\ndiscretionary\r\nspending", "Adjust\r\nbequest\r\ngoals"};
// $00BBGGRR: red, blue, orange, green, lime, purple, grey, navy, aqua, pale cream.
const TColor kBarColours[kWhatIfSteps] = {0x0000FF, 0xFF0000, 0x00A5FF, 0x008000, 0x00FF00,
                                          0x800080, 0x808080, 0x800000, 0xFFFF00, 0xD5EFFF};

const QString kNoSavingsMessage = QStringLiteral(
    "This client has no saved active income and hence cannot have an additional monthly savings amount\r\n"
    "Please either allocate an active salary to the client or reset the savings parameters before proceeding");

// A saved setting counts only when it is a number other than -999.
void ParseIntSetting(const QString &text, int &value)
{
    bool ok = false;
    const int v = TextToInt(text.trimmed(), &ok);
    // A string that does not parse, or parses to -999, leaves the value as it was, so blank
    // parameters keep the current setting.
    if (ok && v != -999)
        value = v;
}

void ParseFloatSetting(const QString &text, float &value)
{
    bool ok = false;
    const double v = TextToFloat(text.trimmed(), &ok);
    // Only the integer part is compared, so any value that truncates to -999 also counts as unset.
    if (ok && std::trunc(v) != -999)
        value = float(v);
}

void AssignIfPresent(const QString &text, QString &value)
{
    // An empty string keeps the current value.
    if (!text.isEmpty())
        value = text;
}

QString percentChange(int perc, const char *none, const char *twice, const char *nothing, const char *less,
                      const char *more)
{
    // Exactly 0, 100 and -100 get their own wording; any other value takes the less or more prefix
    // with its magnitude, so -25 gives less followed by 25%.
    if (perc == 0)
        return QLatin1String(none);
    if (perc == 100)
        return QLatin1String(twice);
    if (perc == -100)
        return QLatin1String(nothing);
    if (perc < 0)
        return QLatin1String(less) + QString::number(-perc) + QLatin1Char('%');
    return QLatin1String(more) + QString::number(perc) + QLatin1Char('%');
}

QString scaledRates(const TArray1To50Ofsingle &rates, float f)
{
    // All 50 rates are written, each multiplied by f to two decimals and followed by a comma, the
    // last included: rate 10 with f 1.5 gives 15.00 and a comma.
    QString list;
    for (int i = 1; i <= TArray1To50Ofsingle::Length; ++i)
        list += FloatToFixed(double(rates[i] * f), 2) + QLatin1Char(',');
    return list;
}

// Average monthly savings over the whole years up to retirement (at most 50).
float monthlySavings(int NRA, float age, const TArray1To50Ofsingle &savings, const TArray1To50Ofsingle &work,
                     float salary)
{
    // Years are cut down to whole years: retirement age 65 at age 60.7 counts 4.
    const int n = std::min(50, int(std::trunc(float(NRA) - age)));
    if (n < 1)
        return 0;
    float sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += (savings[i] / 100) * (work[i] / 100) * salary;
    // Example: 10 % saved, full work and a salary of 60000 add 6000 a year; over 4 years that is
    // 24000, divided by 48 months gives 500.
    return sum / float(12 * n);
}

} // namespace

// Step must be 0 to kWhatIfSteps - 1; these accessors index their tables directly.
QString WhatIfStepStatus(int step) { return QLatin1String(kSteps[step].status); }
QString WhatIfStepLabel(int step) { return QLatin1String(kSteps[step].label); }
int WhatIfStepProgress(int step) { return kSteps[step].progress; }

// Memos are in step order, matching Result and the arrays RunSteps receives.
std::array<TReplyMemo *, kWhatIfSteps> WhatIfStepMemos(TReplyLog &log)
{
    return {&log.memSusCons,         &log.memSusCons_NRA,     &log.memSusConsSavings, &log.memSusConsAP,
            &log.memSusConsWorkAfter, &log.memSusConsInvStrat, &log.memSusConsSuper,   &log.memSusConsHome,
            &log.memSusConsDisc,      &log.memSusConsBequest};
}

QString AgePensionIndexToCode(int index)
{
    // Any index outside 0..3 gives C, the code AgePensionCodeToIndex maps to index 2.
    return index >= 0 && index <= 3 ? QLatin1String(kAgePensionCodes[index]) : QStringLiteral("C");
}

int AgePensionCodeToIndex(const QString &code)
{
    // Any code not listed, C included, maps to index 2.
    if (code == QLatin1String("W"))
        return 3;
    if (code == QLatin1String("0"))
        return 1;
    if (code == QLatin1String("N"))
        return 0;
    return 2;
}

// An index out of range gives an empty code.
QString SuperFundIndexToCode(int index) { return index >= 0 && index <= 2 ? QLatin1String(kFundCodes[index]) : QString(); }

int SuperFundToIndex(const QString &s)
{
    // Only the first non-blank character counts, in either case; anything but S or R, empty
    // included, gives 0.
    const QString t = s.trimmed().left(1).toUpper();
    if (t == QLatin1String("S"))
        return 2;
    if (t == QLatin1String("R"))
        return 1;
    return 0;
}

QString WholeWithGroups(double amount)
{
    // A C system locale falls back to English (Australia). Clearing OmitGroupSeparator keeps the
    // group separators, so in that locale 12345.6 prints as 12,346.
    QLocale l = QLocale::system();
    if (l.language() == QLocale::C)
        l = QLocale(QLocale::English, QLocale::Australia);
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(amount, 'f', 0);
}

QString GrowthAllocationText(int retirementAge, int growthNow, float age, int growthAtRetirement, int growthFrom85)
{
    // Three cases: before retirement all three allocations are named. Retired but under 85, the
    // at-retirement and age-85 ones are named. From 85, only the last.
    if (float(retirementAge) > age)
        return QStringLiteral("%1% allocation now, %2% at retirement and %3% from age 85")
            .arg(growthNow)
            .arg(growthAtRetirement)
            .arg(growthFrom85);
    if (age < 85)
        return QStringLiteral("%1% now and %2% from age 85").arg(growthAtRetirement).arg(growthFrom85);
    return QStringLiteral("%1% from now on").arg(growthFrom85);
}

QString TileLabelNRA(int x) { return QStringLiteral("Retire at age ") + QString::number(x); }

// Example in an English (Australia) locale: 500 gives Save $ 500 p.m. with a trailing space.
QString TileLabelSavings(float amt) { return QStringLiteral("Save $ ") + WholeWithGroups(amt) + QStringLiteral(" p.m. "); }

QString TileLabelAP(int indx) { return indx >= 0 && indx <= 3 ? QLatin1String(kAgePensionTiles[indx]) : QString(); }

QString TileLabelWorkAfterRx(int yrs, float earn)
{
    // Example in an English (Australia) locale: 2 years and 15000 give 2 years @ $15,000 p.a.
    return QString::number(yrs) + (yrs == 1 ? QStringLiteral(" year") : QStringLiteral(" years")) + QStringLiteral(" @ $")
           + WholeWithGroups(earn) + QStringLiteral(" p.a.");
}

QString TileLabelSuperFund(int indx) { return indx >= 0 && indx <= 2 ? QLatin1String(kFundTiles[indx]) : QString(); }

QString TileLabelHome(int perc)
{
    // Zero gets its own sentence; any other percentage is printed as released when downsizing.
    if (perc == 0)
        return QStringLiteral("Primary residence is not sold to finance retirement");
    return QString::number(perc) + QStringLiteral("% is released when downsizing");
}

QString TileLabelDiscSpend(int perc)
{
    return percentChange(perc, "No change to discretionary spending", "Double discretionary spending",
                         "No discretionary spending", "Discretionary spending is reduced by ",
                         "Discretionary spending is increased by ");
}

QString TileLabelBequest(int perc)
{
    return percentChange(perc, "No change to bequest goal", "Double the original bequest goal", "No bequest allowance",
                         "Bequest goal is reduced by ", "Bequest goal is increased by ");
}

// The record is a by-value parameter, so DeriveClientArrays fills the arrays of this copy only.
void CalcSavedMonthlySavings(TClient record, bool couple, float &s1, float &s2)
{
    DeriveClientArrays(record);
    s1 = monthlySavings(record.NRA, record.Age1, record.arSavings1, record.arWorkPropn1, record.Salary1);
    // A single client's second figure is 0.
    s2 = couple ? monthlySavings(record.PartnerNRA, record.Age2, record.arSavings2, record.arWorkPropn2, record.Salary2)
                : 0;
}

float &TWhatIfAnalysis::Result(int step)
{
    // Step k's result field, in the same order as the memos, steps and bar tables.
    float *const fields[kWhatIfSteps] = {&SavedSusCons,          &SavedSusCons_NRA,     &SavedSusConsSavings,
                                         &SavedSusCons_AP,       &SavedSusCons_WorkAfter, &SavedSusConsInvStrat,
                                         &SavedSusConsSuper,     &SavedSusConsHome,     &SavedSusConsDiscSpend,
                                         &SavedSusConsBequest};
    return *fields[step];
}

std::array<float, kWhatIfSteps> TWhatIfAnalysis::Results() const
{
    std::array<float, kWhatIfSteps> r{};
    for (int k = 0; k < kWhatIfSteps; ++k)
        r[size_t(k)] = Result(k);
    return r;
}

void TWhatIfAnalysis::LoadSavedValues(const TClient &record, bool couple)
{
    sNRA1 = record.NRA;
    sNRA2 = record.PartnerNRA;
    // The base values are index 2 for the age pension and zero for home release, discretionary
    // change and bequest change; StepChanged compares chosen settings against these.
    sAgePensionIndex = 2;
    CalcSavedMonthlySavings(record, couple, sSavings1, sSavings2);
    sPostRxWork1 = record.PostRxWork1;
    sPostRxWork2 = record.PostRxWork2;
    sPostRxWorkYrs1 = record.PostRxWorkYrs1;
    sPostRxWorkYrs2 = record.PostRxWorkYrs2;
    sHomeEqRelease = 0;
    sGrowthNow = record.SuperGrowthNow;
    sGrowthNRA = record.SuperGrowthNRA;
    sGrowth85 = record.SuperGrowth85;
    sDiscSpendPerc = 0;
    sBequestPerc = 0;
    sSuper1 = record.ClientSuperFund;
    sSuper2 = record.PartnerSuperFund;
}

void TWhatIfAnalysis::ChooseSavedValues()
{
    nNRA1 = sNRA1;
    nNRA2 = sNRA2;
    nAgePensionIndex = sAgePensionIndex;
    // Extra savings start at 0, not at the saved amount, because step 2 treats any positive amount
    // as an addition to what is saved.
    nSavings1 = 0;
    nSavings2 = 0;
    nPostRxWork1 = sPostRxWork1;
    nPostRxWork2 = sPostRxWork2;
    nPostRxWorkYrs1 = sPostRxWorkYrs1;
    nPostRxWorkYrs2 = sPostRxWorkYrs2;
    nHomeEqRelease = sHomeEqRelease;
    nGrowthNow = sGrowthNow;
    nGrowthNRA = sGrowthNRA;
    nGrowth85 = sGrowth85;
    nDiscSpendPerc = sDiscSpendPerc;
    nBequestPerc = sBequestPerc;
    nSuper1 = sSuper1;
    nSuper2 = sSuper2;
}

void TWhatIfAnalysis::LoadChosenValues(const TSusConsClientUpdateParams &SCUP, bool couple)
{
    // Each setting is replaced only when its string parses to something other than -999; the
    // partner's are read only for a couple.
    ParseIntSetting(SCUP.sNRA1, nNRA1);
    ParseFloatSetting(SCUP.sSavings1, nSavings1);
    ParseFloatSetting(SCUP.sPostRxWork1, nPostRxWork1);
    ParseIntSetting(SCUP.sPostRxWorkYrs1, nPostRxWorkYrs1);
    ParseIntSetting(SCUP.sHomeEqRelease, nHomeEqRelease);
    ParseFloatSetting(SCUP.sGrowthNow, nGrowthNow);
    ParseFloatSetting(SCUP.sGrowthNRA, nGrowthNRA);
    ParseFloatSetting(SCUP.sGrowth85, nGrowth85);
    ParseIntSetting(SCUP.sDiscSpendPerc, nDiscSpendPerc);
    ParseIntSetting(SCUP.sBequestPerc, nBequestPerc);
    AssignIfPresent(SCUP.sSuper1, nSuper1);
    if (couple) {
        ParseIntSetting(SCUP.sNRA2, nNRA2);
        ParseFloatSetting(SCUP.sSavings2, nSavings2);
        ParseFloatSetting(SCUP.sPostRxWork2, nPostRxWork2);
        ParseIntSetting(SCUP.sPostRxWorkYrs2, nPostRxWorkYrs2);
        AssignIfPresent(SCUP.sSuper2, nSuper2);
    }
    // An empty code keeps the current index; an unknown one becomes index 2.
    if (!SCUP.sAgePension.isEmpty())
        nAgePensionIndex = AgePensionCodeToIndex(SCUP.sAgePension);
}

TSusConsClientUpdateParams TWhatIfAnalysis::ChosenParameters(float desiredConsumption) const
{
    TSusConsClientUpdateParams p;
    // Partner values are written for a single client too, carrying whatever the n* fields hold.
    p.sNRA1 = QString::number(nNRA1);
    p.sNRA2 = QString::number(nNRA2);
    p.sAgePension = AgePensionIndexToCode(nAgePensionIndex);
    p.sSavings1 = FloatToFixed(nSavings1, 0);
    p.sSavings2 = FloatToFixed(nSavings2, 0);
    // Earnings and growth keep the cents and decimals the record has: a value
    // left as saved must read back equal to it, or the next visit sends it as an action.
    p.sPostRxWork1 = FloatToFixed(nPostRxWork1, 2);
    p.sPostRxWork2 = FloatToFixed(nPostRxWork2, 2);
    p.sPostRxWorkYrs1 = QString::number(nPostRxWorkYrs1);
    p.sPostRxWorkYrs2 = QString::number(nPostRxWorkYrs2);
    p.sHomeEqRelease = QString::number(nHomeEqRelease);
    p.sGrowthNow = FloatToFixed(nGrowthNow, 2);
    p.sGrowthNRA = FloatToFixed(nGrowthNRA, 2);
    p.sGrowth85 = FloatToFixed(nGrowth85, 2);
    p.sDiscSpendPerc = QString::number(nDiscSpendPerc);
    p.sBequestPerc = QString::number(nBequestPerc);
    p.sSuper1 = nSuper1;
    p.sSuper2 = nSuper2;
    p.DesiredConsumption = desiredConsumption;
    return p;
}

bool TWhatIfAnalysis::StepChanged(int step, bool couple) const
{
    // Step 0 has no case and returns false; RunSteps always runs it.
    switch (step) {
    case 1:
        return nNRA1 != sNRA1 || (couple && nNRA2 != sNRA2);
    case 2: // decided by the extra amounts alone
        return nSavings1 > 0 || (couple && nSavings2 > 0);
    case 3:
        return nAgePensionIndex != sAgePensionIndex;
    case 4:
        return nPostRxWork1 != sPostRxWork1 || nPostRxWorkYrs1 != sPostRxWorkYrs1
               || (couple && (nPostRxWork2 != sPostRxWork2 || nPostRxWorkYrs2 != sPostRxWorkYrs2));
    case 5:
        return nGrowthNow != sGrowthNow || nGrowthNRA != sGrowthNRA || nGrowth85 != sGrowth85;
    case 6:
        // Fund codes are compared as exact strings.
        return nSuper1 != sSuper1 || (couple && nSuper2 != sSuper2);
    case 7:
        return nHomeEqRelease != sHomeEqRelease;
    case 8:
        return nDiscSpendPerc != sDiscSpendPerc;
    case 9:
        return nBequestPerc != sBequestPerc;
    default:
        return false;
    }
}

void TWhatIfAnalysis::BuildRevisedSavingsProfiles(const TClient &record, bool couple, QString &P1, QString &P2)
{
    // The saved monthly savings are recomputed from this record before anything is scaled.
    CalcSavedMonthlySavings(record, couple, sSavings1, sSavings2);
    P1 = record.SavingsPerc1;
    P2 = record.SavingsPerc2;
    TClient derived = record;
    DeriveClientArrays(derived);
    if (nSavings1 > 0) {
        if (sSavings1 <= 0) {
            AppUi().ShowMessage(kNoSavingsMessage);
            // When the client saves nothing, the message is shown and both profiles stay as the
            // record's, so the step runs with unchanged savings.
            return;
        }
        // Every rate is multiplied by (extra + saved) / saved: 500 a month saved with 250 extra
        // multiplies each rate by 1.5.
        P1 = scaledRates(derived.arSavings1, (nSavings1 + sSavings1) / sSavings1);
    }
    if (couple && nSavings2 > 0) {
        if (sSavings2 <= 0) {
            AppUi().ShowMessage(kNoSavingsMessage);
            // Here the client's profile has already been scaled; only the partner's stays as
            // saved.
            return;
        }
        P2 = scaledRates(derived.arSavings2, (nSavings2 + sSavings2) / sSavings2);
    }
}

void TWhatIfAnalysis::applyStep(int step, const TClient &record, bool couple, TProjectionParams &PP)
{
    // Only the fields of the given step are written. RunSteps keeps PP across steps, so each
    // change stays in for every later step.
    switch (step) {
    case 1:
        PP.NRA1 = nNRA1;
        PP.NRA2 = nNRA2;
        break;
    case 2:
        BuildRevisedSavingsProfiles(record, couple, PP.SavingsPerc1, PP.SavingsPerc2);
        break;
    case 3:
        PP.AgePensionEscRate = AgePensionIndexToCode(nAgePensionIndex);
        break;
    case 4:
        PP.PostRxWork1 = nPostRxWork1;
        PP.PostRxWork2 = nPostRxWork2;
        PP.PostRxWorkYrs1 = nPostRxWorkYrs1;
        PP.PostRxWorkYrs2 = nPostRxWorkYrs2;
        break;
    case 5:
        PP.SuperGrowthNow = nGrowthNow;
        PP.SuperGrowthNRA = nGrowthNRA;
        PP.SuperGrowth85 = nGrowth85;
        break;
    case 6:
        PP.ClientSuperFund = nSuper1;
        PP.PartnerSuperFund = nSuper2;
        break;
    case 7:
        PP.HomeEqReleasePerc = float(nHomeEqRelease);
        break;
    // The base case sends 100 (all of the plan); a change of n per cent sends
    // the resulting proportion, as the server reads these fields.
    case 8:
        // Example: a change of -20 sends 80.
        PP.PropnOfDiscSpendingConsumed = float(100 + nDiscSpendPerc);
        break;
    case 9:
        PP.PropnOfDeathBenConsumed = float(100 + nBequestPerc);
        break;
    default:
        break;
    }
}

bool TWhatIfAnalysis::RunSteps(TdmAPI &api, TProjectionParams PP, const TClient &record, bool couple, float ruin,
                               const std::array<TArray0To10OfTSusCons *, kWhatIfSteps> &arrays, TReplyLog &log,
                               const TWhatIfProgress &progress)
{
    const auto memos = WhatIfStepMemos(log);
    // Nothing of an earlier run may be read as this run's result.
    for (int k = 0; k < kWhatIfSteps; ++k) {
        memos[size_t(k)]->Clear();
        *arrays[size_t(k)] = TArray0To10OfTSusCons();
        Result(k) = 0;
    }
    for (int k = 0; k < kWhatIfSteps; ++k) {
        TReplyMemo &mem = *memos[size_t(k)];
        TArray0To10OfTSusCons &ar = *arrays[size_t(k)];
        // Both callbacks are optional and are called only when set.
        if (progress.Starting)
            progress.Starting(k);
        bool ok;
        // An unchanged step has the same parameters as the step before it. Its memo takes the
        // previous reply's text and is parsed again instead of calling the calculator.
        if (k == 0 || StepChanged(k, couple)) {
            applyStep(k, record, couple, PP);
            ok = api.RunSusConsCalculator(PP, mem, ar);
        } else {
            mem.SetText(memos[size_t(k - 1)]->Text());
            ok = log.ParseSusCons(mem, ar);
        }
        // A failed run or parse returns at once, leaving later steps' results at 0 and AllActions
        // as it was.
        if (!ok)
            return false;
        // Each result is the amount at the requested shortfall level.
        Result(k) = GetSusCons(ruin, ar);
        if (progress.Done)
            progress.Done(k, Result(k));
    }
    // AllActions keeps the parameters with every changed step applied.
    AllActions = PP;
    return true;
}

// Cut toward zero to whole hundreds: 12399 gives 12300, and -150 gives -100.
float WholeHundreds(float x) { return std::trunc(x / 100) * 100; }

QString WaterfallBarLabel(int step) { return QLatin1String(kBarLabels[step]); }
TColor WaterfallBarColour(int step) { return kBarColours[step]; }

TWaterfall BuildWaterfall(const std::array<float, kWhatIfSteps> &results, bool skipUnchanged)
{
    TWaterfall w;
    // Bars and stairs use the cut-down values. Bar k stands at x = k + 1 and runs from the
    // previous result (0 for the base case) to its own.
    for (int k = 0; k < kWhatIfSteps; ++k)
        w.r[size_t(k)] = WholeHundreds(results[size_t(k)]);
    const auto &r = w.r;
    for (int k = 0; k < kWhatIfSteps; ++k) {
        // A skipped step gets no bar, but the stairs still pass through its value.
        if (skipUnchanged && k >= 1 && r[size_t(k)] == r[size_t(k - 1)])
            continue;
        w.bars << TWaterfallBar{k + 1, k == 0 ? 0.0f : r[size_t(k - 1)], r[size_t(k)], WaterfallBarLabel(k),
                                WaterfallBarColour(k)};
    }
    // The final bar stands at x = 11 and runs from 0 to the last step's result.
    w.final = TWaterfallBar{11, 0, r[9], QStringLiteral("final result"), 0x000000};
    // For each i from 1 to 9 a pair of points joins (i, r[i-1]) and (i+1, r[i]); for i below 9 a
    // second pair, flagged true, stands at x = i + 1 and runs from r[i] to r[i+1].
    for (int i = 1; i <= 9; ++i) {
        w.stairs << TWaterfall::TPoint{double(i), r[size_t(i - 1)], false}
                 << TWaterfall::TPoint{double(i + 1), r[size_t(i)], false};
        if (i < 9)
            w.stairs << TWaterfall::TPoint{double(i + 1), r[size_t(i)], true}
                     << TWaterfall::TPoint{double(i + 1), r[size_t(i + 1)], true};
    }
    return w;
}

QStringList WhatIfSummaryHeaders()
{
    // Twelve headers: the action column, one per step in step order, then the overall line.
    return {QStringLiteral("Action you can take"),
            QStringLiteral("Base case, using your saved inputs: "),
            QStringLiteral("Iimpact of changing your retirement age"),
            QStringLiteral("Iimpact of changing the amount you save each month"),
            QStringLiteral("Impact of adjusting age pension receipts"),
            QStringLiteral("Impact of changing whether you work after retirement"),
            QStringLiteral("Impact of changing your investment strategy"),
            QStringLiteral("Impact of altering where you invest your superannuation"),
            QStringLiteral("Impact of releasing equity from your home"),
            QStringLiteral("Impact of changing your discretionary spending after retirement"),
            QStringLiteral("Impact of changing your bequest goals"),
            QStringLiteral("Overall impact: your sustainable consumption in retirement")};
}

// Fixed amounts, one for a couple and one for a single client.
float AsfaModest(bool couple) { return couple ? 39666.0f : 27595.0f; }
float AsfaComfortable(bool couple) { return couple ? 60843.0f : 43200.0f; }

// A goal of 0 falls back to the last result, cut down to whole hundreds.
float WhatIfGoal(float goal, float lastResult) { return goal == 0 ? WholeHundreds(lastResult) : goal; }

TWhatIfOutcome WhatIfOutcomeOf(const TEfficacyData &e)
{
    // Shortfall probability and share of retirement are turned from fractions into percentages;
    // years pass unchanged.
    return {e.ProbRuin * 100.0f, e.AvgYrsInRuin, e.AvgPropnRxInRuin * 100.0f};
}

// Goals under kWhatIfGoalFloor show full success. Otherwise success is the complement of the
// shortfall to one decimal, so the two add up to 100.
float WhatIfSuccess(float goal, const TWhatIfOutcome &o) { return goal < kWhatIfGoalFloor ? 100.0f : SuccessTenths(o.R); }
