// The client and adviser fields of a statement of advice: single against
// couple, employment by age and salary, net wealth, and the formats in the
// Australian locale.
#include "ClientFields.h"

#include <QTest>

namespace {

// The Australian English locale every check here formats with: commas group thousands, and
// FieldCurrencyText writes a negative amount in brackets, as the formats rows show.
const QLocale kAU(QLocale::English, QLocale::Australia);

// A couple with every field set to something recognisable.
TClientFieldSource coupleSource()
{
    // Each call builds a fresh source, so a test that edits its copy, as the single and adviser
    // tests do, leaves every other test's source as set below.
    TClientFieldSource s;
    TClient &c = s.Client;
    c.Title = QStringLiteral("Mrs");
    c.Name = QStringLiteral("Jane");
    c.Surname = QStringLiteral("Citizen");
    c.Gender = QStringLiteral("Female");
    c.Health = QStringLiteral("Good");
    c.DOB = QDate(1962, 3, 14);
    c.NRA = 67;
    // The fraction is rounded away in <<Salary1>>: 85000.4 is expected as "85,000".
    c.Salary1 = 85000.4f;
    c.PartnerTitle = QStringLiteral("Mr");
    c.PartnerName = QStringLiteral("Bob");
    c.PartnerSurname = QStringLiteral("Citizen");
    c.PartnerGender = QStringLiteral("Male");
    c.PartnerHealth = QStringLiteral("Poor");
    c.PartnerDOB = QDate(1960, 11, 2);
    // The partner's retirement age of 60 is below the 63.8 computed for <<age2>>, so
    // <<Employment2>> is expected as "Retired" despite the 40,000 salary, as in the "just past
    // retirement, salary" employment row.
    c.PartnerNRA = 60;
    c.Salary2 = 40000;
    c.Cash = 10000;
    c.Shares = 20000;
    // The assets counted in <<NetWealth>> are Cash, Shares, Home, NonFinAssets, Super1 and
    // InvProperties: 10,000 + 20,000 + 700,000 + 30,000 + 250,000 + 400,000 = 1,410,000. Super2 is
    // added only for a couple.
    c.Home = 700000;
    c.NonFinAssets = 30000;
    c.Super1 = 250000;
    c.Super2 = 120000;
    c.InvProperties = 400000;
    c.OwnBusiness = 999999; // never part of net wealth
    c.CreditCard = 5000;
    c.Mortgage = 150000;
    c.InvPropDebt = 200000;
    c.MarginAcc = 15000;
    // BusinessDebt, like OwnBusiness, stays out of the expected net wealth. The debts subtracted
    // are CreditCard, Mortgage, InvPropDebt and MarginAcc: 5,000 + 150,000 + 200,000 + 15,000 =
    // 370,000.
    c.BusinessDebt = 888888;
    c.CreditCardRepay = 2;
    c.MortgageRepay = 15;
    c.InvPropRepay = 20;
    c.MarginRepay = 5;
    c.RentIncome = 26000;
    // The one-letter code "I" is expected to show as "Industry" in <<SuperFund1>>, while the
    // partner's "Retail" appears word for word inside <<SuperFund2Description>>.
    c.ClientSuperFund = QStringLiteral("I");
    c.PartnerSuperFund = QStringLiteral("Retail");
    s.Couple = true;
    s.x = 62.4f;
    s.y = 64.6f;
    // Shown as "$65,000" in <<suscons_target>>; a goal of 0 leaves that field empty, as
    // emptyAdviserAndUnknownFund checks.
    s.DesiredConsumption = 65000;
    s.Adviser = {QStringLiteral("Alex Adviser"), QStringLiteral("CFP"), QStringLiteral("Plan Co"),
                 QStringLiteral("1 George St"), QStringLiteral("Sydney NSW 2000"), QStringLiteral("02 9999 0000")};
    // The fixed moment that dates and ages are measured from. <<SOADate>> is expected as "2024
    // Sept 05" from it, so no check depends on the day the test runs.
    s.Now = QDateTime(QDate(2024, 9, 5), QTime(16, 30));
    return s;
}

// Returns the value of the first pair whose placeholder matches. "(absent)" is not empty, so an
// isEmpty check passes only when the placeholder is present with an empty value; a missing
// placeholder fails it.
QString field(const TFieldValues &fields, const QString &placeholder)
{
    for (const auto &f : fields)
        if (f.first == placeholder)
            return f.second;
    return QStringLiteral("(absent)");
}

// Every placeholder that carries the partner. For a single client each one must be present and
// empty, not missing.
const QStringList kPartnerFields = {
    QStringLiteral("<<Title2>>"),  QStringLiteral("<<PartnerFirstName>>"), QStringLiteral("<<Name2>>"),
    QStringLiteral("<<PartnerSurname>>"), QStringLiteral("<<Surname2>>"), QStringLiteral("<<Gender2>>"),
    QStringLiteral("<<Health2>>"), QStringLiteral("<<age2>>"), QStringLiteral("<<DOB2>>"),
    QStringLiteral("<<Employment2>>"), QStringLiteral("<<Salary2>>"),
};

} // namespace

