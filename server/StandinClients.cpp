// clients/* of the stand-in, and the demo clients.
#include "InputChecks.h"
#include "Standin.h"
#include "StoreColumns.h"

#include "ProtocolText.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// Only text that IsPlainNumber passes and that strtod consumes to its end as a finite value is
// accepted. `out` is written before the last checks, so on failure callers use their own default,
// not `out`.
bool parseNumber(const std::string &s, double &out)
{
    if (!IsPlainNumber(s))
        return false;
    char *end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Accepts at most 12 characters, all signs or digits, so "1e3", " 5" and "" fail early. strtol
// must then consume the whole text, which refuses "5-" or "+-3" that pass the character filter.
// "+42" gives 42 and "067" gives 67.
bool parseInt(const std::string &s, long &out)
{
    if (s.empty() || s.size() > 12 || s.find_first_not_of("+-0123456789") != std::string::npos)
        return false;
    char *end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0';
}

// A number of the field's kind and, where the field has one, within its range.
bool inFieldRange(const char *name, double v)
{
    TNumberRange r{};
    // A field that NumberRangeOf gives no range passes any value. A field with a range must lie
    // within it, and lo and hi themselves are accepted.
    return !NumberRangeOf(name, r) || (v >= r.lo && v <= r.hi);
}

// Only ISO dates such as "1968-04-12" give a valid QDate. Anything else, "" included, gives an
// invalid date that callers test with isValid.
QDate parseDate(const std::string &s) { return QDate::fromString(QString::fromStdString(s), Qt::ISODate); }

// The age in tenths of a year on `today`, as the list gives it.
int ageInTenths(const std::string &dob, const QDate &today)
{
    const QDate d = parseDate(dob);
    // An unreadable date of birth lists as age 0 rather than failing the whole list.
    if (!d.isValid())
        return 0;
    // Days since birth over 365.25, times ten, floored. For example, 3652 days is 9.9986 years,
    // giving 99 tenths. A birth date after today gives a negative age.
    return int(std::floor(d.daysTo(today) / 365.25 * 10.0));
}

// Checks the text of every field against its kind; "" when all are readable.
std::string invalidField(const TFormFields &f)
{
    // Fields are checked in kClientFields order, and only the first failing name is returned. A
    // field absent from the form is tested as whatever Get yields, so Date, Int, Float and Bool
    // fields fail unless the form supplies readable text.
    for (const auto &field : kClientFields) {
        const std::string v = f.Get(field.name);
        double d = 0;
        long l = 0;
        switch (field.kind) {
        case TFieldKind::Text:
            break;
        case TFieldKind::Date:
            if (!parseDate(v).isValid())
                return field.name;
            break;
        case TFieldKind::Int:
            if (!parseInt(v, l) || !inFieldRange(field.name, double(l)))
                return field.name;
            break;
        case TFieldKind::Bool:
            // Exactly "True" or "False", in that case: "true" or "1" are refused.
            if (v != "True" && v != "False")
                return field.name;
            break;
        case TFieldKind::Float:
            if (!parseNumber(v, d) || !inFieldRange(field.name, d))
                return field.name;
            break;
        }
        TNumberRange r{};
        // A Text field whose range is marked as a list is also run through NumberRefusal. It is
        // given a one-field form, so only this field's value can cause the refusal.
        if (field.kind == TFieldKind::Text && NumberRangeOf(field.name, r) && r.list) {
            TFormFields one;
            one.Add(field.name, v);
            if (!NumberRefusal(one).empty())
                return field.name;
        }
    }
    return std::string();
}

// Stored UTF-8 text whole: QString::fromStdString drops a U+FEFF that begins
// it, taking it for a byte-order mark.
QString textOf(const std::string &utf8)
{
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// Turns stored text into the JSON type of its field kind. Unreadable Int or Float text becomes 0,
// and any Bool text other than "True" becomes false, so a read never fails on a bad stored value.
// Text and Date go out as strings.
QJsonValue typed(TFieldKind kind, const std::string &v)
{
    double d = 0;
    long l = 0;
    switch (kind) {
    case TFieldKind::Int: return parseInt(v, l) ? QJsonValue(qint64(l)) : QJsonValue(0);
    case TFieldKind::Float: return parseNumber(v, d) ? QJsonValue(d) : QJsonValue(0.0);
    case TFieldKind::Bool: return QJsonValue(v == "True");
    default: return QJsonValue(textOf(v));
    }
}

std::string json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// A JSON string literal of UTF-8 text.
void appendJsonString(std::string &out, const std::string &s)
{
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// Personal details: what a restricted user may enter for a new client but
// never change on an existing one. Names are compared decrypted: every save
// encrypts them afresh with a new seed.
const char *const kPersonalFields[] = {"Title", "Gender", "Health", "PartnerTitle", "PartnerGender",
                                       "PartnerHealth", "DOB", "PartnerDOB", "NRA", "PartnerNRA", "Couple"};
const char *const kNameFields[] = {"Name", "Surname", "PartnerName", "PartnerSurname"};

// A field missing from the stored row counts as "". Int-like text equal in value, such as "67" and
// "+67", is not a change, so reformatting alone does not trip the restriction.
bool personalDetailsChanged(const TClientRow &stored, const TFormFields &f)
{
    const auto was = [&](const char *name) {
        const auto it = stored.values.find(name);
        return it == stored.values.end() ? std::string() : it->second;
    };
    for (const char *name : kPersonalFields) {
        const std::string now = f.Get(name);
        const std::string before = was(name);
        if (now == before)
            continue;
        long a = 0, b = 0;
        if (parseInt(now, a) && parseInt(before, b) && a == b)
            continue;
        return true;
    }
    // Both sides are decrypted with the stored client's ID, so two ciphertexts of the same name
    // compare equal.
    const QString id = QString::fromStdString(stored.client_id);
    for (const char *name : kNameFields)
        if (DecryptName(QString::fromStdString(f.Get(name)), id)
            != DecryptName(QString::fromStdString(was(name)), id))
            return true;
    return false;
}

} // namespace

// The reply is an object keyed "0", "1", ... in the store's order. Each value is a one-element
// array holding the client's summary. Names go out as stored. Every entry repeats the requesting
// adviser's ID and name, and carries a token from ClientToken for that client.
TReply TStandin::ClientList(const TFormFields &f)
{
    const std::string userId = f.Get("GUID");
    const auto user = m_store.FindUserById(userId);
    // An unknown user and a wrong hash get the same 403 text, so the reply does not say which
    // check failed.
    if (!user || f.Get("hash") != Hash(userId + user->secret))
        return TReply::Text("Request refused: the request hash does not match", 403);
    // Written directly: a list of thousands of clients is the stand-in's largest reply.
    const std::vector<TClientListRow> rows = m_store.ClientListOf(userId);
    const QDate today = QDate::currentDate();
    std::string out = "{";
    // About 360 bytes a row are reserved up front, so a long list seldom makes the string grow.
    out.reserve(rows.size() * 360 + 2);
    int i = 0;
    for (const TClientListRow &row : rows) {
        if (i)
            out += ',';
        out += '"' + std::to_string(i++) + "\":[{\"ID\":";
        appendJsonString(out, row.client_id);
        out += ",\"Title\":";
        appendJsonString(out, row.title);
        out += ",\"Name\":";
        appendJsonString(out, row.name);
        out += ",\"Surname\":";
        appendJsonString(out, row.surname);
        out += ",\"Age\":" + std::to_string(ageInTenths(row.dob, today));
        out += ",\"Gender\":";
        appendJsonString(out, row.gender);
        // Couple is a JSON boolean, true only for the exact stored text "True".
        out += row.couple == "True" ? ",\"Couple\":true" : ",\"Couple\":false";
        out += ",\"AdviserID\":";
        appendJsonString(out, userId);
        out += ",\"AdviserName\":";
        appendJsonString(out, user->firstname + " " + user->surname);
        out += ",\"AdviserToken\":";
        appendJsonString(out, ClientToken(*user, row.client_id));
        out += "}]";
    }
    out += '}';
    return TReply::Json(out);
}

TReply TStandin::ReadClient(const TFormFields &f)
{
    TClientRow row;
    TUser owner;
    TReply refusal;
    if (!CheckClientRequest(f, row, owner, refusal))
        return refusal;
    // The two table IDs come first, then every client field typed by its kind through typed().
    QJsonObject o{{QStringLiteral("tblClientID"), QString::fromStdString(row.client_id)},
                  {QStringLiteral("tblAdviserID"), QString::fromStdString(row.adviser_id)}};
    for (const auto &field : kClientFields)
        o.insert(QString::fromLatin1(field.name), typed(field.kind, row.values.at(field.name)));
    return TReply::Json(json(o));
}

TReply TStandin::WriteClient(const TFormFields &f, bool create)
{
    TClientRow row;
    TUser owner;
    if (create) {
        const std::string adviserId = f.Get("AdviserID");
        const std::string clientId = f.Get("ClientID");
        const auto adviser = m_store.FindUserById(adviserId);
        // A create is authenticated by the adviser's secret over AdviserID followed by ClientID.
        // An update is checked by CheckClientRequest instead.
        if (!adviser || f.Get("hash") != Hash(adviserId + clientId + adviser->secret))
            return TReply::Text("Request refused: the request hash does not match", 403);
        // IDs shorter than 10 characters are refused, and so is any ID already stored, which gives
        // 409.
        if (clientId.size() < 10)
            return TReply::Text("Client not created: the client ID is not valid", 400);
        if (m_store.FindClient(clientId))
            return TReply::Text("Client not created: a client with this ID already exists", 409);
        row.client_id = clientId;
        row.adviser_id = adviserId;
    } else {
        TReply refusal;
        if (!CheckClientRequest(f, row, owner, refusal))
            return refusal;
    }
    if (const std::string bad = invalidField(f); !bad.empty())
        return TReply::Text("Client not saved: the field " + bad + " is missing or not valid", 400);
    // Only updates are restricted. Validation runs first, so a restricted user's malformed form
    // gets the 400 reply before the 403 one.
    if (!create && owner.role == "RESTRICTED" && personalDetailsChanged(row, f))
        return TReply::Text("Request refused: a restricted user cannot change a client's personal details", 403);
    // Every client field is replaced from the form, not merged with the stored row. The row loaded
    // by CheckClientRequest serves only the comparison above.
    for (const auto &field : kClientFields)
        row.values[field.name] = f.Get(field.name);
    std::string error;
    // A store failure gives 500 with the store's message. UpdateClient also returns false when no
    // row matched, and then `error` stays empty.
    if (create ? !m_store.InsertClient(row, &error) : !m_store.UpdateClient(row, &error))
        return TReply::Text("Client not saved: " + error, 500);
    return TReply::Text(create ? "The client record was created" : "The client record was updated");
}

TReply TStandin::DeleteClient(const TFormFields &f)
{
    TClientRow row;
    TUser owner;
    TReply refusal;
    if (!CheckClientRequest(f, row, owner, refusal))
        return refusal;
    // TStore::DeleteClient also removes the client's suscons parameters. It reports failure unless
    // exactly one client row went.
    if (!m_store.DeleteClient(row.client_id))
        return TReply::Text("Client not deleted", 500);
    return TReply::Text("The client record was deleted");
}

namespace {

// Aggregate-initialised in field order: title, name, surname, gender, health, dob, nra, salary,
// super, savingsPerc.
struct TDemoPerson {
    const char *title, *name, *surname, *gender, *health, *dob;
    int nra;
    double salary, super;
    double savingsPerc;
};

std::string fixed(double v, int decimals)
{
    char buf[64];
    // fixed(95000, 2) gives "95000.00" and fixed(12, 3) gives "12.000".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One value per year of age from next year to retirement, each with a comma after it.
std::string yearlyList(const char *dob, int nra, double value)
{
    const QDate d = QDate::fromString(QString::fromLatin1(dob), Qt::ISODate);
    // Age in whole years, truncated. For example, with NRA 67 and age 56 the list holds 11 values.
    // std::max keeps one value for someone at or past retirement.
    const int age = int(d.daysTo(QDate::currentDate()) / 365.25);
    const int years = std::max(1, nra - age);
    std::string s;
    for (int i = 0; i < years; ++i)
        s += fixed(value, 3) + ",";
    return s;
}

// Twenty values, each followed by a comma: `first`, then nineteen of `rest`. twentyList(20000, 0)
// gives "20000.000," then nineteen "0.000,".
std::string twentyList(double first, double rest)
{
    std::string s = fixed(first, 3) + ",";
    for (int i = 1; i < 20; ++i)
        s += fixed(rest, 3) + ",";
    return s;
}

// The consumption goal saved for a demo client, found by date of birth; 0
// for the one left without, as an adviser's client may be.
double demoGoal(const std::string &dob)
{
    static const std::map<std::string, double> goals = {
        {"1968-04-12", 48000}, {"1972-09-03", 72000}, {"1980-11-15", 55000},
        {"1961-02-08", 62000}, {"1975-03-27", 45000}, {"1966-05-05", 52000},
    };
    const auto it = goals.find(dob);
    // The one demo birth date not in the map gets 0, and SeedDemoClients then saves no parameters
    // for that client.
    return it == goals.end() ? 0 : it->second;
}

} // namespace

void TStandin::SeedDemoClients(const TUser &adviser)
{
    struct TDemoClient {
        TDemoPerson client;
        bool couple;
        TDemoPerson partner;
        double cash, home, invProp, shares, mortgage, mortgageYears, invPropDebt, rent;
        const char *fund;
    };
    // The partner used for single clients. Its birth date is a valid ISO date and its NRA a
    // number, so a single client's partner fields hold readable values.
    const TDemoPerson none{"", "", "", "", "", "1900-01-01", 67, 0, 0, 0};
    std::vector<TDemoClient> clients;
    // Text after the first '@'. With no '@', find gives npos, and npos + 1 wraps to 0, so `domain`
    // is the whole configured address.
    const std::string domain = m_config.demoEmail.substr(m_config.demoEmail.find('@') + 1);
    // Two address forms get the six-client set, "other@" at the same domain gets one client, and
    // any other adviser gets none, so the loop below does nothing.
    if (adviser.email == m_config.demoEmail || adviser.email == "demo@" + domain) {
        clients = {
            {{"Mr", "John", "Smith", "Male", "Average", "1968-04-12", 67, 95000, 320000, 12}, false, none,
             25000, 850000, 0, 40000, 150000, 12, 0, 0, "I"},
            {{"Mrs", "Priya", "Patel", "Female", "Better than Average", "1972-09-03", 65, 88000, 240000, 11.5}, true,
             {"Mr", "Raj", "Patel", "Male", "Average", "1970-01-21", 67, 120000, 410000, 12},
             60000, 1200000, 650000, 120000, 380000, 18, 420000, 26000, "R"},
            {{"Mrs", "Margaret", "O'Brien", "Female", "Worse than Average", "1954-06-30", 65, 0, 410000, 0}, false,
             none, 80000, 700000, 0, 90000, 0, 0, 0, 0, "I"},
            {{"Mr", "David", "Nguyen", "Male", "Healthy", "1980-11-15", 67, 135000, 210000, 11.5}, false, none,
             15000, 980000, 0, 30000, 610000, 25, 0, 0, "S"},
            {{"Mr", "David", "Nguyen", "Male", "Average", "1961-02-08", 66, 72000, 530000, 15}, true,
             {"Mrs", "Linh", "Nguyen", "Female", "Average", "1963-07-19", 66, 54000, 290000, 11.5},
             45000, 760000, 0, 65000, 0, 0, 0, 0, "I"},
            {{"Ms", "Zo\xC3\xAB", "Lef\xC3\xA8vre", "Female", "Very Healthy", "1975-03-27", 67, 104000, 265000, 12},
             false, none, 32000, 0, 0, 55000, 0, 0, 0, 0, "R"},
        };
    } else if (adviser.email == "other@" + domain) {
        clients = {{{"Mr", "Peter", "Hart", "Male", "Average", "1966-05-05", 67, 99000, 350000, 12}, false, none,
                    20000, 900000, 0, 50000, 200000, 10, 0, 0, "I"}};
    }
    for (const TDemoClient &c : clients) {
        TClientRow row;
        // Each client gets a fresh GUID. The names are encrypted with it, so the same name
        // encrypts differently for each client.
        row.client_id = NewGUIDText().toStdString();
        row.adviser_id = adviser.user_id;
        const QString id = QString::fromStdString(row.client_id);
        auto enc = [&](const char *utf8) {
            return EncryptName(QString::fromUtf8(utf8), id).toStdString();
        };
        auto &v = row.values;
        for (const auto &field : kClientFields)
            v[field.name] = field.kind == TFieldKind::Text ? "" : field.kind == TFieldKind::Bool ? "False" : "0";
        const TDemoPerson &a = c.client;
        // For a single client `b` is `none`, even though c.partner is also given, so partner
        // fields get empty text and zero amounts.
        const TDemoPerson &b = c.couple ? c.partner : none;
        v["Title"] = a.title;
        v["Name"] = enc(a.name);
        v["Surname"] = enc(a.surname);
        v["Gender"] = a.gender;
        v["Health"] = a.health;
        v["PartnerTitle"] = b.title;
        v["PartnerName"] = enc(b.name);
        v["PartnerSurname"] = enc(b.surname);
        v["PartnerGender"] = b.gender;
        v["PartnerHealth"] = b.health;
        v["DOB"] = a.dob;
        v["PartnerDOB"] = b.dob;
        v["NRA"] = std::to_string(a.nra);
        v["PartnerNRA"] = std::to_string(b.nra);
        v["Couple"] = c.couple ? "True" : "False";
        v["Cash"] = fixed(c.cash, 2);
        v["Home"] = fixed(c.home, 2);
        v["InvProperties"] = fixed(c.invProp, 2);
        v["Shares"] = fixed(c.shares, 2);
        v["NonFinAssets"] = fixed(35000, 2);
        v["Super1"] = fixed(a.super, 2);
        v["Super2"] = fixed(b.super, 2);
        v["Mortgage"] = fixed(c.mortgage, 2);
        v["MortgageRepay"] = std::to_string(int(c.mortgageYears));
        v["InvPropDebt"] = fixed(c.invPropDebt, 2);
        // A repayment term of 20 is set only when there is investment property debt.
        v["InvPropRepay"] = c.invPropDebt > 0 ? "20" : "0";
        v["RentIncome"] = fixed(c.rent, 2);
        v["SuperGrowthNow"] = fixed(70, 2);
        v["SuperGrowthNRA"] = fixed(50, 2);
        v["SuperGrowth85"] = fixed(30, 2);
        v["NonSuperGrowthNow"] = fixed(70, 2);
        v["NonSuperGrowthNRA"] = fixed(50, 2);
        v["MonthsLiquidity"] = "12";
        v["ClientSuperFund"] = c.fund;
        v["PartnerSuperFund"] = c.couple ? c.fund : "I";
        v["Salary1"] = fixed(a.salary, 2);
        v["Salary2"] = fixed(b.salary, 2);
        // 100 for each year until retirement when the person has a salary, otherwise 0.
        v["TimeWorked1"] = yearlyList(a.dob, a.nra, a.salary > 0 ? 100 : 0);
        v["SavingsPerc1"] = yearlyList(a.dob, a.nra, a.savingsPerc);
        // Single clients leave the partner's yearly lists empty rather than filled with zeros.
        v["TimeWorked2"] = c.couple ? yearlyList(b.dob, b.nra, b.salary > 0 ? 100 : 0) : "";
        v["SavingsPerc2"] = c.couple ? yearlyList(b.dob, b.nra, b.savingsPerc) : "";
        v["RxIncome1"] = twentyList(0, 0);
        v["RxIncome2"] = twentyList(0, 0);
        v["RxIncomeJoint"] = twentyList(0, 0);
        v["DiscSpendInRx"] = twentyList(20000, 0);
        v["QxBenFixed1"] = fixed(15000, 2);
        v["QxBenFixed2"] = c.couple ? fixed(15000, 2) : fixed(0, 2);
        std::string error;
        // A failed insert leaves that client out and seeding goes on with the next one. The goal
        // is saved only for an inserted client.
        if (m_store.InsertClient(row, &error))
            if (const double goal = demoGoal(a.dob); goal > 0)
                m_store.SaveSusConsParams(row.client_id, {{"DesiredConsumption", fixed(goal, 0)}});
    }
}
