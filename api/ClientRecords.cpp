/*
 * Keeps the adviser's client list in arClientSummaries and moves client records to and from the
 * server. One table of wire fields drives both directions. Each entry pairs a name with a pointer
 * to a TClient member of one of five types: wireText formats it for update and create, and
 * readField parses it from a read reply. LoadClientList replaces the whole list from one reply and
 * carries the current client's downloaded record across. ReadClient fills one entry's record, and
 * update, create and delete all post through sendClientRequest. Failures are shown as a message
 * and reported through the return value, not thrown to the caller.
 */
#include "ClientRecords.h"

#include "CalcServer.h"
#include "Errors.h"
#include "ReplyRead.h"
#include "NumberFormat.h"
#include "WindowHooks.h"
#include "ProtocolText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <variant>

// Shared by every function below. Indexes into it are only valid until the next LoadClientList,
// which can reorder it.
QVector<TClientSummary> arClientSummaries;

namespace {

// A field of the client record: its name on the wire and where it lives.
struct TField {
    const char *name;
    // The alternative held decides which formatter in wireText and which parser in readField is
    // used.
    std::variant<QString TClient::*, QDate TClient::*, int TClient::*, bool TClient::*, float TClient::*> member;
    // Only the four name fields set this. On sending they are encrypted with the client's own ID;
    // ReadClient decrypts the same four names.
    bool encrypted = false;
};

// The record's fields after "hash", in the order update and create send them
// (the post-retirement work fields go salary, years, contribution).
const std::vector<TField> &wireFields()
{
    // Built once on first call. readField walks the same table, so a field added here is both sent
    // and read.
    static const std::vector<TField> fields = {
        {"Title", &TClient::Title},
        {"Name", &TClient::Name, true},
        {"Surname", &TClient::Surname, true},
        {"Gender", &TClient::Gender},
        {"Health", &TClient::Health},
        {"PartnerTitle", &TClient::PartnerTitle},
        {"PartnerName", &TClient::PartnerName, true},
        {"PartnerSurname", &TClient::PartnerSurname, true},
        {"PartnerGender", &TClient::PartnerGender},
        {"PartnerHealth", &TClient::PartnerHealth},
        {"DOB", &TClient::DOB},
        {"PartnerDOB", &TClient::PartnerDOB},
        {"NRA", &TClient::NRA},
        {"PartnerNRA", &TClient::PartnerNRA},
        {"Couple", &TClient::Couple},
        {"Cash", &TClient::Cash},
        {"Home", &TClient::Home},
        {"InvProperties", &TClient::InvProperties},
        {"Shares", &TClient::Shares},
        {"NonFinAssets", &TClient::NonFinAssets},
        {"Super1", &TClient::Super1},
        {"Super2", &TClient::Super2},
        {"OwnBusiness", &TClient::OwnBusiness},
        {"CreditCard", &TClient::CreditCard},
        {"Mortgage", &TClient::Mortgage},
        {"InvPropDebt", &TClient::InvPropDebt},
        {"MarginAcc", &TClient::MarginAcc},
        {"BusinessDebt", &TClient::BusinessDebt},
        {"CreditCardRepay", &TClient::CreditCardRepay},
        {"MortgageRepay", &TClient::MortgageRepay},
        {"InvPropRepay", &TClient::InvPropRepay},
        {"MarginRepay", &TClient::MarginRepay},
        {"BusinessDebtRepay", &TClient::BusinessDebtRepay},
        {"RentIncome", &TClient::RentIncome},
        {"SuperGrowthNow", &TClient::SuperGrowthNow},
        {"SuperGrowthNRA", &TClient::SuperGrowthNRA},
        {"SuperGrowth85", &TClient::SuperGrowth85},
        {"NonSuperGrowthNow", &TClient::NonSuperGrowthNow},
        {"NonSuperGrowthNRA", &TClient::NonSuperGrowthNRA},
        {"MonthsLiquidity", &TClient::MonthsLiquidity},
        {"ClientSuperFund", &TClient::ClientSuperFund},
        {"PartnerSuperFund", &TClient::PartnerSuperFund},
        {"SAAR_Death_Now_1", &TClient::SAAR_Death_Now_1},
        {"SAAR_Death_NRA_1", &TClient::SAAR_Death_NRA_1},
        {"SAAR_TPD_Now_1", &TClient::SAAR_TPD_Now_1},
        {"SAAR_TPD_NRA_1", &TClient::SAAR_TPD_NRA_1},
        {"SAAR_Death_Now_2", &TClient::SAAR_Death_Now_2},
        {"SAAR_Death_NRA_2", &TClient::SAAR_Death_NRA_2},
        {"SAAR_TPD_Now_2", &TClient::SAAR_TPD_Now_2},
        {"SAAR_TPD_NRA_2", &TClient::SAAR_TPD_NRA_2},
        {"Salary1", &TClient::Salary1},
        {"Salary2", &TClient::Salary2},
        {"TimeWorked1", &TClient::TimeWorked1},
        {"TimeWorked2", &TClient::TimeWorked2},
        {"SavingsPerc1", &TClient::SavingsPerc1},
        {"SavingsPerc2", &TClient::SavingsPerc2},
        {"RxIncome1", &TClient::RxIncome1},
        {"RxIncome2", &TClient::RxIncome2},
        {"RxIncomeJoint", &TClient::RxIncomeJoint},
        {"DiscSpendInRx", &TClient::DiscSpendInRx},
        {"PostRxWork1", &TClient::PostRxWork1},
        {"PostRxWorkYrs1", &TClient::PostRxWorkYrs1},
        {"PostRxWorkSavings1", &TClient::PostRxWorkSavings1},
        {"PostRxWork2", &TClient::PostRxWork2},
        {"PostRxWorkYrs2", &TClient::PostRxWorkYrs2},
        {"PostRxWorkSavings2", &TClient::PostRxWorkSavings2},
        {"QxBenFixed1", &TClient::QxBenFixed1},
        {"QxBenHomePerc1", &TClient::QxBenHomePerc1},
        {"QxBenInvPropPerc1", &TClient::QxBenInvPropPerc1},
        {"QxBenOtherPerc1", &TClient::QxBenOtherPerc1},
        {"QxBenFixed2", &TClient::QxBenFixed2},
        {"QxBenHomePerc2", &TClient::QxBenHomePerc2},
        {"QxBenInvPropPerc2", &TClient::QxBenInvPropPerc2},
        {"QxBenOtherPerc2", &TClient::QxBenOtherPerc2},
    };
    return fields;
}

QString wireText(const TClient &c, const TField &f)
{
    // A local visitor: std::visit picks the operator whose parameter matches the member-pointer
    // type held in f.member.
    struct {
        const TClient &c;
        const TField &f;
        QString operator()(QString TClient::*m) const
        {
            // The key is tblClientID, so the record must carry its ID before it is sent.
            // ReadClient decrypts with the same ID.
            return f.encrypted ? EncryptName(c.*m, c.tblClientID) : c.*m;
        }
        QString operator()(QDate TClient::*m) const { return DateToISOText(c.*m); }
        QString operator()(int TClient::*m) const { return QString::number(c.*m); }
        // Booleans go out as "True" or "False", the same spelling jsonValueText produces.
        QString operator()(bool TClient::*m) const { return c.*m ? QStringLiteral("True") : QStringLiteral("False"); }
        QString operator()(float TClient::*m) const { return FloatToFixed(c.*m, 2); }
    } visit{c, f};
    return std::visit(visit, f.member);
}

void readField(TClient &c, const QJsonObject &o, const TField &f)
{
    // The wire name is also the reply key, so reading and sending use identical spellings.
    const QString key = QString::fromLatin1(f.name);
    struct {
        TClient &c;
        const QJsonObject &o;
        const QString &key;
        void operator()(QString TClient::*m) const { c.*m = TJsonReply::ToText(o.value(key)); }
        void operator()(QDate TClient::*m) const { c.*m = TJsonReply::ToDate(o.value(key)); }
        void operator()(int TClient::*m) const { c.*m = TJsonReply::ToInt(o.value(key)); }
        void operator()(bool TClient::*m) const { c.*m = TJsonReply::ToBool(o.value(key)); }
        // Float fields pass through ToNumber and then ToSingle.
        void operator()(float TClient::*m) const { c.*m = ToSingle(TJsonReply::ToNumber(o.value(key))); }
    } visit{c, o, key};
    std::visit(visit, f.member);
}

void reportFailure(const std::exception &e)
{
    // Every failure in this file is shown with the same prefix followed by ErrorText of the
    // exception.
    AppUi().ShowMessage(QStringLiteral("Error processing request ") + ErrorText(e));
}

// Sends a request about one client and shows the server's answer. A refusal
// is shown the same way but is a failure: the caller keeps what it has.
bool sendClientRequest(TRESTRequest &req, const TClient &C, const QString &hash, bool withFields)
{
    // Any std::exception from building, sending or checking the request is caught here and turned
    // into false.
    try {
        // Each request object is shared and reused, so the previous call's parameters are dropped
        // first.
        req.ClearParams();
        req.AddParameter(QStringLiteral("AdviserID"), C.tblAdviserID);
        req.AddParameter(QStringLiteral("ClientID"), C.tblClientID);
        req.AddParameter(QStringLiteral("hash"), hash);
        if (withFields)
            for (const TField &f : wireFields())
                req.AddParameter(QString::fromLatin1(f.name), wireText(C, f));
        // Forced to POST on every call, whatever the request held before.
        req.Method = TRESTRequestMethod::rmPOST;
        req.Execute();
        // Shown whether accepted or refused; only Refused() decides the result.
        AppUi().ShowMessage(req.Response.Content);
        return !req.Response.Refused();
    } catch (const std::exception &e) {
        reportFailure(e);
        return false;
    }
}

} // namespace

