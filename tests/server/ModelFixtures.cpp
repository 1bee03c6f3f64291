/*
 * Builds the fixed inputs that model tests feed to the model functions and reads their replies
 * back. clientRow gives one of three households, and projectionFields or demographyFields produce
 * request fields for a resource. formOf turns those fields into form data, reply dispatches them
 * to the matching model at kToday, and json, values, susconRows and sustainableAt parse the reply.
 * Every date is counted back from kToday, so the ages do not move between runs.
 */
#include "ModelFixtures.h"

#include <QJsonDocument>

#include <algorithm>

namespace fixture {

// The age is turned into whole days by truncation. For example, 52.3 × 365.25 = 19102.575, so the
// date is 19102 days before kToday.
std::string dobForAge(double age) { return models::DaysToIsoDate(kToday - int(age * 365.25)); }

namespace {

TValues clientValues(const QString &kind)
{
    // The base values describe the couple. List-valued fields are comma lists ending in a comma.
    TValues v = {
        {"Title", "Mr"}, {"Gender", "Male"}, {"Health", "Average"}, {"PartnerGender", "Female"},
        {"PartnerHealth", "Average"}, {"DOB", dobForAge(52.3)}, {"PartnerDOB", dobForAge(49.6)}, {"NRA", "65"},
        {"PartnerNRA", "65"}, {"Couple", "True"}, {"Cash", "30000.00"}, {"Home", "900000.00"},
        {"InvProperties", "0.00"}, {"Shares", "50000.00"}, {"NonFinAssets", "40000.00"}, {"Super1", "250000.00"},
        {"Super2", "150000.00"}, {"OwnBusiness", "0.00"}, {"CreditCard", "2000.00"}, {"Mortgage", "100000.00"},
        {"InvPropDebt", "0.00"}, {"MarginAcc", "0.00"}, {"BusinessDebt", "0.00"}, {"CreditCardRepay", "1"},
        {"MortgageRepay", "10"}, {"InvPropRepay", "0"}, {"MarginRepay", "0"}, {"BusinessDebtRepay", "0"},
        {"RentIncome", "0.00"}, {"SuperGrowthNow", "70.00"}, {"SuperGrowthNRA", "50.00"},
        {"SuperGrowth85", "30.00"}, {"NonSuperGrowthNow", "70.00"}, {"NonSuperGrowthNRA", "50.00"},
        {"MonthsLiquidity", "12"}, {"ClientSuperFund", "I"}, {"PartnerSuperFund", "I"},
        {"SAAR_Death_Now_1", "400000.00"}, {"SAAR_Death_NRA_1", "100000.00"}, {"Salary1", "110000.00"},
        {"Salary2", "70000.00"}, {"TimeWorked1", "100.000,"}, {"TimeWorked2", "100.000,"},
        {"SavingsPerc1", "12.000,"}, {"SavingsPerc2", "12.000,"}, {"RxIncome1", ""}, {"RxIncome2", ""},
        {"RxIncomeJoint", ""}, {"DiscSpendInRx", "20000.000,15000.000,10000.000,5000.000,0.000,"}, {"PostRxWork1", "0.00"},
        {"PostRxWorkSavings1", "0.00"}, {"PostRxWork2", "0.00"}, {"PostRxWorkSavings2", "0.00"},
        {"PostRxWorkYrs1", "0"}, {"PostRxWorkYrs2", "0"}, {"QxBenFixed1", "15000.00"}, {"QxBenFixed2", "15000.00"},
        {"QxBenOtherPerc1", "0.00"}, {"QxBenOtherPerc2", "0.00"},
    };
    // Where the other households differ from the couple.
    const TValues changes =
        kind == "single"    ? TValues{{"Gender", "Female"},    {"Health", "Healthy"}, {"DOB", dobForAge(60.2)},
                                   {"NRA", "66"},           {"Couple", "False"},   {"Salary1", "75000.00"},
                                   {"Super1", "280000.00"}, {"Home", "600000.00"}, {"Mortgage", "0.00"}}
        : kind == "retired" ? TValues{{"DOB", dobForAge(71.5)}, {"Couple", "False"},  {"Salary1", "0.00"},
                                      {"Super1", "420000.00"},  {"Mortgage", "0.00"}, {"Health", "Worse than Average"}}
                            : TValues{};
    // Entries in changes overwrite the base values of the same key. A kind other than "single" or
    // "retired", including "couple", changes nothing.
    for (const auto &[name, value] : changes)
        v[name] = value;
    return v;
}

} // namespace

TClientRow clientRow(const QString &kind)
{
    TClientRow c;
    // The IDs are the same for every kind.
    c.client_id = "{11111111-2222-3333-4444-555555555555}";
    c.adviser_id = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
    c.values = clientValues(kind);
    return c;
}

TValues projectionFields(const TClientRow &c, const QString &resource)
{
    // at() throws std::out_of_range for a key missing from the client values. The growth and
    // super-fund fields are fixed texts, not copied from the client.
    TValues f = {
        {"hash", "00000000000000000000000000000000"}, {"AdviserID", c.adviser_id}, {"ClientID", c.client_id},
        {"NRA", c.values.at("NRA")}, {"PartnerNRA", c.values.at("PartnerNRA")}, {"SuperGrowthNow", "70.00"},
        {"SuperGrowthNRA", "50.00"}, {"SuperGrowth85", "30.00"}, {"ClientSuperFund", "I"},
        {"PartnerSuperFund", "I"}, {"TimeWorked1", c.values.at("TimeWorked1")},
        {"TimeWorked2", c.values.at("TimeWorked2")}, {"SavingsPerc1", c.values.at("SavingsPerc1")},
        {"SavingsPerc2", c.values.at("SavingsPerc2")}, {"Audit", "F"}, {"HomeEqReleasePerc", "0"},
        {"AgePensionEscRate", "C"}, {"PropnOfDiscSpendingConsumed", "100"}, {"PropnOfDeathBenConsumed", "100"},
    };
    // The post-retirement work fields are left out for efficacy. Elsewhere they are sent as
    // integers truncated toward zero, for example "0.00" becomes "0".
    if (resource != "efficacy")
        for (const char *k : {"PostRxWork1", "PostRxWork2", "PostRxWorkYrs1", "PostRxWorkYrs2"})
            f[k] = std::to_string(int(models::ToNumber(c.values.at(k))));
    // Annual consumption is left out for suscon.
    if (resource != "suscon")
        f["AnnualConsumption"] = "75000"; // about a 10 % chance of a shortfall for the couple
    // singleforecast takes fields choosing single simulations. Every other resource takes
    // granularity fields instead.
    if (resource == "singleforecast") {
        f.insert({{"InvSimType", "D"}, {"InvSimNo", "1"}, {"DemSimType", "D"}, {"DemSimNo", "1"},
                  {"AddLifeExpYrs", "5"}});
    } else {
        f.insert({{"InvSimGranularity", "EveryPercentile"}, {"InvSimGranPerc", "-1"},
                  {"DemSimGranularity", "Every10th"}, {"DemSimGranPerc", "-1"}});
    }
    return f;
}

TValues savedParamsFields()
{
    return {{"sNRA1", "67"},           {"sNRA2", "65"},          {"sAgePension", "W"},
            {"sSavings1", "250"},      {"sSavings2", "120"},     {"sPostRxWork1", "20000.00"},
            {"sPostRxWork2", "15000.50"}, {"sPostRxWorkYrs1", "3"}, {"sPostRxWorkYrs2", "2"},
            {"sHomeEqRelease", "20"},  {"sGrowthNow", "70.00"},  {"sGrowthNRA", "50.00"},
            {"sGrowth85", "30.00"},    {"sDiscSpendPerc", "-10"}, {"sBequestPerc", "25"},
            {"sSuper1", "R"},          {"sSuper2", "S"},         {"DesiredConsumption", "64000"}};
}

TFormFields formOf(const TValues &values)
{
    TFormFields f;
    // Fields are added in the map's sorted key order.
    for (const auto &[k, v] : values)
        f.Add(k, v);
    return f;
}

TValues demographyFields(bool couple, const char *calcType, const char *kind)
{
    TValues f = {{"c_dob", dobForAge(64.5)}, {"c_gender", "M"}, {"c_health", "Average"}, {"c_tot_wealth", "0"},
                 {"c_couple", couple ? "1" : "0"}, {"p_dob", dobForAge(61.0)}, {"p_gender", "F"},
                 {"p_health", "Better"}, {"s_calctype", calcType}, {"s_output", "C"},
                 {"s_username", "demo@tallyra.example"}, {"s_enc_token", "0"}};
    // A null kind adds no NRA or calculation-type fields, which is the life-expectancy request.
    // The client is 64.5 and the partner 61.0 years old at kToday.
    if (kind) {
        f.insert({{"NRA1", "67.0"}, {"NRA2", "65.0"}, {"NoDeathBeforeNRA", "1"}, {"CalcnType", kind}});
    }
    return f;
}

std::string reply(const QString &resource, const TClientRow &c, const TValues &fields)
{
    const TFormFields f = formOf(fields);
    // Any name other than the four listed falls through to the demographic simulations. The two
    // demography models do not use the client row.
    if (resource == "singleforecast")
        return models::SingleForecastReplyAt(c, f, kToday);
    if (resource == "efficacy")
        return models::EfficacyReplyAt(c, f, kToday);
    if (resource == "suscon")
        return models::SusConReplyAt(c, f, kToday);
    if (resource == "lifeexpectancy")
        return models::LifeExpectancyReplyAt(f, kToday);
    return models::DemographicSimsReplyAt(f, kToday);
}

QJsonObject json(const std::string &text)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    // A reply that does not parse to a JSON object stops the test run at once.
    if (!d.isObject())
        qFatal("reply is no JSON object: %s", qPrintable(error.errorString()));
    return d.object();
}

