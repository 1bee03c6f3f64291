/*
 * Holds every reply memo with its caption and answers lookups on memo lines, where a key is
 * matched against a line's first comma field. ReadProfile reads the log-in memo into a TProfile,
 * which CommitProfile writes into UserProfile and the status bar; ParseProfile runs the two in
 * that order. IO() returns the program's reply log, a static default until SetIO points it
 * elsewhere.
 */
#include "ReplyLog.h"

#include "NumberFormat.h"
#include "WindowHooks.h"
#include "Utilities.h"

TReplyLog::TReplyLog()
{
    // The order here is the order Memos() returns; ForgetReplies reaches the memos through these
    // pointers, so a memo left out is never cleared.
    m_memos = {
        {QString(), QStringLiteral("Login"), QStringLiteral("memLogIn"), &memLogIn},
        {QStringLiteral("Demography"), QStringLiteral("CalcLifeExp"), QStringLiteral("memCalcLifeExp"), &memCalcLifeExp},
        {QStringLiteral("Audit"), QStringLiteral("DemogSims"), QStringLiteral("memDemogSims"), &memDemogSims},
        {QStringLiteral("Clients"), QStringLiteral("Client List"), QStringLiteral("memClientList"), &memClientList},
        {QStringLiteral("Clients"), QStringLiteral("Client"), QStringLiteral("memClient"), &memClient},
        {QStringLiteral("Projections"), QStringLiteral("Single Forecast"), QStringLiteral("memSingleForecast"), &memSingleForecast},
        {QStringLiteral("Projections"), QStringLiteral("Audit"), QStringLiteral("memSingleAudit"), &memSingleAudit},
        {QStringLiteral("Projections"), QStringLiteral("ClientDetails"), QStringLiteral("memAuditClientDetails"), &memAuditClientDetails},
        {QStringLiteral("Projections"), QStringLiteral("Efficacy"), QStringLiteral("memEfficacy"), &memEfficacy},
        {QStringLiteral("Projections"), QStringLiteral("SusCons"), QStringLiteral("memSusCons"), &memSusCons},
        {QStringLiteral("Projections"), QStringLiteral("SusConsNRA"), QStringLiteral("memSusCons_NRA"), &memSusCons_NRA},
        {QStringLiteral("Projections"), QStringLiteral("SusConsSavings"), QStringLiteral("memSusConsSavings"), &memSusConsSavings},
        {QStringLiteral("Projections"), QStringLiteral("SusConsAP"), QStringLiteral("memSusConsAP"), &memSusConsAP},
        {QStringLiteral("Projections"), QStringLiteral("SusConsWorkAfter"), QStringLiteral("memSusConsWorkAfter"), &memSusConsWorkAfter},
        {QStringLiteral("Projections"), QStringLiteral("SusConsInvStrat"), QStringLiteral("memSusConsInvStrat"), &memSusConsInvStrat},
        {QStringLiteral("Projections"), QStringLiteral("SusConsSuper"), QStringLiteral("memSusConsSuper"), &memSusConsSuper},
        {QStringLiteral("Projections"), QStringLiteral("susConsHome"), QStringLiteral("memSusConsHome"), &memSusConsHome},
        {QStringLiteral("Projections"), QStringLiteral("SusConsDisc"), QStringLiteral("memSusConsDisc"), &memSusConsDisc},
        {QStringLiteral("Projections"), QStringLiteral("SusConsBequest"), QStringLiteral("memSusConsBequest"), &memSusConsBequest},
        {QStringLiteral("Projections"), QStringLiteral("SusConsParams"), QStringLiteral("memSusConsParams"), &memSusConsParams},
    };
}

void TReplyLog::ForgetReplies()
{
    // The log-in memo is recognised by its address and skipped, so ReadProfile still works after
    // the clear.
    for (const TMemoEntry &e : m_memos)
        if (e.memo != &memLogIn)
            e.memo->Clear();
}

namespace {

// The first field of a reply line: the text before its first comma.
QStringView firstField(const QString &line)
{
    // With no comma the whole line is the field.
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return comma < 0 ? QStringView(line) : QStringView(line).left(comma);
}

} // namespace

int TReplyLog::FindLineNumber(const TReplyMemo &mem, const QString &sData)
{
    return FindLineNumber(mem, sData, 0);
}

int TReplyLog::FindLineNumber(const TReplyMemo &mem, const QString &sData, int startFrom)
{
    QStringView key(sData);
    // Only one trailing comma is dropped: "Percentile_7," and "Percentile_7" find the same line.
    if (key.endsWith(QLatin1Char(',')))
        key.chop(1);
    const QStringList &lines = mem.Lines();
    // A negative start counts as 0; the match is exact and case-sensitive, and -1 means no line
    // from the start on matched.
    for (int i = startFrom < 0 ? 0 : startFrom; i < lines.size(); ++i)
        if (firstField(lines.at(i)) == key)
            return i;
    return -1;
}

// Counts every line of the memo with at least minLength characters, wherever it stands.
int TReplyLog::CountLines(int minLength, const TReplyMemo &mem)
{
    int n = 0;
    for (const QString &l : mem.Lines())
        if (l.size() >= minLength)
            ++n;
    return n;
}

TArrayOfString TReplyLog::StringOfCommaSepValsToArray(const QString &str) { return SplitCommaList(str); }

QString TReplyLog::GetStrValue(const TReplyMemo &mem, const QString &sKey)
{
    const int i = FindLineNumber(mem, sKey);
    if (i < 0)
        return QString();
    const TArrayOfString fields = StringOfCommaSepValsToArray(mem.Line(i));
    // Only the second field is returned: a line "key,a,b" gives "a", and a line with no second
    // field gives "".
    return fields.size() < 2 ? QString() : fields.at(1);
}

TProfile TReplyLog::ReadProfile() const
{
    // The log-in lines are "name,value" with the value written as it came, so the
    // value is the rest of the line: a company name with a comma stays whole.
    auto value = [this](const char *key) {
        const int i = FindLineNumber(memLogIn, QString::fromLatin1(key));
        if (i < 0)
            return QString();
        const QString &line = memLogIn.Line(i);
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        // A line "role_desc,a,b" gives "a,b"; a key found on a line without a comma gives "".
        return comma < 0 ? QString() : line.mid(comma + 1);
    };
    TProfile p;
    p.firstname = value("firstname");
    p.surname = value("surname");
    p.email = value("email");
    p.secret = value("secret");
    p.role_name = value("role_name");
    p.role_desc = value("role_desc");
    p.ClientName = value("ClientName");
    p.user_id = value("user_id");
    // The adviser ID is not among the log-in lines, so it is carried over from the current
    // UserProfile.
    p.tblAdviserID = UserProfile.tblAdviserID;
    return p;
}

void TReplyLog::CommitProfile(const TProfile &profile)
{
    UserProfile = profile;
    // Panel 1 shows first name and surname joined by a space.
    AppUi().SetStatusPanel(1, profile.firstname + QLatin1Char(' ') + profile.surname);
    AppUi().SetStatusPanel(3, profile.role_desc);
    AppUi().SetStatusPanel(5, profile.ClientName);
}

void TReplyLog::ParseProfile() { CommitProfile(ReadProfile()); }

namespace {
TReplyLog g_defaultLog;
TReplyLog *g_log = &g_defaultLog;
} // namespace

TReplyLog &IO() { return *g_log; }

// A null pointer restores the static default log.
void SetIO(TReplyLog *log) { g_log = log ? log : &g_defaultLog; }