// Reloads the whole list. It returns false, with the old list untouched, on any failure before the
// swap.
bool LoadClientList()
{
    try {
        TRESTRequest &req = dmAPI->reqGetClients;
        req.ClearParams();
        req.AddParameter(QStringLiteral("GUID"), UserProfile.user_id);
        // The hash is built from the user ID and secret, which are the same values sent in "GUID".
        req.AddParameter(QStringLiteral("hash"), RequestHash::ClientList(UserProfile.user_id, UserProfile.secret));
        req.Method = TRESTRequestMethod::rmPOST;
        req.Execute();
        TReplyMemo &mem = IO().memClientList;
        // The reply goes into the memo before the refusal check, so a refused reply can still be
        // read there.
        mem.SetText(req.Response.Content);
        // Raises on a refusal, which jumps to the catch before anything in the list changes.
        RaiseOnRefusal(req.Response);
        const TJsonReply reply(mem.Text(), QStringLiteral("client list"));
        const QJsonObject &list = reply.Object();

        // A new list, swapped in only when all of it was read: a failure leaves
        // the old one, and no entry inherits another client's details.
        // Members "0" .. "n-1", placed by their number in one pass (a lookup by
        // name would search the whole object again for every client).
        QVector<QJsonObject> entries(list.size());
        // Marks which indexes were filled, so a gap can be detected after the pass.
        QVector<bool> present(list.size(), false);
        for (auto it = list.begin(); it != list.end(); ++it) {
            bool isNumber = false;
            const int i = it.key().toInt(&isNumber);
            const QJsonArray arr = it.value().toArray();
            // A key counts only if it is canonical decimal within range and holds a non-empty
            // array whose first element is an object. "01" fails because QString::number(1) is
            // "1". For members "0", "1" and "5", "5" is out of range and ignored, so index 2 is
            // missing and the next loop raises.
            if (isNumber && i >= 0 && i < entries.size() && QString::number(i) == it.key() && !arr.isEmpty()
                && arr.first().isObject()) {
                entries[i] = arr.first().toObject();
                present[i] = true;
            }
        }
        // One summary per member of the reply object.
        QVector<TClientSummary> fresh(list.size());
        for (int i = 0; i < fresh.size(); ++i) {
            if (!present.at(i))
                throw EParseError(QStringLiteral("The client list has no entry %1.").arg(i));
            const QJsonObject &o = entries.at(i);
            TClientSummary &s = fresh[i];
            s.ID = TJsonReply::ToText(o.value(QStringLiteral("ID")));
            s.Title = TJsonReply::ToText(o.value(QStringLiteral("Title")));
            // The names are decrypted with the entry's own ID, which is why ID is read first.
            s.Name = DecryptName(TJsonReply::ToText(o.value(QStringLiteral("Name"))), s.ID);
            s.Surname = DecryptName(TJsonReply::ToText(o.value(QStringLiteral("Surname"))), s.ID);
            // The age arrives in tenths: 655 becomes 65.5.
            s.fAge1 = float(TJsonReply::ToInt(o.value(QStringLiteral("Age"))) / 10.0);
            s.Gender = TJsonReply::ToText(o.value(QStringLiteral("Gender")));
            s.bolCouple = TJsonReply::ToBool(o.value(QStringLiteral("Couple")));
            s.AdviserID = TJsonReply::ToText(o.value(QStringLiteral("AdviserID")));
            s.AdviserName = TJsonReply::ToText(o.value(QStringLiteral("AdviserName")));
            s.AdviserToken = TJsonReply::ToText(o.value(QStringLiteral("AdviserToken")));
            s.DisplayedName = DisplayedNameOf(s);
            // The full record arrives only through ReadClient, which sets this flag.
            s.bolDownloadedDetails = false;
        }
        // The current client stays current through a reload: its record, read
        // when it was made current, comes along, so no reader finds it blank.
        const QString current = dmAPI->CurrentClientID();
        // The current client's index in the old list, looked up before the swap replaces it.
        const int was = current.isEmpty() ? -1 : FindClientIndexByID(current);
        if (was >= 0 && arClientSummaries.at(was).bolDownloadedDetails) {
            for (TClientSummary &s : fresh)
                if (s.ID == current) {
                    s.Details = arClientSummaries.at(was).Details;
                    s.bolDownloadedDetails = true;
                }
        }
        // The single point of change. Everything before it can raise and leave arClientSummaries
        // as it was.
        arClientSummaries.swap(fresh);
        // Called after the swap, so the current client's index is found in the new order.
        dmAPI->RefindCurrentClient();
        return true;
    } catch (const std::exception &e) {
        reportFailure(e);
        return false;
    }
}

