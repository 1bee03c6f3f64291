#include "CoreSession.h"

#include "ProtocolText.h"

TCoreSession::TCoreSession(const TStandinProcess::Options &options) : standin(options)
{
    SetIO(&log);
    SetProductSuffix(options.productSuffix);
    api = std::make_unique<TdmAPI>();
    dmAPI = api.get();
}

TCoreSession::~TCoreSession()
{
    dmAPI = nullptr;
    SetIO(nullptr);
    arClientSummaries.clear();
    UserProfile = TProfile();
}

bool TCoreSession::Start()
{
    if (!standin.start())
        return false;
    api->client1.BaseURL = standin.baseUrl();
    api->client1.Authenticator = {standin.options().basicUser, standin.options().basicPassword};
    return true;
}

bool SignInThroughApi(TdmAPI &api, TReplyLog &log, const QString &email, const QString &password)
{
    TRESTRequest &req = api.reqLogin;
    req.ClearParams();
    req.AddParameter(QStringLiteral("email"), email.toLower());
    req.AddParameter(QStringLiteral("password"), password);
    req.AddParameter(QStringLiteral("hash"), RequestHash::Login(email, password));
    try {
        api.ExecuteLogin();
    } catch (...) {
        return false;
    }
    api.SendLoginToMemo();
    log.ParseProfile();
    // A call that throws counts as refused; otherwise success means the committed profile's email
    // equals the lower-cased email that was sent.
    return UserProfile.email == email.toLower();
}

bool TCoreSession::LogIn(const QString &email, const QString &password)
{
    return SignInThroughApi(*api, log, email.isEmpty() ? standin.options().demoEmail : email,
                            password.isEmpty() ? standin.options().demoPassword : password);
}
