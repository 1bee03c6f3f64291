/*
 * Answers the calculation protocol over HTTP from a local store. Install puts a Basic-auth gate in
 * front of the server, so it runs before any body is read, and registers one handler for every GET
 * and POST path. The handler strips leading slashes, gathers form or query fields, and applies any
 * failure injected through standin/fail. It then hands the request to Handle, which rejects
 * malformed fields and dispatches on the resource name. Request hashes are MD5 over concatenated
 * fields plus the product suffix or a per-user secret. Each answered request is logged as compact
 * JSON with its secrets masked.
 */
#include "Standin.h"

#include "GuardedServer.h"
#include "IniFile.h"
#include "InputChecks.h"
#include "ProtocolText.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <thread>

TStandinConfig TStandinConfig::Read(const std::string &iniPath)
{
    TStandinConfig c;
    // With no ini file, every field keeps its default from TStandinConfig. With a file, each key
    // that is missing also falls back to that default.
    if (iniPath.empty())
        return c;
    const TIniFile ini(QString::fromStdString(iniPath));
    auto get = [&](const char *section, const char *key, const std::string &def) {
        return ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromStdString(def))
            .toStdString();
    };
    c.basicUser = get("Auth", "User", c.basicUser);
    c.basicPassword = get("Auth", "Password", c.basicPassword);
    c.productSuffix = get("Protocol", "ProductSuffix", c.productSuffix);
    c.demoEmail = get("Demo", "Email", c.demoEmail);
    c.demoPassword = get("Demo", "Password", c.demoPassword);
    c.mailbox = get("Demo", "Mailbox", c.mailbox);
    return c;
}

TReply TReply::Text(const std::string &body, int status)
{
    TReply r;
    r.status = status;
    r.body = body;
    return r;
}

TReply TReply::Json(const std::string &body)
{
    TReply r;
    r.body = body;
    r.contentType = "application/json; charset=utf-8";
    return r;
}

TStandin::TStandin(TStandinConfig config, TStore &store) : m_config(std::move(config)), m_store(store)
{
    SetProductSuffix(QString::fromStdString(m_config.productSuffix));
}

bool TStandin::OpenLog(const std::string &path, std::string *error)
{
    return m_log.Open(path, error);
}

std::string TStandin::Hash(const std::string &utf8Text)
{
    return MD5Hex(QString::fromStdString(utf8Text)).toStdString();
}

std::string TStandin::ClientToken(const TUser &owner, const std::string &clientId)
{
    // Hex text of MD5 over the owner's secret and the client's ID (ASCII both).
    const std::string input = "token:" + owner.secret + ":" + clientId;
    // For MD5, len comes back as 16, so the token is 32 lowercase hex characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(input.data(), input.size(), digest, &len, EVP_md5(), nullptr);
    static const char *hex = "0123456789abcdef";
    std::string out;
    for (unsigned int k = 0; k < len; ++k) {
        out += hex[digest[k] >> 4];
        out += hex[digest[k] & 15];
    }
    return out;
}