// Returns the client's index in arClientSummaries, or -1 after showing the error.
int ReadClient(const QString &ClientID, const QString &AdviserID, const QString &AdviserToken)
{
    AppUi().ShowBusy();
    try {
        TRESTRequest &req = dmAPI->reqReadClient;
        req.ClearParams();
        req.AddParameter(QStringLiteral("AdviserID"), AdviserID);
        req.AddParameter(QStringLiteral("ClientID"), ClientID);
        // The hash combines the adviser ID, the client ID and the adviser's token.
        req.AddParameter(QStringLiteral("hash"), RequestHash::Client(AdviserID, ClientID, AdviserToken));
        req.Method = TRESTRequestMethod::rmPOST;
        req.Execute();
        TReplyMemo &mem = IO().memClient;
        mem.SetText(req.Response.Content);
        RaiseOnRefusal(req.Response);
        const QJsonObject o = TJsonReply(mem.Text(), QStringLiteral("client record")).Object();

        // A new record, so no field of a previously read client can survive into this one.
        TClient c;
        c.tblClientID = TJsonReply::ToText(o.value(QStringLiteral("tblClientID")));
        c.tblAdviserID = TJsonReply::ToText(o.value(QStringLiteral("tblAdviserID")));
        for (const TField &f : wireFields())
            readField(c, o, f);
        // A record of another client must never be filed under this one.
        if (c.tblClientID != ClientID)
            throw EParseError(QStringLiteral("The server answered with the record of another client."));
        // Decrypted only after the ID check, with the record's own ID, the reverse of wireText.
        for (QString *name : {&c.Name, &c.Surname, &c.PartnerName, &c.PartnerSurname})
            *name = DecryptName(*name, c.tblClientID);
        // Ages and arrays are derived here, so the stored Details hold them already filled.
        DeriveClientArrays(c);

        // The entry is found by ID. If the client is not in the list, the exception discards the
        // record.
        const int k = FindClientIndexByID(c.tblClientID);
        if (k < 0)
            throw ERangeError(QStringLiteral("The client is not in the client list."));
        arClientSummaries[k].Details = c;
        arClientSummaries[k].bolDownloadedDetails = true;
        AppUi().HideBusy();
        return k;
    } catch (const std::exception &e) {
        reportFailure(e);
        return -1;
    }
}

