/*
 * Turns a client record, the two ages, the adviser and the spending target into the placeholder
 * texts of a statement of advice. ClientDetailsFields builds the list in replacement order from
 * the smaller helpers here: fund type names, ages cut down to a tenth, employment status, net
 * wealth, and number, currency and date formats. Each partner entry passes through a filter that
 * blanks it for a single client.
 */
#include "ClientFields.h"

#include "ForecastDisplay.h"
#include "Utilities.h"

#include <cmath>

QString SuperFundTypeText(const QString &code)
{
    // Only the first non-blank character counts, in any case, so " retail" and "Retail Fund" both
    // give Retail.
    const QString t = code.trimmed().left(1).toUpper();
    if (t == QLatin1String("I"))
        return QStringLiteral("Industry");
    if (t == QLatin1String("R"))
        return QStringLiteral("Retail");
    if (t == QLatin1String("S"))
        return QStringLiteral("SMSF");
    return QString();
}

float ShownAge(const QDate &dob, const QDate &today)
{
    // An invalid date on either side gives age 0.
    if (!dob.isValid() || !today.isValid())
        return 0;
    // Whole days over 365.25, times ten, floored: 21433 days is 586.8 tenths and reads 58.6. The
    // 1e-9 stops an exact tenth from falling below itself.
    return float(std::floor(double(dob.daysTo(today)) * 10.0 / 365.25 + 1e-9) / 10.0);
}

// A tenth held in a float may sit a hair below itself (0.7f is 0.69999...).
float ShownAge(float years) { return float(std::floor(double(years) * 10.0 + 1e-3) / 10.0); }

QString AgeText(float shownAge, const QLocale &locale) { return locale.toString(double(shownAge), 'f', 1); }

// trunc cuts toward zero: 65 - 64.7 gives 0, and 65 - 67.5 gives -2.
int YearsToRetirement(int retirementAge, float age) { return int(std::trunc(float(retirementAge) - age)); }

namespace {

QString employment(int NRA, float age, float salary)
{
    // The test is strict, so a person exactly at the retirement age is judged by salary.
    if (float(NRA) < age)
        return QStringLiteral("Retired");
    return salary != 0 ? QStringLiteral("Employed") : QStringLiteral("Not working");
}

} // namespace

QString ClientEmploymentStatus(const TClient &c, float x) { return employment(c.NRA, x, c.Salary1); }

QString PartnerEmploymentStatus(const TClient &c, float y) { return employment(c.PartnerNRA, y, c.Salary2); }

float NetWealth(const TClient &c, bool couple)
{
    // The sum is taken in float. Salary and rent are not part of it, and the partner's super is
    // added below only for a couple.
    float w = (c.Cash + c.Shares + c.Home + c.NonFinAssets + c.Super1 + c.InvProperties)
              - (c.CreditCard + c.Mortgage + c.InvPropDebt + c.MarginAcc);
    if (couple)
        w += c.Super2;
    return w;
}

// AmountText already writes every digit of a whole number with separators.
QString FieldNumberText(double value, const QLocale &locale) { return AmountText(value, locale); }

QString FieldCurrencyText(double value, const QLocale &locale)
{
    // The amount is rounded first and a rounded zero is written as 0.0, so -0.4 prints as zero
    // with no minus sign.
    const double r = std::round(value);
    return locale.toCurrencyString(r == 0 ? 0.0 : r, QString(), 0);
}

QString ReportDateText(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, QStringLiteral("yyyy MMM dd"));
}