bool TStandin::BasicOk(const std::string &authorization) const
{
    // "Basic", one blank and the pair in canonical Base64: nothing before, between or after.
    const std::string prefix = "Basic ";
    // The header must be longer than "Basic ", so "Basic " with nothing after it is refused.
    if (authorization.size() <= prefix.size() || authorization.compare(0, prefix.size(), prefix) != 0)
        return false;
    const QByteArray encoded = QByteArray::fromStdString(authorization.substr(prefix.size()));
    const auto result = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding the decoded bytes and comparing them with the input rejects any non-canonical
    // form. Missing padding or embedded blanks fail even though they decode: "Basic dTpw" passes,
    // "Basic dTpw " does not.
    if (!result || result.decoded.toBase64() != encoded)
        return false;
    const QByteArray &decoded = result.decoded;
    const std::string expected = m_config.basicUser + ":" + m_config.basicPassword;
    // The length test returns early, but for equal lengths the loop ORs every byte difference
    // together. Its running time therefore does not depend on where the first mismatching byte
    // lies.
    if (size_t(decoded.size()) != expected.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(decoded[qsizetype(i)] ^ expected[i]);
    return diff == 0;
}

void TStandin::Log(const std::string &method, const std::string &resource, int status, const TFormFields &f)
{
    // With no log opened, requests are answered without being recorded.
    if (!m_log.IsOpen())
        return;
    // Passwords never reach the log, nor the hashes over them, from which a password can be guessed offline.
    const bool hashHoldsPassword = resource == "admin/login" || resource == "admin/passwordchange"
        || resource == "admin/adduser";
    // Each field becomes a [name, value] array in the order it was received, so repeated names all
    // appear.
    QJsonArray fields;
    for (const auto &[name, value] : f.All()) {
        const bool secret = name == "password" || name == "oldpassword" || name == "newpassword"
            || name == "admin_password" || (name == "hash" && hashHoldsPassword);
        fields.append(QJsonArray{QString::fromStdString(name),
                                 secret ? QStringLiteral("***") : QString::fromStdString(value)});
    }
    QJsonObject o{{QStringLiteral("method"), QString::fromStdString(method)},
                  {QStringLiteral("resource"), QString::fromStdString(resource)},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("fields"), fields}};
    m_log.Append(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
}

void TStandin::Install(TGuardedServer &server)
{
    // Refused before the body is read: without the pair nobody can make the server read megabytes.
    server.SetGate([this](const httplib::Request &req, httplib::Response &res) {
        // A refusal here sets the 401 reply itself, and the route handler never runs, so nothing
        // is logged.
        if (BasicOk(req.get_header_value("Authorization")))
            return true;
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"Korrin\"");
        res.set_content("Unauthorised", "text/plain; charset=utf-8");
        return false;
    });
    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        std::string resource = req.path;
        // "//admin/login" and "/admin/login" both become "admin/login", the key that Handle and
        // the failure table use.
        while (!resource.empty() && resource.front() == '/')
            resource.erase(resource.begin());
        TFormFields fields;
        const std::string contentType = req.get_header_value("Content-Type");
        // Only a POST with a form content type has its body parsed. Query parameters are added
        // only for GET, so a POST's query string is ignored.
        if (req.method == "POST" && contentType.find("application/x-www-form-urlencoded") != std::string::npos)
            fields = TFormFields::Parse(req.body);
        for (const auto &[k, v] : req.params)
            if (req.method == "GET")
                fields.Add(k, v);

        // The hook is checked before the failure table, so an injected failure can never block its
        // own removal.
        if (m_testHooks && resource == "standin/fail") {
            const TReply reply = SetFailure(fields);
            Log(req.method, resource, reply.status, fields);
            res.status = reply.status;
            res.set_content(reply.body, reply.contentType.c_str());
            return;
        }

        std::string failure;
        {
            // A key ending in '/' matches every resource under it, and any other key matches only
            // itself. The map is walked in key order and the last match wins. With "clients/" and
            // "clients/read_client" both set, "clients/read_client" sorts later and decides for
            // that resource.
            std::lock_guard lock(m_failMutex);
            for (const auto &[prefix, mode] : m_failures)
                if (resource == prefix || (!prefix.empty() && prefix.back() == '/' && resource.rfind(prefix, 0) == 0))
                    failure = mode;
        }
        TReply reply;
        // "500" and "text:" answer without calling Handle. A "text:" reply keeps status 200.
        if (failure == "500") {
            reply.status = 500;
            reply.body = "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server "
                         "Error</h1><p>The server encountered an internal error.</p></body></html>";
            reply.contentType = "text/html; charset=utf-8";
        } else if (failure.rfind("text:", 0) == 0) {
            reply = TReply::Text(failure.substr(5));
        } else {
            // A delay only postpones the normal answer. SetFailure has already limited the number
            // to five digits and at most 60000, so stol cannot throw here.
            if (failure.rfind("delay:", 0) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(failure.substr(6))));
            // An exception from a handler becomes a 500 text reply, so the request is still
            // logged.
            try {
                reply = Handle(req.method, resource, fields);
            } catch (const std::exception &e) {
                reply = TReply::Text(std::string("The server could not answer: ") + e.what(), 500);
            }
        }
        Log(req.method, resource, reply.status, fields);
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    };
    server.Post(R"(/.*)", handler);
    server.Get(R"(/.*)", handler);
}