// Skipping empty parts drops the empty field after a trailing comma.
QStringList values(const QString &text) { return text.split(u',', Qt::SkipEmptyParts); }

QList<TSusConRow> susconRows(const QJsonObject &o)
{
    QList<TSusConRow> rows;
    // Reads the eleven rows SC_Results_0 to SC_Results_10. Each needs at least ten values, but
    // only the first two are kept, as amount and probRuin.
    for (int r = 0; r <= 10; ++r) {
        const QStringList v = values(o.value(QStringLiteral("SC_Results_%1").arg(r)).toString());
        if (v.size() < 10)
            qFatal("row %d has %d values", r, int(v.size()));
        rows.append({v[0].toDouble(), v[1].toDouble()});
    }
    return rows;
}

double sustainableAt(const QList<TSusConRow> &rows, double shortfall)
{
    int k = 0;
    // k becomes the first row whose probRuin exceeds the shortfall, or 11 if none does. Both k = 0
    // and k = 11 map to i = 1.
    while (k <= 10 && rows[k].probRuin <= shortfall)
        ++k;
    const int i = std::clamp(k > 10 ? 0 : k, 1, 10);
    // Equal probabilities would divide by zero, so the lower row's amount is returned.
    if (rows[i].probRuin == rows[i - 1].probRuin)
        return rows[i - 1].amount;
    // Worked example: rows (60000, 0.05) and (70000, 0.15) at shortfall 0.10 give 60000 + 0.05 /
    // 0.10 × 10000 = 65000.
    return rows[i - 1].amount
        + (shortfall - rows[i - 1].probRuin) / (rows[i].probRuin - rows[i - 1].probRuin)
        * (rows[i].amount - rows[i - 1].amount);
}

} // namespace fixture