// Checks ClientDetailsFields, the employment and age helpers and the number formats against the
// couple from coupleSource and edits of it.
class TestClientFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coupleFields()
    {
        const TFieldValues f = ClientDetailsFields(coupleSource(), kAU);
        QCOMPARE(field(f, "<<SOADate>>"), QStringLiteral("2024 Sept 05"));
        QCOMPARE(field(f, "<<if_c_and>>"), QStringLiteral("and"));
        QCOMPARE(field(f, "<<Name1>>"), QStringLiteral("Jane"));
        // 22821 / 365.25 = 62.48 years, written cut down to the tenth as "62.4" rather than
        // rounded to "62.5".
        QCOMPARE(field(f, "<<age1>>"), QStringLiteral("62.4")); // 22821 days to 5 September 2024
        QCOMPARE(field(f, "<<DOB1>>"), QStringLiteral("1962-03-14"));
        QCOMPARE(field(f, "<<Salary1>>"), QStringLiteral("85,000"));
        QCOMPARE(field(f, "<<PartnerFirstName>>"), QStringLiteral("Bob"));
        QCOMPARE(field(f, "<<age2>>"), QStringLiteral("63.8")); // 23318 days: 63.84 years, from the date of birth
        QCOMPARE(field(f, "<<DOB2>>"), QStringLiteral("1960-11-02"));
        QCOMPARE(field(f, "<<Employment2>>"), QStringLiteral("Retired"));
        QCOMPARE(field(f, "<<Health2>>"), QStringLiteral("Poor"));
        QCOMPARE(field(f, "<<InvProp >>"), QStringLiteral("400,000"));
        QCOMPARE(field(f, "<<InvProp>>"), QStringLiteral("(absent)")); // only with its blank
        QCOMPARE(field(f, "<<mort_n>>"), QStringLiteral("15"));
        QCOMPARE(field(f, "<<Loan>>"), QStringLiteral("5,000"));
        QCOMPARE(field(f, "<<SuperFund1>>"), QStringLiteral("Industry"));
        QCOMPARE(field(f, "<<SuperFund2Description>>"), QStringLiteral("At a Retail Superannuation Fund"));
        // The partner's first name in the possessive; for a single client this field is empty.
        QCOMPARE(field(f, "<<Name2SuperFund>>"), QStringLiteral("Bob's superannuation"));
        // 1,410,000 of assets less 370,000 of debts, plus the partner's 120,000.
        QCOMPARE(field(f, "<<NetWealth>>"), QStringLiteral("1,160,000"));
        QCOMPARE(field(f, "<<Rent>>"), QStringLiteral("26,000"));
        QCOMPARE(field(f, "<<AdviserContactNumber>>"), QStringLiteral("02 9999 0000"));
        QCOMPARE(field(f, "<<suscons_target>>"), QStringLiteral("$65,000"));
    }

    void singleClientHasNoPartnerFields()
    {
        TClientFieldSource s = coupleSource();
        s.Couple = false;
        const TFieldValues f = ClientDetailsFields(s, kAU);
        // QVERIFY2 prints the placeholder on failure, so a partner field left filled is named in
        // the output.
        for (const QString &p : kPartnerFields)
            QVERIFY2(field(f, p).isEmpty(), qPrintable(p));
        QCOMPARE(field(f, "<<if_c_and>>"), QString());
        QCOMPARE(field(f, "<<SuperFund2Description>>"), QString());
        QCOMPARE(field(f, "<<Name2SuperFund>>"), QString());
        // A second balance left stored is no partner's: it shows nowhere, as net wealth leaves it out.
        QCOMPARE(field(f, "<<Super2>>"), QString());
        // The couple's 1,160,000 less the partner's Super2 of 120,000.
        QCOMPARE(field(f, "<<NetWealth>>"), QStringLiteral("1,040,000"));
    }

    void emptyAdviserAndUnknownFund()
    {
        TClientFieldSource s = coupleSource();
        // A default TAdviserDetails must give adviser fields that are present and empty, not
        // "(absent)".
        s.Adviser = TAdviserDetails();
        s.Client.ClientSuperFund = QStringLiteral("X");
        s.Client.PartnerSuperFund = QString();
        s.DesiredConsumption = 0;
        const TFieldValues f = ClientDetailsFields(s, kAU);
        for (const char *p : {"<<AdviserName>>", "<<AdviserQual>>", "<<AdviserCompany>>", "<<AdviserAddress1>>",
                              "<<AdviserAddress2>>", "<<AdviserContactNumber>>", "<<SuperFund1>>"})
            QVERIFY2(field(f, p).isEmpty(), p);
        // The empty partner code is expected between the words, which leaves two spaces there; no
        // other wording replaces an empty code.
        QCOMPARE(field(f, "<<SuperFund2Description>>"), QStringLiteral("At a  Superannuation Fund"));
        // No goal set: no $0 goal to name.
        QCOMPARE(field(f, "<<suscons_target>>"), QString());
    }

    void employment_data()
    {
        QTest::addColumn<int>("nra");
        QTest::addColumn<float>("age");
        QTest::addColumn<float>("salary");
        QTest::addColumn<QString>("status");
        // At an age equal to the retirement age a salary still counts as employed. Only an age
        // above it gives "Retired", even with a salary. Without a salary, at or below it, the
        // status is "Not working".
        QTest::newRow("retirement age = age, salary") << 65 << 65.0f << 50000.0f << "Employed";
        QTest::newRow("retirement age = age, no salary") << 65 << 65.0f << 0.0f << "Not working";
        QTest::newRow("just past retirement, salary") << 65 << 65.1f << 50000.0f << "Retired";
        QTest::newRow("before retirement, part of a year") << 65 << 64.9f << 0.0f << "Not working";
    }
    void employment()
    {
        QFETCH(int, nra);
        QFETCH(float, age);
        QFETCH(float, salary);
        QFETCH(QString, status);
        TClient c;
        // Client and partner get the same figures, so one row checks both status functions.
        c.NRA = c.PartnerNRA = nra;
        c.Salary1 = c.Salary2 = salary;
        QCOMPARE(ClientEmploymentStatus(c, age), status);
        QCOMPARE(PartnerEmploymentStatus(c, age), status);
    }

    // An age is the years completed by today, counted in days of a 365.25-day
    // year and cut down to a tenth: never rounded up, never to a whole year.
    void ageIsCompletedTenthsOfAYear_data()
    {
        QTest::addColumn<QDate>("dob");
        QTest::addColumn<QString>("shown");
        // 5 September 2024. 21432 days are 58.677 years (rounded 58.7, to the
        // nearest year 59); 20795 days are 56.934 (to the nearest year 57).
        QTest::newRow("x.68 years") << QDate(2024, 9, 5).addDays(-21432) << "58.6";
        QTest::newRow("x.93 years") << QDate(2024, 9, 5).addDays(-20795) << "56.9";
        // 16545 days are 45.2977 years, a day short of 45.3.
        QTest::newRow("a day short of a tenth") << QDate(2024, 9, 5).addDays(-16545) << "45.2";
        // From 1964-09-05 to 2024-09-05 there are 60 × 365 days plus 15 leap days, 21,915, exactly
        // 60 × 365.25, so the age is 60.0 with nothing to cut.
        QTest::newRow("on the 60th birthday") << QDate(1964, 9, 5) << "60.0";
        // One day fewer, 21,914 days, is 59.997 years, written as 59.9.
        QTest::newRow("the day before it") << QDate(1964, 9, 6) << "59.9";
    }
    void ageIsCompletedTenthsOfAYear()
    {
        QFETCH(QDate, dob);
        QFETCH(QString, shown);
        TClientFieldSource s = coupleSource();
        s.Client.DOB = dob;
        s.Client.PartnerDOB = dob;
        const TFieldValues f = ClientDetailsFields(s, kAU);
        QCOMPARE(field(f, "<<age1>>"), shown);
        QCOMPARE(field(f, "<<age2>>"), shown);
        // ShownAge and AgeText are also called directly at the same moment as coupleSource's Now,
        // so the helpers must agree with the fields.
        QCOMPARE(AgeText(ShownAge(dob, QDate(2024, 9, 5)), kAU), shown);
    }

    // Whole years still to go before the retirement age, cut down; past it, none.
    void yearsToRetirement_data()
    {
        QTest::addColumn<float>("age");
        QTest::addColumn<int>("years");
        // 69 − 58.68 = 10.32 and 69 − 58.9 = 10.1 both give 10 whole years.
        QTest::newRow("10.32 years to go") << 58.68f << 10;
        QTest::newRow("10.1 years to go") << 58.9f << 10;
        QTest::newRow("half a year") << 68.5f << 0;
        QTest::newRow("on the day") << 69.0f << 0;
        // 70.4 is 1.4 years past 69 and is expected as −1: the difference is cut toward zero, not
        // raised to 0.
        QTest::newRow("past it") << 70.4f << -1;
    }
    void yearsToRetirement()
    {
        QFETCH(float, age);
        QFETCH(int, years);
        QCOMPARE(YearsToRetirement(69, age), years);
    }

    void formats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("currency");
        QTest::newRow("zero") << 0.0 << "0" << "$0";
        // 1234.5 is exact in binary, so this row tests the tie itself: it goes up to 1,235.
        QTest::newRow("a tie rounds up") << 1234.5 << "1,235" << "$1,235";
        // The same negative amount is written with a minus sign as a number and in brackets as
        // currency.
        QTest::newRow("negative") << -1234.4 << "-1,234" << "($1,234)";
        // −0.4 rounds to zero and is written without a sign in both forms.
        QTest::newRow("small negative is zero") << -0.4 << "0" << "$0";
        QTest::newRow("a billion in full") << 1e9 << "1,000,000,000" << "$1,000,000,000";
        // 12,345,678,912 is past 2,147,483,647, the largest 32-bit int, so every digit must come
        // through beyond that range.
        QTest::newRow("beyond nine digits") << 12345678912.0 << "12,345,678,912" << "$12,345,678,912";
    }
    void formats()
    {
        QFETCH(double, value);
        QFETCH(QString, number);
        QFETCH(QString, currency);
        QCOMPARE(FieldNumberText(value, kAU), number);
        QCOMPARE(FieldCurrencyText(value, kAU), currency);
    }

    void balanceOfABillion()
    {
        TClientFieldSource s = coupleSource();
        // 1e9 is exact in a float, since 5^9 = 1,953,125 fits its 24-bit significand, so the
        // expected text depends only on the formatting.
        s.Client.Home = 1e9f;
        QCOMPARE(field(ClientDetailsFields(s, kAU), "<<Home>>"), QStringLiteral("1,000,000,000"));
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestClientFields)
#include "test_clientfields.moc"