TFieldValues ClientDetailsFields(const TClientFieldSource &s, const QLocale &locale)
{
    const TClient &c = s.Client;
    const bool couple = s.Couple;
    const auto num = [&locale](double v) { return FieldNumberText(v, locale); };
    const auto whole = [](int v) { return QString::number(v); };
    // The value is built either way and dropped for a single client, so partner fields read
    // whatever the record holds.
    const auto partner = [couple](const QString &v) { return couple ? v : QString(); };

    // Several placeholders share one source (FirstName and Name1, Surname and Surname1, Name2 and
    // PartnerFirstName), so a template may use either spelling.
    return TFieldValues{
        // The client.
        {QStringLiteral("<<SOADate>>"), ReportDateText(s.Now.date(), locale)},
        {QStringLiteral("<<if_c_and>>"), partner(QStringLiteral("and"))},
        {QStringLiteral("<<Title1>>"), c.Title},
        {QStringLiteral("<<FirstName>>"), c.Name},
        {QStringLiteral("<<Name1>>"), c.Name},
        {QStringLiteral("<<Surname>>"), c.Surname},
        {QStringLiteral("<<Surname1>>"), c.Surname},
        {QStringLiteral("<<Gender1>>"), c.Gender},
        {QStringLiteral("<<Health1>>"), c.Health},
        {QStringLiteral("<<age1>>"), AgeText(ShownAge(c.DOB, s.Now.date()), locale)},
        {QStringLiteral("<<DOB1>>"), DateToISOText(c.DOB)},
        {QStringLiteral("<<Employment1>>"), ClientEmploymentStatus(c, s.x)},
        {QStringLiteral("<<Salary1>>"), num(c.Salary1)},
        // The partner: nothing for a single client.
        {QStringLiteral("<<Title2>>"), partner(c.PartnerTitle)},
        {QStringLiteral("<<PartnerFirstName>>"), partner(c.PartnerName)},
        {QStringLiteral("<<Name2>>"), partner(c.PartnerName)},
        {QStringLiteral("<<PartnerSurname>>"), partner(c.PartnerSurname)},
        {QStringLiteral("<<Surname2>>"), partner(c.PartnerSurname)},
        {QStringLiteral("<<Gender2>>"), partner(c.PartnerGender)},
        {QStringLiteral("<<Health2>>"), partner(c.PartnerHealth)},
        {QStringLiteral("<<age2>>"), partner(AgeText(ShownAge(c.PartnerDOB, s.Now.date()), locale))},
        {QStringLiteral("<<DOB2>>"), partner(DateToISOText(c.PartnerDOB))},
        {QStringLiteral("<<Employment2>>"), partner(PartnerEmploymentStatus(c, s.y))},
        {QStringLiteral("<<Salary2>>"), partner(num(c.Salary2))},
        // The balance sheet, single or couple.
        {QStringLiteral("<<Cash>>"), num(c.Cash)},
        {QStringLiteral("<<Home>>"), num(c.Home)},
        {QStringLiteral("<<InvProp >>"), num(c.InvProperties)},
        {QStringLiteral("<<Shares>>"), num(c.Shares)},
        {QStringLiteral("<<PersAssets>>"), num(c.NonFinAssets)},
        {QStringLiteral("<<Super1>>"), num(c.Super1)},
        // The partner's super, like net wealth, only for a couple.
        {QStringLiteral("<<Super2>>"), partner(num(c.Super2))},
        {QStringLiteral("<<Loan>>"), num(c.CreditCard)},
        {QStringLiteral("<<Mortgage>>"), num(c.Mortgage)},
        {QStringLiteral("<<InvPropDebt>>"), num(c.InvPropDebt)},
        {QStringLiteral("<<MarginAcc>>"), num(c.MarginAcc)},
        {QStringLiteral("<<loan_n>>"), whole(c.CreditCardRepay)},
        {QStringLiteral("<<mort_n>>"), whole(c.MortgageRepay)},
        {QStringLiteral("<<i_prop_n>>"), whole(c.InvPropRepay)},
        {QStringLiteral("<<margin_n>>"), whole(c.MarginRepay)},
        // Super funds, wealth, rent.
        {QStringLiteral("<<SuperFund1>>"), SuperFundTypeText(c.ClientSuperFund)},
        {QStringLiteral("<<SuperFund2Description>>"),
         partner(QStringLiteral("At a ") + SuperFundTypeText(c.PartnerSuperFund) + QStringLiteral(" Superannuation Fund"))},
        {QStringLiteral("<<Name2SuperFund>>"), partner(c.PartnerName + QStringLiteral("'s superannuation"))},
        {QStringLiteral("<<NetWealth>>"), num(NetWealth(c, couple))},
        {QStringLiteral("<<Rent>>"), num(c.RentIncome)},
        // The adviser and the target.
        {QStringLiteral("<<AdviserName>>"), s.Adviser.Name},
        {QStringLiteral("<<AdviserQual>>"), s.Adviser.Qual},
        {QStringLiteral("<<AdviserCompany>>"), s.Adviser.Company},
        {QStringLiteral("<<AdviserAddress1>>"), s.Adviser.Address1},
        {QStringLiteral("<<AdviserAddress2>>"), s.Adviser.Address2},
        {QStringLiteral("<<AdviserContactNumber>>"), s.Adviser.ContactNumber},
        // A goal never set (saved as 0) is no goal of $0: nothing to name.
        {QStringLiteral("<<suscons_target>>"),
         s.DesiredConsumption > 0 ? FieldCurrencyText(s.DesiredConsumption, locale) : QString()},
    };
}
