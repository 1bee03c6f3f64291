/*
 * Sets up the calculation-server client and its log-in and session steps. The constructor ties
 * each request to client1, its own response object, a resource path, a method and a timeout value,
 * then applies the deployment's Basic pair. ExecuteLogin fills tblLogin from the log-in reply, and
 * SendLoginToMemo writes that table as "field,value" lines. EndSession wipes what one adviser's
 * session left behind. Smaller helpers turn JSON values into text, set simulation defaults and map
 * a granularity index to its server text.
 */
#include "CalcServer.h"

#include "AppSettings.h"
#include "Errors.h"
#include "ReplyRead.h"
#include "WindowHooks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

// Starts null; ClientRecords.cpp reaches it through dmAPI-> without a check, so it must be
// assigned before those functions run.
TdmAPI *dmAPI = nullptr;

namespace {
constexpr auto POST = TRESTRequestMethod::rmPOST;
constexpr auto GET = TRESTRequestMethod::rmGET;
} // namespace

// The timeout argument differs by group: 5000 for the handshake, 100000 for the projection
// resources and 30000 for the rest.
TdmAPI::TdmAPI()
    : reqHandshake(client1, respHandshake, QStringLiteral("info/handshake"), POST, 5000),
      reqLogin(client1, respLogin, QStringLiteral("admin/login"), POST, 30000),
      reqResetPass(client1, respResetPass, QStringLiteral("admin/passwordreset"), POST, 30000),
      reqChangePass(client1, respChangePass, QStringLiteral("admin/passwordchange"), POST, 30000),
      reqEmailExists(client1, respEmailExists, QStringLiteral("admin/emailexists/"), GET, 30000),
      reqAddUser(client1, respAddUser, QStringLiteral("admin/adduser"), POST, 30000),
      reqGetClients(client1, respGetClients, QStringLiteral("clients/getclientlist"), POST, 30000),
      reqReadClient(client1, respReadClient, QStringLiteral("clients/read_client"), POST, 30000),
      reqUpdateClient(client1, respUpdateClient, QStringLiteral("clients/update_client"), POST, 30000),
      reqCreateClient(client1, respCreateClient, QStringLiteral("clients/create_client"), POST, 30000),
      reqDeleteClient(client1, respDeleteClient, QStringLiteral("clients/delete_client"), POST, 30000),
      reqSingleForecast(client1, respSingleForecast, QStringLiteral("projection/singleforecast"), POST, 100000),
      reqEfficacy(client1, respEfficacy, QStringLiteral("projection/efficacy"), POST, 100000),
      reqSusCons(client1, respSusCons, QStringLiteral("projection/suscon"), POST, 100000),
      reqSusConsParams(client1, respSusConsParams, QStringLiteral("projection/updatesusconsparams"), POST, 100000),
      reqGetSusConsParams(client1, respGetSusConsParams, QStringLiteral("projection/getsusconsparams"), POST, 100000),
      reqCalcLifeExp(client1, respCalcLifeExp, QStringLiteral("demography/lifeexpectancy"), POST, 30000),
      reqDemographicSimulation(client1, respDemographicSimulation, QStringLiteral("demography/demographicsims"), POST,
                               30000)
{
    // DataModuleCreate: no current client.
    ClientID.clear();
    ClientName.clear();
    ClientIndx = -1;
    x = 0;
    y = 0;
    // Runs last, so client1's authenticator already holds the deployment's Basic pair before any
    // request can be sent.
    ApplyDeploymentSettings();
}

void TdmAPI::ApplyDeploymentSettings()
{
    // The settings are read again on every call, so calling this later picks up changed deployment
    // values.
    const AppSettings::TDeployment d = AppSettings::ReadDeployment();
    client1.Authenticator.Username = d.BasicUser;
    client1.Authenticator.Password = d.BasicPassword;
}

void TdmAPI::ExecuteWithNotice(TRESTRequest &req)
{
    AppUi().ShowBusy();
    req.Execute();
    AppUi().HideBusy();
}

void TdmAPI::ExecuteLogin()
{
    // Cleared first: if Execute raises, Fill never runs and the previous user's row would
    // otherwise stay readable.
    tblLogin.Clear();
    reqLogin.Execute();
    tblLogin.Fill(respLogin.Content);
}