bool UpdateClient(const TClient &C, const QString &AdviserToken)
{
    if (!sendClientRequest(dmAPI->reqUpdateClient, C, RequestHash::Client(C.tblAdviserID, C.tblClientID, AdviserToken),
                           true))
        return false;
    // The server now holds what was sent. A downloaded copy of the old record
    // would otherwise be carried through the next reload as if it were current.
    const int k = FindClientIndexByID(C.tblClientID);
    // The list is touched only when a downloaded record exists to replace; otherwise there is
    // nothing cached to correct.
    if (k >= 0 && arClientSummaries[k].bolDownloadedDetails) {
        // C is const, so a copy takes the derived ages and arrays before it replaces the stored
        // record.
        TClient saved = C;
        DeriveClientArrays(saved);
        arClientSummaries[k].Details = saved;
    }
    return true;
}

// The hash uses UserProfile.secret instead of an adviser token. The list is not changed, so the
// new client appears only after LoadClientList.
bool CreateClient(const TClient &C)
{
    return sendClientRequest(dmAPI->reqCreateClient, C,
                             RequestHash::Client(C.tblAdviserID, C.tblClientID, UserProfile.secret), true);
}

bool DeleteClient(const TClient &C, const QString &AdviserToken)
{
    // Sends only AdviserID, ClientID and hash. arClientSummaries is left as it is here.
    return sendClientRequest(dmAPI->reqDeleteClient, C, RequestHash::Client(C.tblAdviserID, C.tblClientID, AdviserToken),
                             false);
}

