/*
 * Describes four sheets (Client Data, Results, Balance Sheet and ForecastSettings) as constant
 * tables and hands each out through an accessor returning one TLayout. Each sheet's tables give
 * column widths, row-range heights, row formats, merged ranges, boxed blocks, lists of cells along
 * a row, and for Results and Balance Sheet a table of cells down columns, followed by cells
 * written after it. A cell string holds an optional value, quoted text or formula, then an F token
 * and letter flags. Patterns with {r} are filled in per row, so one entry covers a run of rows.
 * Formulas tie the sheets together by row offsets and by reading Results!B2, B7 and B8.
 */
#include "AuditLayouts.h"

#include "AuditWorkbook.h"

#include <QByteArray>

namespace audit::layout {

namespace {

// ---- Client Data ----

const TWidth kCdWidths[] = {{"A", 1194}, {"B", 5091}, {"C", 4579}, {"D", 654},
                            {"E", 4807}, {"F", 5262}, {"G", 4408}, {"H", 682}};
// The blank row before each heading band and the band itself, and the tall heading of the income table.
const THeight kCdHeights[] = {{3, 4, 276},   {11, 12, 276},   {25, 26, 276}, {34, 35, 276},
                              {46, 47, 276}, {105, 106, 276}, {110, 110, 792}};
// Row 110 is the only Client Data row given a row format; it is the income table's heading row,
// which also gets the 792 height above.
const TRowFormat kCdRowFormats[] = {{110, 23}};
// Most ranges join one row across B:G for a heading band. The patterned entries carry a first and
// last row: "D{r}:E{r}" from 52 to 102 joins D and E on each row of the savings table, under the
// D51:E51 "proportion saved" heading. "B{r}:D{r}" from 110 to 130 does the same for B:D down the
// income table.
const TMerge kCdMerges[] = {
    {"B2:G2"},   {"B4:G4"},   {"B12:G12"}, {"B26:G26"}, {"C28:F28"},         {"B35:G35"},   {"C39:E39"},
    {"F39:G39"}, {"C40:D40"}, {"C41:D41"}, {"C42:D42"}, {"B45:G45"},         {"B47:G47"},   {"D51:E51"},
    {"D{r}:E{r}", 52, 102},   {"B104:G104"}, {"B106:G106"}, {"B{r}:D{r}", 110, 130}, {"B131:G131"}};
// Each entry is a row, a start column and the strings for consecutive columns from there; nullptr
// leaves that cell unwritten. The raw literals use a ~ delimiter, so quotes and parentheses go in
// unescaped. A trailing number repeats the entry down to that row with {r} filled in. Row 53,
// repeated to 101, gets "=+B52+1" and so on, so B52 = 1 counts on to B101 = 50. Row 112, repeated
// to 129, reads "2 years from retirement" up to "19 years", between row 111's "1 year" and row
// 130's "20+". Rows 45 and 104 read Results!B2, the top of that sheet's calculation-detail box.
const TRowCells kCdRows[] = {
    {2, "B", {R"~("Client Details used in our analysis" F1)~", "F1", "F1", "F1", "F1", "F1"}},
    {4, "B", {R"~("Demographic data" F2 LTB)~", "F2 TB", "F2 TB", "F2 TB", "F2 TB", "F2 RTB"}},
    {5, "B", {R"~("Client Age" F3)~", "50 F4", nullptr, nullptr, R"~("Partner Age" F3)~", "50 F4"}},
    {6, "B", {R"~("Client Gender" F3)~", R"~("Male" F5)~", nullptr, nullptr, R"~("Partner Gender" F3)~", R"~("Female" F5)~"}},
    {7, "B", {R"~("Client Health" F3)~", R"~("Average" F5)~", nullptr, nullptr, R"~("Partner Health" F3)~", R"~("Average" F5)~"}},
    {8, "B", {R"~("Client Date of Birth" F3)~", "=NOW()-C5*365.25 F6", nullptr, nullptr, R"~("Partner Date of Birth" F3)~", "=NOW()-G5*365.25 F6"}},
    {9, "B", {R"~("Client Retirement Age" F3)~", "67 F5", nullptr, nullptr, R"~("Partner Retirement Age" F3)~", "67 F5"}},
    {10, "B", {R"~("Client has a partner?" F3)~", "TRUE F5", nullptr, nullptr, nullptr, nullptr}},
    {12, "B", {R"~("Current Balance Sheet" F2 LTB)~", "F2 TB", "F2 TB", "F2 TB", "F2 TB", "F2 RTB"}},
    {13, "B", {nullptr, R"~("Asset Value" F7)~", "F7", "F7", R"~("Liabilities" F7)~", R"~("Repay Over (years)" F7)~"}},
    {14, "B", {R"~("Cash / Term Deposits" F3)~", "0 F8", "F8", R"~("Credit Card Balance" F3)~", "0 F8", "0 F8"}},
    {15, "B", {R"~("Primary Residence" F3)~", "0 F8", "F8", R"~("Mortgage Bond" F3)~", "0 F8", "0 F8"}},
    {16, "B", {R"~("Investment Properties" F3)~", "0 F8", "F8", R"~("Inv Prop Debt" F3)~", "0 F8", "0 F8"}},
    {17, "B", {R"~("Shares outside of Super" F3)~", "0 F8", "F8", R"~("Margin Acc" F3)~", "0 F8", "0 F8"}},
    {18, "B", {R"~("Equity in own business" F3)~", "0 F8", "F8", R"~("Business debt" F3)~", "0 F8", "0 F8"}},
    {19, "B", {R"~("Personal Assets" F3)~", "0 F8", "F8", nullptr, nullptr, nullptr}},
    {20, "B", {R"~("Client's Super Balance" F3)~", "0 F8", "F8", nullptr, nullptr, nullptr}},
    {21, "B", {R"~("Partner's Super Balance" F3)~", "0 F8", "F8", nullptr, nullptr, nullptr}},
    {22, "B", {R"~("Total Assets" F7 t)~", "=SUM(C14:C21) F9 t", nullptr, R"~("Total Liabilities" F7 t)~", "=SUM(F14:F21) F9 t", "F3 t"}},
    {24, "B", {R"~("Net Wealth" F10 ltb)~", "=C22-F22 F11 rtb", nullptr, R"~("Rent from Investment Properties" F3)~", nullptr, "0 F8"}},
    {26, "B", {R"~("Investment Strategy" F2 LTB)~", "F2 TB", "F2 TB", "F2 TB", "F2 TB", "F2 RTB"}},
    {28, "B", {nullptr, R"~("Growth Allocation (%)" F12 ltb)~", "F12 tb", "F12 tb", "F12 rtb", nullptr}},
    {29, "B", {nullptr, R"~("Now" F12 lt)~", "F12 t", R"~("At Retirement" F12 lrt)~", R"~("From Age 85" F12 rt)~", nullptr}},
    {30, "B", {R"~("Superannuation Assets" F13 lt)~", "0 F14 lt", "F14 t", "0 F14 lrt", "0 F14 rt", nullptr}},
    {31, "B", {R"~("Non Super liquid assets" F13 lb)~", "0 F14 lb", "F14 b", "0 F14 lrb", "0 F14 rb", nullptr}},
    {33, "B", {R"~("Number of Months maintained in liquid assets when retired" F3 ltb)~", "F3 tb", "F3 tb", "F3 tb", "18 F3 rtb", nullptr}},
    {35, "B", {R"~("Superannuation / ABP Products" F2 LTB)~", "F2 TB", "F2 TB", "F2 TB", "F2 TB", "F2 RTB"}},
    {37, "B", {R"~("Client's Super: Type of Fund" F13 ltb)~", "F13 tb", "F13 tb", R"~("Industry/Corporate" F10 rtb)~", R"~("Partner's Super:" F13 ltb)~", R"~("Industry/Corporate" F15 rtb)~"}},
    {39, "B", {R"~("Insurance in Super" F13 lrt)~", R"~("Client's Insurance" F12 ltb)~", "F12 tb", "F12 tb", R"~("Partner's Insurance" F12 tb)~", "F12 rtb"}},
    {40, "B", {"F13 lrb", R"~("Death Cover" F12 ltb)~", "F12 rtb", R"~("TPD Cover" F12 lrtb)~", R"~("Death Cover" F12 lrtb)~", R"~("TPD Cover" F12 rtb)~"}},
    {41, "B", {R"~("Cover Now" F13 lrt)~", "0 F16 l", "F16 r", "0 F16 lr", "0 F16 lr", "0 F16 lrt"}},
    {42, "B", {R"~("Cover At Retirement" F13 lrb)~", "0 F16 lb", "F16 rb", "0 F16 lrb", "0 F16 lrb", "0 F16 lrb"}},
    {45, "B", {"=Results!B2 F1", "F1", "F1", "F1", "F1", "F1"}},
    {46, "B", {"F1 B", "F1 B", "F1 B", "F1 B", "F1 B", "F1 B"}},
    {47, "B", {R"~("Pre Retirement Salary, % Time Worked, Savings %" F2 LTB)~", "F2 TB", "F2 TB", "F2 TB", "F2 TB", "F2 RTB"}},
    {49, "B", {R"~("Client's Gross Salary including Super" F13 ltb)~", "F13 tb", "F13 tb", "0 F17 rtb", R"~("Partner's Gross Salary:" F13 ltb)~", "0 F18 rtb"}},
    {51, "B", {R"~("Year" F12 lrtb)~", R"~("% of time worked" F19 ltb)~", R"~("proportion saved" F12 ltb)~", "F12 rtb", R"~("% of time worked" F19 ltb)~", R"~("proportion saved" F12 lrtb)~"}},
    // The 50 yearly rows: year number, shares of time worked and of salary saved.
    {52, "B", {"1 F12 lr", "1 F20 l", "{rate} F21 l", "F21 r", "1 F20 l", "{rate} F20 lr"}},
    {53, "B", {"=+B{r-1}+1 F12 lr", "1 F20 l", "{rate} F21 l", "F21 r", "1 F20 l", "{rate} F20 lr"}, 101},
    {102, "B", {"F12 lrb", "F3 lb", "F22 lb", "F22 rb", "F3 lb", "F3 lrb"}},
    {104, "B", {"=+Results!B2 F1", "F1", "F1", "F1", "F1", "F1"}},
    {105, "B", {"F1 B", "F1 B", "F1 B", "F1 B", "F1 B", "F1 B"}},
    {106, "B", {R"~("Post Retirement Income (indexed with price inflation)" F2 LTB)~", "F2 TB", "F2 TB", "F2 TB", "F2 TB", "F2 RTB"}},
    {108, "B", {R"~("Income earned/received after retirement from sources other than current investments and social security" F3)~", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {110, "B", {R"~("Years from when the client/partner retired" F23 lt)~", "F23 t", "F23 rt", R"~("Real Expected Income While Client Alive" F23 lrtb)~", R"~("Real Expected Income While Partner Alive" F23 lrtb)~", R"~("Real Expected Joint Income *" F23 lrtb)~"}},
    {111, "B", {R"~("1 year from retirement" F12 lt)~", "F12 t", "F12 rt", "0 F8 lr", "0 F8 lr", "0 F8 lr"}},
    {112, "B", {R"~("{r-110} years from retirement" F12 l)~", "F12", "F12 r", "0 F8 lr", "0 F8 lr", "0 F8 lr"}, 129},
    {130, "B", {R"~("20+ years from retirement" F12 lb)~", "F12 b", "F12 rb", "0 F8 lrb", "0 F8 lrb", "0 F8 lrb"}},
    {131, "B", {R"~(" * We assume a 30% Reversionary reduction on 1st Death" F24 t)~", "F24 t", "F24 t", "F24 t", "F24 t", "F24 t"}},
};

// ---- Results ----

const TWidth kRsWidths[] = {
    {"A", 1083},     {"B", 1595},     {"C", 1910},  {"D", 2008},     {"R:S", 1910},   {"AA", 3347},    {"AB:AE", 2875},
    {"AF", 3347},    {"AH", 3288},    {"AI", 2875}, {"AJ", 3190},    {"AK:AL", 2875}, {"AM", 3347},    {"AN", 3347},
    {"AP", 3840},    {"AQ", 2855},    {"AR", 3584}, {"AS:AT", 2855}, {"AU", 3190},    {"AV", 3840},    {"AW", 2855},
    {"AX", 3840},    {"AY", 2855},    {"AZ", 3190}, {"BA:BB", 2855}, {"BC", 3032},    {"BD", 2855},    {"BE:BF", 2934},
    {"BG:BH", 3091}, {"BI", 2894},    {"BJ:BP", 3091}, {"BQ", 3584}, {"BR:BU", 2855}, {"BV", 3190},    {"BW", 3584},
    {"BX", 3190},    {"BY:CB", 2855}, {"CC", 2934}, {"CD", 3190},    {"CE", 2934},    {"CF", 3190},    {"CM:CN", 2855},
    {"CO:CP", 2934}};
// Rows 2 to 11 and row 14 get 258 and the heading row 12 gets 1117. Row 13, the first yearly row,
// is not listed.
const THeight kRsHeights[] = {{2, 11, 258}, {14, 14, 258}, {12, 12, 1117}};
// Row 12, the tall heading row over the yearly columns, is the only Results row given a row
// format, with the value 0.
const TRowFormat kRsRowFormats[] = {{12, 0}};
// The first six ranges join B:L on rows 2, 3, 4, 6, 7 and 8 of the detail box; row 5 stays
// unjoined. The rest build the two heading bands on rows 10 and 11 over the column groups.
// BG10:BP11, CG10:CL11 and CM10:CP11 span both rows, and CE10:CE12 and CF10:CF12 take all three
// heading rows because those columns have a single title.
const TMerge kRsMerges[] = {
    {"B2:L2"},     {"B3:L3"},     {"B4:L4"},     {"B6:L6"},     {"B7:L7"},     {"B8:L8"},     {"G10:S10"},
    {"T10:Z10"},   {"AA10:BF10"}, {"BG10:BP11"}, {"BQ10:CD10"}, {"CE10:CE12"}, {"CF10:CF12"}, {"CG10:CL11"},
    {"CM10:CP11"}, {"C11:D11"},   {"E11:F11"},   {"G11:Q11"},   {"R11:S11"},   {"T11:U11"},   {"V11:X11"},
    {"Y11:Z11"},   {"AA11:AG11"}, {"AH11:AO11"}, {"AP11:AW11"}, {"AX11:BD11"}, {"BE11:BF11"}, {"BQ11:BW11"},
    {"BX11:CD11"}};
// The calculation-detail box, filled by the export.
const TBlock kRsBlocks[] = {{"B2:L6", "F25", "B2:L8"}, {"B7:L7", "F26", "B2:L8"}, {"B8:L8", "F25", "B2:L8"}};
// Rows 10, 11 and 12 (headings), the yearly rows 13 to 112, the closing row 113.
const TColLine kRsColumns[] = {
    {"B", {nullptr, nullptr, R"~("yr" F32 LRTB)~", "{r-12} F30 LR", "F30 LRB"}},
    {"C", {nullptr, R"~("Age at end of yr" F30 LrT)~", R"~("Client" F32 LTB)~", "F30 L", "F30 LB"}},
    {"D", {nullptr, "F30 lRT", R"~("Partner" F32 lRTB)~", "F30 lR", "F30 lRB"}},
    {"E", {nullptr, R"~("Status at end of year" F30 LrT)~", R"~("Client" F32 LTB)~", R"~("N.A." F22 L)~", "F22 LB"}},
    {"F", {nullptr, "F30 lRT", R"~("Partner" F32 lRTB)~", R"~("N.A." F22 LR)~", "F22 LRB"}},
    {"G", {R"~("Inflation, returns, interest rates and indices" F2 LTB)~", R"~("inflation and returns" F30 LrT)~", R"~("CPI" F32 LTB)~", "F21 L", "F21 LB"}},
    {"H", {"F2 TB", "F30 lrT", R"~("Wage Inflation" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"I", {"F2 TB", "F30 lrT", R"~("Home Capital Gain" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"J", {"F2 TB", "F30 lrT", R"~("Rental yield" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"K", {"F2 TB", "F30 lrT", R"~("Cash Return" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"L", {"F2 TB", "F30 lrT", R"~("Total return on share portfolio" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"M", {"F2 TB", "F30 lrT", R"~("Return on Client's Super" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"N", {"F2 TB", "F30 lrT", R"~("Return on Partner's Super" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"O", {"F2 TB", "F30 lrT", R"~("Interest rate on Mortgage bond" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"P", {"F2 TB", "F30 lrT", R"~("Interest rate on Credit Card" F32 lrTB)~", "F21 lr", "F21 lrB"}},
    {"Q", {"F2 TB", "F30 lRT", R"~("Interest rate on Margin Acc" F32 RTB)~", "F21 R", "F21 RB"}},
    {"R", {"F2 TB", R"~("Inflation Index" F30 LrT)~", R"~("Price Inflation" F32 LrTB)~", "F35 Lr", "F39 LrB"}},
    {"S", {"F2 RTB", "F30 lRT", R"~("Wage Inflation" F32 lRTB)~", "F35 lR", "F39 lRB"}},
    {"T", {R"~("Active Income and Retirement Savings p.a." F2 LTB)~", R"~("Employment Income" F30 LrT)~", R"~("Client's Salary" F32 LrTB)~", "0 F36 Lr", "F36 LrB"}},
    {"U", {"F2 TB", "F30 lRT", R"~("Partner's Salary" F32 lRTB)~", "0 F36 lR", "F36 lRB"}},
    {"V", {"F2 TB", R"~("Income in retirement" F30 LrTB)~", R"~("Client's Income " F32 LrTB)~", "0 F36 Lr", "F36 LrB"}},
    {"W", {"F2 TB", "F30 lrTB", R"~("Partner's Income" F32 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"X", {"F2 TB", "F30 lRTB", R"~("Joint Income with 30% reversion" F32 lRTB)~", "0 F36 lR", "F36 lRB"}},
    {"Y", {"F2 TB", R"~("Retirement Savings p.a." F30 LrT)~", R"~("Client's Savings" F32 LrTB)~", "0 F36 Lr", "F36 LrB"}},
    {"Z", {"F2 RTB", "F30 lRT", R"~("Partner's Savings" F32 lRTB)~", "0 F36 lR", "F36 lRB"}},
    {"AA", {R"~("Balance Sheet, excluding Super" F2 LTB)~", R"~("Primary Residence" F31 LrTB)~", R"~("Home value at the start of the year" F33 LrTB)~", "0 F37 Lr", "F37 LrB"}},
    {"AB", {"F2 TB", "F31 lrTB", R"~("Value of Mortgage Bond start of year" F33 lrTB)~", "0 F37 lr", "F37 lrB"}},
    {"AC", {"F2 TB", "F31 lrTB", R"~("Capital Gain over the year" F33 lrTB)~", "0 F37 lr", "F37 lrB"}},
    {"AD", {"F2 TB", "F31 lrTB", R"~("Interest Owing" F33 lrTB)~", "0 F37 lr", "F37 lrB"}},
    {"AE", {"F2 TB", "F31 lrTB", R"~("Interest / Capital Debt Repayments" F33 lrTB)~", "0 F37 lr", "F37 lrB"}},
    {"AF", {"F2 TB", "F31 lrTB", R"~("Home Value at the end of the year" F33 lrTB)~", "0 F37 lr", "F37 lrB"}},
    {"AG", {"F2 TB", "F31 lRTB", R"~("Value of Mortgage Bond end of year" F32 lRTB)~", "0 F36 lR", "F36 lRB"}},
    {"AH", {"F2 TB", R"~("Investment Properties" F31 LrTB)~", R"~("Investment property value start of the year" F33 LrTB)~", "0 F36 Lr", "F36 LrB"}},
    {"AI", {"F2 TB", "F31 lrTB", R"~("Value of Inv Prop Debt start of year" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AJ", {"F2 TB", "F31 lrTB", R"~("Capital Gain over the year" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AK", {"F2 TB", "F31 lrTB", R"~("Interest Owing" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AL", {"F2 TB", "F31 lrTB", R"~("Interest / Capital Debt Repayments" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AM", {"F2 TB", "F31 lrTB", R"~("Rental Income received" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AN", {"F2 TB", "F31 lrTB", R"~("Investment Property Value end of the year" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AO", {"F2 TB", "F31 lRTB", R"~("Value of Inv Prop Debt end of year" F33 lRTB)~", "0 F36 lR", "F36 lRB"}},
    {"AP", {"F2 TB", R"~("Share Portfolio (outside of super)" F31 LrTB)~", R"~("Share Portfolio Balance at start of year" F33 LrTB)~", "0 F36 Lr", "F36 LrB"}},
    {"AQ", {"F2 TB", "F31 lrTB", R"~("Margin Account" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AR", {"F2 TB", "F31 lrTB", R"~("Capital Gain" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AS", {"F2 TB", "F31 lrTB", R"~("Interest Paid on Margin Account" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AT", {"F2 TB", "F31 lrTB", R"~("Margin debt repayment" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AU", {"F2 TB", "F31 lrTB", R"~("Dividends earned (with franking credits)" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AV", {"F2 TB", "F31 lrTB", R"~("Share Portfolio at end of year" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AW", {"F2 TB", "F31 lRTB", R"~("Share Portfolio Balance at end of year" F33 lRTB)~", "0 F36 lR", "F36 lRB"}},
    {"AX", {"F2 TB", R"~("Cash / Term Deposits and Credit Card" F30 LrTB)~", R"~("Cash holdings at the start of the year" F33 LrTB)~", "0 F36 Lr", "F36 LrB"}},
    {"AY", {"F2 TB", "F30 lrTB", R"~("Credit Card Balance at the start of the year" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"AZ", {"F2 TB", "F30 lrTB", R"~("Interest Earned on Cash Holdings" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BA", {"F2 TB", "F30 lrTB", R"~("Credit Card Debt Repayments" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BB", {"F2 TB", "F30 lrTB", R"~("Credit Card Interest Charged" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BC", {"F2 TB", "F30 lrTB", R"~("Cash holdings at end of the year" F33 LrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BD", {"F2 TB", "F30 lRTB", R"~("Credit Card Balance at end of the year" F33 lRTB)~", "0 F36 lR", "F36 lRB"}},
    {"BE", {"F2 TB", R"~("Non Financial Assets" F31 LRTB)~", R"~("Non Financial Assets - start of the year" F33 LRTB)~", "0 F36 LR", "F36 LRB"}},
    {"BF", {"F2 TB", "F31 LTB", R"~("Non Financial Assets - end of the year" F33 LTB)~", "0 F36 L", "F36 LB"}},
    {"BG", {R"~("Tax Payable" F27 LrT)~", "F27 LrB", R"~("Household taxable income earned" F33 LrTB)~", "0 F36 Lr", "F36 LrB"}},
    {"BH", {"F27 lrT", "F27 lrB", R"~("Taxable expense  offsets" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BI", {"F27 lrT", "F27 lrB", R"~("Long Gains" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BJ", {"F27 lrT", "F27 lrB", R"~("Release of deferred tax asset" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BK", {"F27 lrT", "F27 lrB", R"~("Deferred Tax Asset" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BL", {"F27 lrT", "F27 lrB", R"~("Long Taxable Gains" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BM", {"F27 lrT", "F27 lrB", R"~("Household net taxable Income" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BN", {"F27 lrT", "F27 lrB", R"~("Client Tax Due" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BO", {"F27 lrT", "F27 lrB", R"~("Partner Tax Due" F33 lrTB)~", "0 F36 lr", "F36 lrB"}},
    {"BP", {"F27 lRT", "F27 lB", R"~("Total Tax Paid" F33 lTB)~", "0 F36 l", "F36 lB"}},
    {"BQ", {R"~("Superannuation / Account Based Pension account balance" F2 LTB)~", R"~("Client's Super/ABP Account" F31 LrT)~", R"~("Client's Account Balance Start of Year" F33 Lrtb)~", "0 F36 Lr", "F36 LrB"}},
    {"BR", {"F2 TB", "F31 lrT", R"~("Contributions Paid, gross of Tax" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"BS", {"F2 TB", "F31 lrT", R"~("Contribution Tax" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"BT", {"F2 TB", "F31 lrT", R"~("Admin Fees" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"BU", {"F2 TB", "F31 lrT", R"~("Insurance Premiums Paid" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"BV", {"F2 TB", "F31 lrT", R"~("Return  (net of investmend fees & tax)" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"BW", {"F2 TB", "F31 lRT", R"~("Client's Account Balance End of Year" F33 lRtb)~", "0 F36 lR", "F36 lRB"}},
    {"BX", {"F2 TB", R"~("Partner's Super/ABP Account" F31 rT)~", R"~("Partner's Account Balance Start of Year" F33 rtb)~", "0 F36 r", "F36 rB"}},
    {"BY", {"F2 TB", "F31 lrT", R"~("Contributions Paid, gross of Tax" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"BZ", {"F2 TB", "F31 lrT", R"~("Contribution Tax" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"CA", {"F2 TB", "F31 lrT", R"~("Admin Fees" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"CB", {"F2 TB", "F31 lrT", R"~("Insurance Premiums Paid" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"CC", {"F2 TB", "F31 lrT", R"~("Return  (net of investmend fees & tax)" F33 lrtb)~", "0 F36 lr", "F36 lrB"}},
    {"CD", {"F2 RTB", "F31 lRT", R"~("Partner's Account Balance End of Year" F33 lRtb)~", "0 F36 lR", "F36 lRB"}},
    {"CE", {R"~("Age Pension Receipt" F28 LRT)~", "F28 LR", "F28 LRB", "0 F37 LR", "F37 LRB"}},
    {"CF", {R"~("Net Cashflow Received" F28 LRT)~", "F28 LR", "F28 LRB", "0 F37 LR", "F37 LRB"}},
    {"CG", {R"~("Assets sold to finance consumption or to maintain Liquidity Buffer" F29 LT)~", "F29 LB", R"~("Minimum Withdrawal from ABP" F32 LrTB)~", "0 F38 Lr", "F38 LrB"}},
    {"CH", {"F29 T", "F29 B", R"~("Cash Usage" F32 lrTB)~", "0 F38 lr", "F38 lrB"}},
    {"CI", {"F29 T", "F29 B", R"~("Additional withdrawal from Super" F32 lrTB)~", "0 F38 lr", "F38 lrB"}},
    {"CJ", {"F29 T", "F29 B", R"~("Sale of Investment Properties" F32 lrTB)~", "0 F38 lr", "F38 lrB"}},
    {"CK", {"F29 T", "F29 B", R"~("Home Equity Release" F32 lrTB)~", "0 F38 lr", "F38 lrB"}},
    {"CL", {"F29 RT", "F29 RB", R"~("Asset Release for Liquidity" F32 lRTB)~", "0 F38 lR", "F38 lRB"}},
    {"CM", {R"~("Simulated Consumption vs Goal " F27 LrT)~", "F27 LrB", R"~("Minimum Essential Needs" F33 LrTB)~", "0 F37 Lr", "F37 LrB"}},
    {"CN", {"F27 lrT", "F27 lrB", R"~("Desired Discretionary Spending" F33 lrTB)~", "0 F37 lr", "F37 lrB"}},
    {"CO", {"F27 lrT", "F27 lrB", R"~("Amount Consumed" F33 lrTB)~", "0 F37 lr", "F37 lrB"}},
    {"CP", {"F27 lRT", "F27 lRB", R"~("Consumption Desire" F33 lRTB)~", "0 F37 lR", "F37 lRB"}},
};
// Each column in kRsColumns has five strings, one per slot. Slot i runs from the i-th row of the
// first list to the i-th row of the second. Slots 0 to 2 cover rows 10, 11 and 12; slot 3 covers
// rows 13 to 112; slot 4 covers row 113. Column B's "{r-12}" in slot 3 therefore numbers the years
// 1 at row 13 to 100 at row 112.
const TColTable kRsTable = {5, {10, 11, 12, 13, 113}, {10, 11, 12, 112, 113}, kRsColumns, int(std::size(kRsColumns))};
// After the table, row 12 gets the F34 format in the four columns CQ to CT, right of the last
// table column CP, with no values.
const TRowCells kRsAfter[] = {{12, "CQ", {"F34", "F34", "F34", "F34"}}};

// ---- Balance Sheet ----

const TWidth kBsWidths[] = {{"A", 483},   {"B", 3043},   {"C", 2218}, {"D", 2019}, {"E", 312},  {"F", 1024}, {"G", 1507},
                            {"H", 1792},  {"K", 227},    {"L", 2133}, {"M", 284},  {"O", 2872}, {"P:Q", 2730},
                            {"R", 2531},  {"S", 2474},   {"T", 2673}, {"U", 3128}, {"V", 540},  {"W", 3413}};
// Rows 1 to 2 and 4 to 5 get 276 and row 6, which holds the column headings, gets 804. Row 3 is
// not listed.
const THeight kBsHeights[] = {{1, 2, 276}, {4, 5, 276}, {6, 6, 804}};
// L5:L6 lets the "Inflation Index" heading at L5 span both heading rows. N5:U5 is the banner over
// the eight balance-sheet columns N to T and the Net Wealth column U.
const TMerge kBsMerges[] = {{"G2:H2"}, {"I2:J2"}, {"B5:D5"}, {"G5:H5"}, {"I5:J5"}, {"L5:L6"}, {"N5:U5"}};
// Rows 2, 5 and 6 each appear twice, once starting at column B for the chart data and once
// starting at N for the balance-sheet table, so the two lists write different cells of the same
// row. In row 2 the B-start list reaches I2 with the text "Real Dollars (CPI)", one of the strings
// the column L formula compares BalanceSheetDeflator with. N3 and N4 show Results!B7 and B8 from
// the detail box.
const TRowCells kBsRows[] = {
    {2, "B", {nullptr, nullptr, nullptr, nullptr, nullptr, R"~("Show amounts:" F30 LTB)~", "F30 RTB", R"~("Real Dollars (CPI)" F30 LTB)~", "F30 RTB", nullptr, nullptr}},
    {5, "B", {R"~("Chart Labels / Data" F30 LTB)~", "F30 TB", "F30 RTB", nullptr, nullptr, R"~("Ages" F30 LrT)~", "F30 lRT", R"~("Status" F30 LrT)~", "F30 lRT", nullptr, R"~("Inflation Index" F32 LRT)~"}},
    {6, "B", {R"~("Chart X-Axis Label" F32 LRTB)~", R"~("Client Retires" F32 LTB)~", R"~("Partner Retires" F32 LRTB)~", nullptr, R"~("yr" F32 LRTB)~", R"~("Client" F32 LTB)~", R"~("Partner" F32 lRTB)~", R"~("Client" F32 LTB)~", R"~("Partner" F32 lRTB)~", nullptr, "F32 LRB"}},
    {2, "N", {R"~(="Balance Sheet over time for: "&Results!B2 F7)~", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {3, "N", {"=Results!B7 F3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {4, "N", {"=Results!B8 F3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {5, "N", {R"~("Balance Sheet Over Time (Values are at the start of each year)" F30 LTB)~", "F30 TB", "F30 TB", "F30 TB", "F30 TB", "F30 TB", "F30 TB", "F30 RTB"}},
    {6, "N", {R"~("Home" F32 LrTB)~", R"~("Investment properties" F32 lrTB)~", R"~("Share Portfolio" F32 lrTB)~", R"~("Cash" F32 lrTB)~", R"~("Non financial assets" F32 lrTB)~", R"~("Super Client" F32 lrTB)~", R"~("Super Partner" F32 lrTB)~", R"~("Net Wealth" F32 lRTB)~"}},
};
// Year r - 6 in sheet row r reads Results row r + 6; its deflator is the index at the end of the year before.
const TColLine kBsColumns[] = {
    {"B", {R"~(="client age "&TEXT(G{r},"0") F22 LR)~"}},
    {"C", {R"~(=IF(I{r}="Retires",1,0) F3)~"}},
    {"D", {R"~(=IF(J{r}="Retires",1,0) F3 LR)~"}},
    {"F", {"{r-6} F30 LR"}},
    {"G", {"=Results!C{r+6} F30 L"}},
    {"H", {"=Results!D{r+6} F30 lR"}},
    {"I", {"=Results!E{r+6} F22 L"}},
    {"J", {"=Results!F{r+6} F22 LR"}},
    {"L", {R"~(=IF(BalanceSheetDeflator="Nominal Dollars",1,IF(BalanceSheetDeflator="Real Dollars (CPI)",IF(Results!R{r+5}<=0,1,Results!R{r+5}),IF(Results!S{r+5}<=0,1,Results!S{r+5}))) F40 LR)~"}},
    {"N", {"=(Results!AA{r+6}-Results!AB{r+6})/L{r} F36 Lr"}},
    {"O", {"=(Results!AH{r+6}-Results!AI{r+6})/L{r} F36 lr"}},
    {"P", {"=(Results!AP{r+6}-Results!AQ{r+6})/L{r} F36 lr"}},
    {"Q", {"=(Results!AX{r+6}-Results!AY{r+6})/L{r} F36 lr"}},
    {"R", {"=(Results!BE{r+6})/L{r} F36 lr"}},
    {"S", {"=(Results!BQ{r+6})/L{r} F36 lr"}},
    {"T", {"=(Results!BX{r+6})/L{r} F36 lr"}},
    {"U", {"=SUM(N{r}:T{r}) F36 lR"}},
};
// A single slot runs from row 7 to row 106, so "{r-6}" in column F numbers the years 1 to 100.
// Each row r reads Results row r + 6, which is 13 to 112, exactly the Results yearly rows. Column
// L reads Results row r + 5, the row above. It falls back to 1 when that index is zero or less,
// because N to T divide by L{r}.
const TColTable kBsTable = {1, {7}, {106}, kBsColumns, int(std::size(kBsColumns))};
// In the table, row 7's L formula would read Results row 12, which is a heading, so this entry
// writes the constant 1 there instead. It sits in the after-table list so that it replaces the
// table's formula rather than being replaced by it. Row 107 closes the table below the last year,
// row 106, with cells that carry formats only, in the B to M and N to U spans.
const TRowCells kBsAfter[] = {
    // The first year has no year before it.
    {7, "L", {"1 F40 LR"}},
    {107, "B", {"F22 LRB", "F3 B", "F3 LRB", nullptr, "F30 LRB", "F30 LB", "F30 lRB", "F30 LB", "F30 LRB", nullptr,
                "F40 LRB", "F35"}},
    {107, "N", {"F36 LrB", "F36 lrB", "F36 lrB", "F36 lrB", "F36 lrB", "F36 lrB", "F36 lrB", "F36 lRB"}},
};

// ---- ForecastSettings ----

const TWidth kFsWidths[] = {{"A", 967}, {"B", 7509}, {"C", 4288}};
// Only the title row 2 is joined, across both used columns B and C.
const TMerge kFsMerges[] = {{"B2:C2"}};
// Labels sit in column B and settings in column C, rows 2 to 18. The values written are the texts
// "Best Estimate" and "N.A." and the numbers 5 and 0; rows 3, 7, 15 and 18 carry formats only.
const TRowCells kFsRows[] = {
    {2, "B", {R"~("Settings specific to this single forecast" F2 ltb)~", "F2 rtb"}},
    {3, "B", {"F3 l", "F3 r"}},
    {4, "B", {R"~("Investment Simulation" F7 l)~", "F3 r"}},
    {5, "B", {R"~("Investment Simulation Type" F3 l)~", R"~("Best Estimate" F22 r)~"}},
    {6, "B", {R"~("Investment Simulation Percentile/Number" F3 l)~", R"~("N.A." F22 r)~"}},
    {7, "B", {"F3 l", "F22 r"}},
    {8, "B", {R"~("Demographic Simulation" F7 l)~", "F22 r"}},
    {9, "B", {R"~("Demographic Simulation Type" F3 l)~", R"~("Best Estimate" F22 r)~"}},
    {10, "B", {R"~("Demographic Percentile" F3 l)~", R"~("N.A." F22 r)~"}},
    {11, "B", {R"~("Demographic assumption: years over life expectancy" F3 l)~", "5 F22 r"}},
    {12, "B", {R"~("Demographic Results" F7 l)~", "F22 r"}},
    {13, "B", {R"~("Yr Client Dies" F3 l)~", "0 F22 r"}},
    {14, "B", {R"~("Yr Partner Dies" F3 l)~", "0 F22 r"}},
    {15, "B", {"F3 l", "F22 r"}},
    {16, "B", {R"~("Consumption Parameters" F7 l)~", "F22 r"}},
    {17, "B", {R"~("Annual Consumption in Retirement" F3 l)~", "0 F22 r"}},
    {18, "B", {"F3 lb", "F3 rb"}},
};

// Takes an array by reference so its extent N is deduced at compile time. Each table's length is
// thus computed from the array itself and cannot drift from it when entries are added or removed.
template <typename T, size_t N>
constexpr int count(const T (&)[N])
{
    // N is never zero here, since C++ arrays cannot be empty. A sheet without some kind of table
    // passes nullptr and 0 instead of calling count.
    return int(N);
}

} // namespace

// Client Data uses no blocks, no column table and no after-table cells; all its content comes from
// the row lists.
const TLayout &ClientData()
{
    // The fields go in pairs of pointer and count, in this order: widths, heights, row formats,
    // merges, blocks and row cells. Then come the column-table pointer, the after-table cells and
    // their count.
    static const TLayout l{kCdWidths, count(kCdWidths), kCdHeights, count(kCdHeights), kCdRowFormats,
                           count(kCdRowFormats), kCdMerges, count(kCdMerges), nullptr, 0, kCdRows, count(kCdRows),
                           nullptr, nullptr, 0};
    // The function-local static is built once, on the first call, and C++ makes that first
    // initialisation thread-safe. The returned reference stays valid for the rest of the program.
    return l;
}

// Results has no row-cell lists; its cells come from the detail-box blocks, the column table and
// the CQ to CT formats on row 12.
const TLayout &Results()
{
    // The row-cell slot is nullptr, 0, while the blocks and &kRsTable fill the slots that Client
    // Data leaves empty.
    static const TLayout l{kRsWidths, count(kRsWidths), kRsHeights, count(kRsHeights), kRsRowFormats,
                           count(kRsRowFormats), kRsMerges, count(kRsMerges), kRsBlocks, count(kRsBlocks), nullptr, 0,
                           &kRsTable, kRsAfter, count(kRsAfter)};
    // Callers share this single instance, and no caller can change it through the const reference.
    return l;
}

// Balance Sheet combines both kinds of content: row lists for the headings at B and N, and a
// column table for the 100 yearly rows.
const TLayout &BalanceSheet()
{
    // Row formats and blocks are absent, so those slots are nullptr, 0. The table pointer and the
    // after-table cells carry the yearly rows and the closing row 107.
    static const TLayout l{kBsWidths, count(kBsWidths), kBsHeights, count(kBsHeights), nullptr, 0, kBsMerges,
                           count(kBsMerges), nullptr, 0, kBsRows, count(kBsRows), &kBsTable, kBsAfter,
                           count(kBsAfter)};
    // The same single static instance is returned on every call.
    return l;
}

// ForecastSettings is the simplest layout: widths, one merge and the row lists only.
const TLayout &ForecastSettings()
{
    // Heights, row formats, blocks, the column table and the after-table cells are all absent.
    // Their slots are nullptr, 0, or just nullptr for the table pointer.
    static const TLayout l{kFsWidths, count(kFsWidths), nullptr, 0, nullptr, 0, kFsMerges, count(kFsMerges),
                           nullptr, 0, kFsRows, count(kFsRows), nullptr, nullptr, 0};
    // Like the other accessors, this returns a reference to a static built on the first call.
    return l;
}

} // namespace audit::layout