TReply TStandin::SetFailure(const TFormFields &f)
{
    // An empty or missing mode removes the entry for "resource". Any other mode replaces it.
    const std::string mode = f.Get("mode");
    if (mode.rfind("delay:", 0) == 0) {
        // Whole milliseconds, at most a minute: a delay holds one of the workers.
        const std::string ms = mode.substr(6);
        // "delay:250" is accepted. "delay:60001", "delay:" and "delay:-5" are refused.
        const bool digits = !ms.empty() && ms.size() <= 5
            && ms.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stol(ms) > 60000)
            return TReply::Text("Request refused: the delay is not a whole number of milliseconds up to 60000", 400);
    } else if (!mode.empty() && mode != "500" && mode.rfind("text:", 0) != 0) {
        return TReply::Text("Request refused: unknown mode \"" + mode + "\"", 400);
    }
    std::lock_guard lock(m_failMutex);
    if (mode.empty())
        m_failures.erase(f.Get("resource"));
    else
        m_failures[f.Get("resource")] = mode;
    return TReply::Text("OK");
}

TReply TStandin::Handle(const std::string &method, const std::string &resource, const TFormFields &f)
{
    // Refused before any handler or model sees them; client records name their own bad field, and
    // demography requests their codes once their token is checked.
    const bool clientWrite = resource == "clients/update_client" || resource == "clients/create_client";
    const bool demography = resource.rfind("demography/", 0) == 0;
    // All four checks run before any result is looked at. The first non-empty refusal in this
    // order is returned with status 400.
    for (const std::string &refusal : {Utf8Refusal(resource, f), EmailRefusal(resource, f),
                                       demography ? std::string() : CodeRefusal(resource, f),
                                       clientWrite ? std::string() : NumberRefusal(f)})
        if (!refusal.empty())
            return TReply::Text(refusal, 400);
    const std::string emailExists = "admin/emailexists/";
    // GET serves only the emailexists lookup, with the address taken from the path. Every other
    // GET, and a POST to that path, ends as 404.
    if (method == "GET") {
        if (resource.rfind(emailExists, 0) == 0)
            return EmailExists(resource.substr(emailExists.size()));
        return TReply::Text("Unknown resource", 404);
    }
    if (resource == "info/handshake")
        return Handshake(f);
    if (resource == "admin/login")
        return Login(f);
    if (resource == "admin/passwordreset")
        return PasswordReset(f);
    if (resource == "admin/passwordchange")
        return PasswordChange(f);
    if (resource == "admin/adduser")
        return AddUser(f);
    if (resource == "clients/getclientlist")
        return ClientList(f);
    if (resource == "clients/read_client")
        return ReadClient(f);
    if (resource == "clients/update_client")
        return WriteClient(f, false);
    if (resource == "clients/create_client")
        return WriteClient(f, true);
    if (resource == "clients/delete_client")
        return DeleteClient(f);
    if (resource == "projection/singleforecast")
        return SingleForecast(f);
    if (resource == "projection/efficacy")
        return Efficacy(f);
    if (resource == "projection/suscon")
        return SusCon(f);
    if (resource == "projection/getsusconsparams")
        return GetSusConsParams(f);
    if (resource == "projection/updatesusconsparams")
        return UpdateSusConsParams(f);
    if (resource == "demography/lifeexpectancy")
        return LifeExpectancy(f);
    if (resource == "demography/demographicsims")
        return DemographicSims(f);
    return TReply::Text("Unknown resource", 404);
}

TReply TStandin::Handshake(const TFormFields &f)
{
    // A wrong version still answers 200; only the text tells the client to update.
    if (f.Get("version") != "0.4 ALPHA")
        return TReply::Text("Invalid version, please update your software");
    return TReply::Text("Connected to the Korrin calculation server (version 0.4)");
}