// Resets the IDs and every wire field. Age1, Age2 and the derived arrays are left untouched, so
// DeriveClientArrays is needed after any edit.
void InitialiseClient(TClient &C)
{
    for (QString *t : {&C.tblClientID, &C.tblAdviserID, &C.Title, &C.Name, &C.Surname, &C.Gender, &C.Health,
                       &C.PartnerTitle, &C.PartnerName, &C.PartnerSurname, &C.PartnerGender, &C.PartnerHealth})
        t->clear();
    C.DOB = QDate(1900, 1, 1);
    C.PartnerDOB = QDate(1900, 1, 1);
    C.NRA = 67;
    C.PartnerNRA = 67;
    C.Couple = false;
    for (float *f : {&C.Cash, &C.Home, &C.InvProperties, &C.Shares, &C.NonFinAssets, &C.Super1, &C.Super2,
                     &C.OwnBusiness, &C.CreditCard, &C.Mortgage, &C.InvPropDebt, &C.MarginAcc, &C.BusinessDebt,
                     &C.RentIncome})
        *f = 0;
    for (int *i : {&C.CreditCardRepay, &C.MortgageRepay, &C.InvPropRepay, &C.MarginRepay, &C.BusinessDebtRepay})
        *i = 0;
    // Growth settings start at 70 now, 50 at NRA and 0 at 85.
    C.SuperGrowthNow = 70;
    C.NonSuperGrowthNow = 70;
    C.SuperGrowthNRA = 50;
    C.NonSuperGrowthNRA = 50;
    C.SuperGrowth85 = 0;
    C.MonthsLiquidity = 12;
    C.ClientSuperFund = QStringLiteral("I");
    C.PartnerSuperFund = QStringLiteral("I");
    for (float *f : {&C.SAAR_Death_Now_1, &C.SAAR_Death_NRA_1, &C.SAAR_TPD_Now_1, &C.SAAR_TPD_NRA_1,
                     &C.SAAR_Death_Now_2, &C.SAAR_Death_NRA_2, &C.SAAR_TPD_Now_2, &C.SAAR_TPD_NRA_2, &C.Salary1,
                     &C.Salary2})
        *f = 0;
    for (QString *t : {&C.TimeWorked1, &C.TimeWorked2, &C.SavingsPerc1, &C.SavingsPerc2, &C.RxIncome1,
                       &C.RxIncome2, &C.RxIncomeJoint, &C.DiscSpendInRx})
        t->clear();
    for (float *f : {&C.PostRxWork1, &C.PostRxWorkSavings1, &C.PostRxWork2, &C.PostRxWorkSavings2, &C.QxBenFixed1,
                     &C.QxBenHomePerc1, &C.QxBenInvPropPerc1, &C.QxBenOtherPerc1, &C.QxBenFixed2, &C.QxBenHomePerc2,
                     &C.QxBenInvPropPerc2, &C.QxBenOtherPerc2})
        *f = 0;
    C.PostRxWorkYrs1 = 0;
    C.PostRxWorkYrs2 = 0;
}

// Recomputes Age1 and Age2 from the two dates, and the arrays from the comma lists through
// CommaListTo50Singles and CommaListTo20Singles. ReadClient and UpdateClient call it after filling
// a record.
void DeriveClientArrays(TClient &C)
{
    C.Age1 = AgeInYears(C.DOB);
    C.Age2 = AgeInYears(C.PartnerDOB);
    CommaListTo50Singles(C.TimeWorked1, C.arWorkPropn1);
    CommaListTo50Singles(C.TimeWorked2, C.arWorkPropn2);
    CommaListTo50Singles(C.SavingsPerc1, C.arSavings1);
    CommaListTo50Singles(C.SavingsPerc2, C.arSavings2);
    CommaListTo20Singles(C.RxIncome1, C.arRxIncome1);
    CommaListTo20Singles(C.RxIncome2, C.arRxIncome2);
    CommaListTo20Singles(C.RxIncomeJoint, C.arRxIncomeJoint);
    CommaListTo20Singles(C.DiscSpendInRx, C.arDiscSpendInRx);
}

