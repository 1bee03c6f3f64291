/*
 * Lists the fields the server keeps for a client record, each with the kind of value it holds, and
 * the names of the saved what-if parameters. kClientFields follows record order, starting at the
 * record's third field, because the ID and adviser ID are separate columns. kSusConsParamNames
 * gives the 17 keys that the saved-parameter requests use. Both arrays are inline constexpr, so
 * every file that includes this header shares one definition and needs no set-up at run time.
 */
#pragma once
// The fields of a client record as the stand-in keeps them, in record order.
#include <array>

// Each table entry takes one of these five kinds. The table marks only DOB and PartnerDOB as Date
// and only Couple as Bool. NRA, the repayment fields, MonthsLiquidity and the post-retirement work
// years are Int. Several income and savings fields are Text even though they sit among numbers.
enum class TFieldKind { Text, Date, Int, Bool, Float };

// One record field: its name and its kind.
struct TClientField {
    // Points to a string literal, whose static storage lets the constexpr table hold it.
    const char *name;
    TFieldKind kind;
};

// Fields 3..76 of the record (the ID and the adviser ID are kept as columns of their own).
inline constexpr std::array<TClientField, 74> kClientFields = {{
    {"Title", TFieldKind::Text}, {"Name", TFieldKind::Text}, {"Surname", TFieldKind::Text},
    {"Gender", TFieldKind::Text}, {"Health", TFieldKind::Text}, {"PartnerTitle", TFieldKind::Text},
    {"PartnerName", TFieldKind::Text}, {"PartnerSurname", TFieldKind::Text}, {"PartnerGender", TFieldKind::Text},
    {"PartnerHealth", TFieldKind::Text}, {"DOB", TFieldKind::Date}, {"PartnerDOB", TFieldKind::Date},
    {"NRA", TFieldKind::Int}, {"PartnerNRA", TFieldKind::Int}, {"Couple", TFieldKind::Bool},
    {"Cash", TFieldKind::Float}, {"Home", TFieldKind::Float}, {"InvProperties", TFieldKind::Float},
    {"Shares", TFieldKind::Float}, {"NonFinAssets", TFieldKind::Float}, {"Super1", TFieldKind::Float},
    {"Super2", TFieldKind::Float}, {"OwnBusiness", TFieldKind::Float}, {"CreditCard", TFieldKind::Float},
    {"Mortgage", TFieldKind::Float}, {"InvPropDebt", TFieldKind::Float}, {"MarginAcc", TFieldKind::Float},
    {"BusinessDebt", TFieldKind::Float}, {"CreditCardRepay", TFieldKind::Int}, {"MortgageRepay", TFieldKind::Int},
    {"InvPropRepay", TFieldKind::Int}, {"MarginRepay", TFieldKind::Int}, {"BusinessDebtRepay", TFieldKind::Int},
    {"RentIncome", TFieldKind::Float}, {"SuperGrowthNow", TFieldKind::Float}, {"SuperGrowthNRA", TFieldKind::Float},
    {"SuperGrowth85", TFieldKind::Float}, {"NonSuperGrowthNow", TFieldKind::Float},
    {"NonSuperGrowthNRA", TFieldKind::Float}, {"MonthsLiquidity", TFieldKind::Int},
    {"ClientSuperFund", TFieldKind::Text}, {"PartnerSuperFund", TFieldKind::Text},
    {"SAAR_Death_Now_1", TFieldKind::Float}, {"SAAR_Death_NRA_1", TFieldKind::Float},
    {"SAAR_TPD_Now_1", TFieldKind::Float}, {"SAAR_TPD_NRA_1", TFieldKind::Float},
    {"SAAR_Death_Now_2", TFieldKind::Float}, {"SAAR_Death_NRA_2", TFieldKind::Float},
    {"SAAR_TPD_Now_2", TFieldKind::Float}, {"SAAR_TPD_NRA_2", TFieldKind::Float}, {"Salary1", TFieldKind::Float},
    {"Salary2", TFieldKind::Float}, {"TimeWorked1", TFieldKind::Text}, {"TimeWorked2", TFieldKind::Text},
    {"SavingsPerc1", TFieldKind::Text}, {"SavingsPerc2", TFieldKind::Text}, {"RxIncome1", TFieldKind::Text},
    {"RxIncome2", TFieldKind::Text}, {"RxIncomeJoint", TFieldKind::Text}, {"DiscSpendInRx", TFieldKind::Text},
    {"PostRxWork1", TFieldKind::Float}, {"PostRxWorkSavings1", TFieldKind::Float},
    {"PostRxWork2", TFieldKind::Float}, {"PostRxWorkSavings2", TFieldKind::Float},
    {"PostRxWorkYrs1", TFieldKind::Int}, {"PostRxWorkYrs2", TFieldKind::Int}, {"QxBenFixed1", TFieldKind::Float},
    {"QxBenHomePerc1", TFieldKind::Float}, {"QxBenInvPropPerc1", TFieldKind::Float},
    {"QxBenOtherPerc1", TFieldKind::Float}, {"QxBenFixed2", TFieldKind::Float},
    {"QxBenHomePerc2", TFieldKind::Float}, {"QxBenInvPropPerc2", TFieldKind::Float},
    {"QxBenOtherPerc2", TFieldKind::Float},
}};

// The 17 saved what-if texts, as the saved-parameters requests name them.
inline constexpr std::array<const char *, 17> kSusConsParamNames = {{
    "NRA1", "NRA2", "AgePension", "Savings1", "Savings2", "PostRxWork1", "PostRxWork2", "PostRxWorkYrs1",
    "PostRxWorkYrs2", "HomeEqRelease", "GrowthNow", "GrowthNRA", "Growth85", "DiscSpendPerc", "BequestPerc",
    "Super1", "Super2",
}};