namespace {

std::string lower(std::string s)
{
    // Only ASCII letters are folded; other bytes are left alone.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// All hash mismatches share this 403 reply, including the demography check's reply for an unknown
// user.
const TReply kBadHash = TReply::Text("Request refused: the request hash does not match", 403);

bool knownRole(const std::string &r)
{
    return r == "USER" || r == "ADMIN" || r == "TEST" || r == "RESTRICTED" || r == "ANON";
}

} // namespace

TReply TStandin::Login(const TFormFields &f)
{
    const std::string email = f.Get("email");
    const std::string password = f.Get("password");
    // The hash is checked before the user is looked up, so a bad hash gets 403 whether or not the
    // address exists.
    if (f.Get("hash") != Hash(email + password + m_config.productSuffix))
        return kBadHash;
    const auto user = m_store.FindUserByEmail(email);
    if (!user || !m_store.CheckPassword(user->user_id, password))
        return TReply::Text("Invalid e-mail address or password", 403);
    // Each login hands out a fresh random SALT along with the user's secret.
    QJsonObject o{{QStringLiteral("firstname"), QString::fromStdString(user->firstname)},
                  {QStringLiteral("surname"), QString::fromStdString(user->surname)},
                  {QStringLiteral("email"), QString::fromStdString(user->email)},
                  {QStringLiteral("secret"), QString::fromStdString(user->secret)},
                  {QStringLiteral("role_name"), QString::fromStdString(user->role)},
                  {QStringLiteral("role_desc"), QString::fromStdString(TStore::RoleDescription(user->role))},
                  {QStringLiteral("ClientName"), QString::fromStdString(user->company)},
                  {QStringLiteral("user_id"), QString::fromStdString(user->user_id)},
                  {QStringLiteral("SALT"), QString::fromStdString(RandomHex(16))}};
    return TReply::Json(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
}

TReply TStandin::PasswordReset(const TFormFields &f)
{
    const std::string email = f.Get("email");
    // The reset hash covers only the address and the suffix.
    if (f.Get("hash") != Hash(email + m_config.productSuffix))
        return kBadHash;
    // The password is replaced before the mail is attempted. Mail may silently drop the message,
    // for example when no mailbox is configured.
    if (const auto user = m_store.FindUserByEmail(email)) {
        const std::string fresh = RandomHex(6);
        m_store.SetPassword(user->user_id, fresh);
        Mail(user->email, "Your new Tallyra password: " + fresh);
    }
    // The same answer whether or not the address is registered.
    return TReply::Text("If " + email + " is registered, a new password has been e-mailed to it.");
}

TReply TStandin::PasswordChange(const TFormFields &f)
{
    const std::string email = f.Get("email");
    const std::string oldPassword = f.Get("oldpassword");
    const std::string newPassword = f.Get("newpassword");
    // The hash uses the old password. The new password is not part of it.
    if (f.Get("hash") != Hash(email + oldPassword + m_config.productSuffix))
        return kBadHash;
    const auto user = m_store.FindUserByEmail(email);
    if (!user || !m_store.CheckPassword(user->user_id, oldPassword))
        return TReply::Text("Your password was not changed: the current password is not correct.", 403);
    // The minimum length of 4 is counted in bytes of the decoded field.
    if (newPassword.size() < 4)
        return TReply::Text("Your password was not changed: the new password is too short.", 400);
    m_store.SetPassword(user->user_id, newPassword);
    return TReply::Text("Your password has been changed.");
}

TReply TStandin::EmailExists(const std::string &address)
{
    return TReply::Text(m_store.FindUserByEmail(address) ? "True" : "False");
}

TReply TStandin::AddUser(const TFormFields &f)
{
    const std::string adminEmail = f.Get("admin_email");
    const std::string adminPassword = f.Get("admin_password");
    // The hash is formed from the administrator's credentials, not from the new user's.
    if (f.Get("hash") != Hash(adminEmail + adminPassword + m_config.productSuffix))
        return kBadHash;
    const auto admin = m_store.FindUserByEmail(adminEmail);
    // These refusals keep status 200; the outcome is carried only in the text.
    if (!admin || !m_store.CheckPassword(admin->user_id, adminPassword))
        return TReply::Text("User not created: the administrator's e-mail address or password is not correct.");
    if (admin->role != "ADMIN")
        return TReply::Text("User not created: only an administrator can add users.");
    const std::string role = f.Get("role");
    if (!knownRole(role))
        return TReply::Text("User not created: unknown role \"" + role + "\".");
    // The new address is lowercased before the duplicate check and before storing, so "Ann@x" and
    // "ann@x" count as one account.
    const std::string email = lower(f.Get("user_email"));
    if (m_store.FindUserByEmail(email))
        return TReply::Text("User not created: " + email + " already has an account.");
    TUser u;
    u.user_id = NewGUIDText().toStdString();
    u.email = email;
    u.firstname = f.Get("name");
    u.surname = f.Get("surname");
    // A new user joins the administrator's company.
    u.company = admin->company;
    u.role = role;
    u.secret = RandomHex(16);
    const std::string password = RandomHex(6);
    std::string error;
    // Mail is sent only when the store accepted the user, so no log-in goes out for an account
    // that failed.
    if (!m_store.CreateUser(u, password, &error))
        return TReply::Text("User not created: " + error);
    Mail(email, "Your Tallyra log-in: " + email + " / " + password);
    return TReply::Text("User " + email + " created with the role " + role
                        + ". Their log-in details have been e-mailed to them.");
}

void TStandin::Mail(const std::string &to, const std::string &text)
{
    // A recipient with a control character is dropped, so a line break in an address cannot forge
    // a new entry.
    if (m_config.mailbox.empty() || HasControlCharacter(to))
        return; // an address never adds lines of its own to the mailbox
    // The lock keeps concurrent mails from interleaving in the file.
    std::lock_guard lock(m_mailMutex);
    // Opened for each mail, so that a mailbox someone emptied or removed is made afresh.
    TRequestLog box;
    std::string error;
    if (!box.Open(m_config.mailbox, &error, "the mailbox")) {
        std::fprintf(stderr, "tallyra-standin: %s\n", error.c_str());
        return;
    }
    // Append adds one more line break after the text's own, so each entry ends with a blank line.
    box.Append("To: " + to + "\n" + text + "\n");
}

bool TStandin::CheckClientRequest(const TFormFields &f, TClientRow &row, TUser &owner, TReply &refusal)
{
    const std::string adviserId = f.Get("AdviserID");
    const std::string clientId = f.Get("ClientID");
    // The checks run in a fixed order: client exists (404), then belongs to this adviser (403),
    // then adviser exists (403), then hash (403). row and owner are written only when every check
    // passes.
    const auto found = m_store.FindClient(clientId);
    if (!found) {
        refusal = TReply::Text("Request refused: no such client", 404);
        return false;
    }
    if (found->adviser_id != adviserId) {
        refusal = TReply::Text("Request refused: the client belongs to another adviser", 403);
        return false;
    }
    const auto adviser = m_store.FindUserById(adviserId);
    if (!adviser) {
        refusal = TReply::Text("Request refused: unknown adviser", 403);
        return false;
    }
    const std::string hash = f.Get("hash");
    // Either the per-client token or the adviser's secret is accepted as the last part of the
    // hash.
    if (hash != Hash(adviserId + clientId + ClientToken(*adviser, clientId))
        && hash != Hash(adviserId + clientId + adviser->secret)) {
        refusal = kBadHash;
        return false;
    }
    row = *found;
    owner = *adviser;
    return true;
}

bool TStandin::CheckDemographyRequest(const TFormFields &f, TReply &refusal)
{
    // The token is MD5 of the username, birth date, gender and health fields, a literal "0", and
    // the user's secret, joined without separators.
    const auto user = m_store.FindUserByEmail(f.Get("s_username"));
    if (!user
        || f.Get("s_enc_token")
            != Hash(f.Get("s_username") + f.Get("c_dob") + f.Get("c_gender") + f.Get("c_health") + "0"
                    + user->secret)) {
        refusal = kBadHash;
        return false;
    }
    return true;
}

void TStandin::SeedDemo()
{
    // An existing demo address means the database is already seeded, so nothing is added twice.
    if (m_store.FindUserByEmail(m_config.demoEmail))
        return;
    // All seeded accounts share this one password.
    std::string password = m_config.demoPassword.empty() ? RandomHex(6) : m_config.demoPassword;
    struct Seed {
        std::string email, first, last, company, role;
    };
    // Without an '@', find returns npos and adding 1 wraps it to 0, so the whole demo address
    // serves as the domain.
    const std::string domain = m_config.demoEmail.substr(m_config.demoEmail.find('@') + 1);
    const Seed seeds[] = {
        {lower(m_config.demoEmail), "Dana", "Whitfield", "Whitfield Retirement Planning", "USER"},
        {"admin@" + domain, "Alex", "Moreno", "Whitfield Retirement Planning", "ADMIN"},
        {"tester@" + domain, "Terry", "Ng", "Whitfield Retirement Planning", "TEST"},
        {"restricted@" + domain, "Rory", "Blake", "Whitfield Retirement Planning", "RESTRICTED"},
        {"anon@" + domain, "Avery", "Quinn", "", "ANON"},
        {"other@" + domain, "Olive", "Hart", "Hart & Partners", "USER"},
    };
    for (const Seed &s : seeds) {
        TUser u;
        u.user_id = NewGUIDText().toStdString();
        u.email = s.email;
        u.firstname = s.first;
        u.surname = s.last;
        u.company = s.company;
        u.role = s.role;
        u.secret = RandomHex(16);
        std::string error;
        // Clients are seeded only for users the store accepted; a user it refuses is skipped
        // quietly.
        if (m_store.CreateUser(u, password, &error))
            SeedDemoClients(u);
    }
}