void TdmAPI::SendLoginToMemo()
{
    TReplyMemo &mem = IO().memLogIn;
    mem.Clear();
    QString text;
    for (const QString &f : TLoginTable::FieldNames()) {
        // One line per field, always: a value with a line break in it could
        // otherwise add a line (a role) of its own.
        QString value = tblLogin.Value(f);
        // "\r\n" is replaced before the single characters, so a CRLF becomes one space: "a\r\nb"
        // gives "a b", not "a  b".
        value.replace(QLatin1String("\r\n"), QLatin1String(" "));
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Each field gives one line such as "role_name,<value>\r\n", in FieldNames order.
        text += f + QLatin1Char(',') + value + QStringLiteral("\r\n");
    }
    mem.SetText(text);
}

void TdmAPI::EndSession()
{
    for (TRESTRequest *req :
         {&reqResetPass, &reqChangePass, &reqEmailExists, &reqAddUser, &reqGetClients, &reqReadClient,
          &reqUpdateClient, &reqCreateClient, &reqDeleteClient, &reqSingleForecast, &reqEfficacy, &reqSusCons,
          &reqSusConsParams, &reqGetSusConsParams, &reqCalcLifeExp, &reqDemographicSimulation}) {
        // ClearParams drops the fields that were sent and Response.Clear drops the reply text, so
        // nothing of either can be read after the switch.
        req->ClearParams();
        req->Response.Clear();
    }
    IO().ForgetReplies();
    arClientSummaries.clear();
    ClearCurrentClient();
    // This is a default-constructed TSimulation, not the values set by SetDefaultSimDetails.
    SimDetails = TSimulation();
}

const QStringList &TLoginTable::FieldNames()
{
    // Built once on first use. The position of each name is the column index that Fill writes and
    // Value reads.
    static const QStringList names = {QStringLiteral("firstname"), QStringLiteral("surname"),
                                      QStringLiteral("email"),     QStringLiteral("secret"),
                                      QStringLiteral("role_name"), QStringLiteral("role_desc"),
                                      QStringLiteral("ClientName"), QStringLiteral("user_id"),
                                      QStringLiteral("SALT")};
    return names;
}

namespace {

QString jsonValueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        // A whole number in plain digits; the range test comes first, since
        // converting a double outside qint64 is undefined.
        const double d = v.toDouble();
        // 9.0e15 lies below 2^53, so every whole double in range converts exactly. For example,
        // 42.0 gives "42", while 2.5 and 1e16 fall through to the 'g' format.
        if (std::isfinite(d) && std::fabs(d) < 9.0e15 && d == std::trunc(d))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    // Null and undefined values become an empty string.
    default:
        return QString();
    }
}

} // namespace

void TLoginTable::Fill(const QString &replyText)
{
    // Cleared first, so a reply that raises leaves the table empty rather than holding the old
    // row.
    m_values.clear();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(JsonBytes(replyText), &err);
    QJsonObject row;
    if (doc.isObject()) {
        row = doc.object();
    } else if (doc.isArray() && !doc.array().isEmpty() && doc.array().first().isObject()) {
        row = doc.array().first().toObject();
    } else {
        throw EParseError(QStringLiteral("The log-in reply could not be read."));
    }
    for (const QString &f : FieldNames())
        m_values << jsonValueText(row.value(f)).left(255);
}

QString TLoginTable::Value(const QString &field) const
{
    const qsizetype i = FieldNames().indexOf(field);
    // An unknown field name, or a table that was cleared or never filled, gives an empty string.
    return (i >= 0 && i < m_values.size()) ? m_values.at(i) : QString();
}

void TdmAPI::SetDefaultSimDetails(TSimulation &S)
{
    // Only these fields are set; every other field of S keeps its value.
    S.InvSimType = QStringLiteral("D");
    S.InvSimGranPerc = QStringLiteral("EveryPercentile");
    S.InvSim = -1;
    S.DemSimType = QStringLiteral("D");
    S.DemSimGranPerc = QStringLiteral("Every10th");
    S.DemSim = -1;
    S.AddLifeExpYrs = 5;
    S.AnnualConsumption = 50000;
    S.HomeEqReleasePerc = 0;
    S.AgePensionEscRate = QStringLiteral("C");
    S.PropnOfDiscSpendingConsumed = 100;
    S.PropnOfDeathBenConsumed = 100;
}

QString TdmAPI::iGranularityToStr(int i)
{
    switch (i) {
    case 0: return QStringLiteral("EveryPercentile");
    case 1: return QStringLiteral("Every5th");
    case 2: return QStringLiteral("Every10th");
    case 3: return QStringLiteral("Single");
    case 4: return QStringLiteral("All");
    // Indexes 0 to 4 have names; any other index gives an empty string.
    default: return QString();
    }
}