void BuildClientInfo(int Index, TClientInfo &Info)
{
    // An index outside the list raises ERangeError, which is not caught here.
    if (Index < 0 || Index >= arClientSummaries.size())
        throw ERangeError(QStringLiteral("Range check error: client index %1").arg(Index));
    const TClientSummary &e = arClientSummaries.at(Index);
    // Details is read without checking bolDownloadedDetails, so the client is expected to have
    // been read first.
    const TClient &d = e.Details;
    // The age comes from the list summary, not from the record's DOB.
    Info.Age = e.fAge1;
    Info.Gender = e.Gender;
    Info.NRA1 = d.NRA;
    Info.NRA2 = d.PartnerNRA;
    // The growth values are truncated toward zero: 70.9 becomes 70.
    Info.gNow = int(std::trunc(d.SuperGrowthNow));
    Info.gNRA = int(std::trunc(d.SuperGrowthNRA));
    Info.g85 = int(std::trunc(d.SuperGrowth85));
    Info.sTimeWorked1 = d.TimeWorked1;
    Info.sSavings1 = d.SavingsPerc1;
    Info.sTimeWorked2 = d.TimeWorked2;
    Info.sSavings2 = d.SavingsPerc2;
    Info.sSuper1 = d.ClientSuperFund;
    Info.sSuper2 = d.PartnerSuperFund;
    // The arrays are rebuilt from Info's own text copies, independently of the record's derived
    // arrays.
    CommaListTo50Singles(Info.sSavings1, Info.arSavings1);
    CommaListTo50Singles(Info.sSavings2, Info.arSavings2);
    CommaListTo50Singles(Info.sTimeWorked1, Info.arHours1);
    CommaListTo50Singles(Info.sTimeWorked2, Info.arHours2);
    Info.PostRxWork1 = d.PostRxWork1;
    Info.PostRxWork2 = d.PostRxWork2;
    Info.PostRxWorkYrs1 = d.PostRxWorkYrs1;
    Info.PostRxWorkYrs2 = d.PostRxWorkYrs2;
}

float AgeInYears(const QDate &date)
{
    // An invalid date gives an age of 0.
    if (!date.isValid())
        return 0;
    const qint64 ms = QDateTime(date, QTime(0, 0)).msecsTo(QDateTime::currentDateTime());
    // Counts from local midnight of the date until now, at 365.25 days a year: 36525 days gives
    // 100.0.
    return float(double(ms) / 86400000.0 / 365.25);
}

QString DisplayedNameOf(const TClientSummary &e)
{
    // Parts are joined with single spaces, so an empty Title leaves a leading space.
    // FindClientIDByDisplayedName matches this exact text.
    return e.Title + QLatin1Char(' ') + e.Name + QLatin1Char(' ') + e.Surname;
}

int FindClientIndexByID(const QString &ClientID)
{
    for (int i = 0; i < arClientSummaries.size(); ++i)
        if (arClientSummaries.at(i).ID == ClientID)
            return i;
    // The first matching ID wins; -1 when none matches.
    return -1;
}

int FindClientIndex(const QString &ClientID) { return FindClientIndexByID(ClientID); }

// Returns the ID of the first entry with that exact displayed name, so of two clients sharing one
// name only the first is found. Returns an empty string when none matches.
QString FindClientIDByDisplayedName(const QString &DisplayedName)
{
    for (const TClientSummary &s : arClientSummaries)
        if (s.DisplayedName == DisplayedName)
            return s.ID;
    return QString();
}

int GenderCode(const QString &Gender)
{
    // Any text starting with M or m gives 0; everything else, empty text included, gives 1.
    return Gender.startsWith(QLatin1Char('M'), Qt::CaseInsensitive) ? 0 : 1;
}

int HealthCode(const QString &Health)
{
    // Matching is exact and case-sensitive; "Average" and any unlisted text give 2.
    if (Health == QLatin1String("Very Poor"))
        return 0;
    if (Health == QLatin1String("Worse than Average"))
        return 1;
    if (Health == QLatin1String("Better than Average"))
        return 3;
    if (Health == QLatin1String("Healthy"))
        return 4;
    if (Health == QLatin1String("Very Healthy"))
        return 5;
    return 2;
}
