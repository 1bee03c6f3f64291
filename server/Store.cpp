/*
 * Keeps users, clients and per-client suscons parameters in one SQLite database, and hashes
 * passwords. Open must succeed before any other method: it makes the database and journal files
 * owner-only, switches to WAL and creates the tables. Each public method holds m_mutex while it
 * prepares and steps a TStmt, which binds parameters and finalises itself. The column lists for
 * clients and suscons_params are built from kClientFields and kSusConsParamNames, so creation,
 * reads and writes keep one column order. Passwords are stored as PBKDF2-HMAC-SHA256 with a random
 * salt and the iteration count used.
 */
#include "Store.h"

#include "RequestLog.h"
#include "StoreColumns.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Iteration count for every newly set password. Each user's count is stored with the hash, so
// changing this constant leaves older hashes checkable.
constexpr int kIterations = 60000;

// Two lowercase digits per byte, high nibble first: bytes 0x0f 0xa0 give "0fa0".
std::string hex(const unsigned char *p, size_t n)
{
    static const char *digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string unhex(const std::string &h)
{
    std::string out;
    // Reads the text two characters at a time, so a trailing odd character is ignored.
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// A prepared statement that finalises itself.
class TStmt {
public:
    TStmt(sqlite3 *db, const char *sql)
    {
        // Throws with SQLite's message when the SQL fails to prepare. No caller in this file
        // catches it, and the lock_guard still releases the mutex as the exception leaves.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~TStmt() { sqlite3_finalize(m_stmt); }
    TStmt &bind(int i, const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as the results of get()
        // in SaveSusConsParams can be bound.
        sqlite3_bind_text(m_stmt, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStmt &bind(int i, int v)
    {
        sqlite3_bind_int(m_stmt, i, v);
        return *this;
    }
    // step is true only while a row is available. stepDone returns the raw code, which write
    // statements compare with SQLITE_DONE.
    bool step() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    int stepDone() { return sqlite3_step(m_stmt); }
    std::string text(int col)
    {
        const unsigned char *t = sqlite3_column_text(m_stmt, col);
        // A NULL column reads as "". The byte count keeps any embedded zero bytes.
        return t ? std::string(reinterpret_cast<const char *>(t), size_t(sqlite3_column_bytes(m_stmt, col)))
                 : std::string();
    }
    int integer(int col) { return sqlite3_column_int(m_stmt, col); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Each name is quoted and preceded by ", ", ready to follow fixed leading columns. It is in the
// same order readClient reads them.
std::string clientColumns()
{
    std::string cols;
    for (const auto &f : kClientFields) {
        cols += ", \"";
        cols += f.name;
        cols += '"';
    }
    return cols;
}

// Columns 0 to 6 must match the SELECT lists in FindUserByEmail and FindUserById.
TUser readUser(TStmt &s)
{
    TUser u;
    u.user_id = s.text(0);
    u.email = s.text(1);
    u.firstname = s.text(2);
    u.surname = s.text(3);
    u.company = s.text(4);
    u.role = s.text(5);
    u.secret = s.text(6);
    return u;
}

TClientRow readClient(TStmt &s)
{
    TClientRow r;
    r.client_id = s.text(0);
    r.adviser_id = s.text(1);
    // Client fields start at column 2, after client_id and adviser_id.
    int col = 2;
    for (const auto &f : kClientFields)
        r.values[f.name] = s.text(col++);
    return r;
}

} // namespace

// RandomHex(16) gives 32 hex characters.
std::string RandomHex(int bytes)
{
    std::string buf(size_t(bytes), '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(buf.data()), bytes);
    return hex(reinterpret_cast<const unsigned char *>(buf.data()), buf.size());
}

std::string PasswordHash(const std::string &password, const std::string &saltHex, int iterations)
{
    const std::string salt = unhex(saltHex);
    unsigned char out[32];
    // The salt is decoded from hex, so the KDF works on raw bytes. The 32-byte result comes back
    // as 64 hex characters.
    PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.data()),
                      int(salt.size()), iterations, EVP_sha256(), sizeof out, out);
    return hex(out, sizeof out);
}

TStore::~TStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool TStore::exec(const char *sql, std::string *error)
{
    char *msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        // `error` may be null. SQLite's message is copied before sqlite3_free releases it.
        if (error)
            *error = msg ? msg : "sqlite error";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool TStore::Open(const std::string &path, std::string *error)
{
    std::lock_guard lock(m_mutex);
    // The users' secrets and password hashes are for this user alone, whatever the
    // umask; SQLite gives its journal files the database's permissions. Files an
    // older run left readable to others (a journal after a crash too) are made private.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    // The 0600 mode of open only applies when the file is created, so an existing file is also
    // made owner-only here.
    const bool made = MakeOwnerOnly(fd, path, error);
    ::close(fd);
    if (!made)
        return false;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const std::string journal = path + suffix;
        // Each journal file is opened only to get a descriptor for MakeOwnerOnly. A missing one is
        // skipped, and any other open failure ends Open with an error.
        const int j = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (j < 0 && errno == ENOENT)
            continue;
        const bool ok = j >= 0 && MakeOwnerOnly(j, journal, error);
        if (j >= 0)
            ::close(j);
        else if (error)
            *error = "cannot open " + journal + ": " + std::strerror(errno);
        if (!ok)
            return false;
    }
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        if (error)
            *error = sqlite3_errmsg(m_db);
        return false;
    }
    // A locked database is retried for up to 5000 ms before a statement fails.
    sqlite3_busy_timeout(m_db, 5000);
    // seq AUTOINCREMENT gives the insertion order that ClientListOf sorts by. Every client field
    // is TEXT that defaults to "".
    std::string clients = "CREATE TABLE IF NOT EXISTS clients (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "client_id TEXT NOT NULL UNIQUE, adviser_id TEXT NOT NULL";
    for (const auto &f : kClientFields) {
        clients += ", \"";
        clients += f.name;
        clients += "\" TEXT NOT NULL DEFAULT ''";
    }
    clients += ")";
    std::string params = "CREATE TABLE IF NOT EXISTS suscons_params (client_id TEXT PRIMARY KEY";
    for (const char *n : kSusConsParamNames) {
        params += ", \"";
        params += n;
        params += "\" TEXT NOT NULL DEFAULT ''";
    }
    params += ", DesiredConsumption TEXT NOT NULL DEFAULT '0')";
    // && stops at the first failing statement, leaving its message in `error`.
    return exec("PRAGMA journal_mode=WAL", error)
        && exec("CREATE TABLE IF NOT EXISTS users (user_id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE "
                "NOCASE, firstname TEXT, surname TEXT, company TEXT, role TEXT, secret TEXT, pw_salt TEXT, "
                "pw_hash TEXT, pw_iterations INTEGER)",
                error)
        && exec(clients.c_str(), error) && exec(params.c_str(), error);
}

std::optional<TUser> TStore::FindUserByEmail(const std::string &email)
{
    std::lock_guard lock(m_mutex);
    // The NOCASE lookup matches the case-insensitive unique email, so "A@x" finds "a@x".
    TStmt s(m_db, "SELECT user_id, email, firstname, surname, company, role, secret FROM users "
                  "WHERE email = ?1 COLLATE NOCASE");
    s.bind(1, email);
    if (!s.step())
        return std::nullopt;
    return readUser(s);
}

std::optional<TUser> TStore::FindUserById(const std::string &userId)
{
    std::lock_guard lock(m_mutex);
    TStmt s(m_db, "SELECT user_id, email, firstname, surname, company, role, secret FROM users WHERE user_id = ?1");
    s.bind(1, userId);
    if (!s.step())
        return std::nullopt;
    return readUser(s);
}

bool TStore::CheckPassword(const std::string &userId, const std::string &password)
{
    std::string salt, stored;
    int iterations = 0;
    {
        std::lock_guard lock(m_mutex);
        TStmt s(m_db, "SELECT pw_salt, pw_hash, pw_iterations FROM users WHERE user_id = ?1");
        s.bind(1, userId);
        if (!s.step())
            return false;
        salt = s.text(0);
        stored = s.text(1);
        iterations = s.integer(2);
    }
    // Uses the salt and iteration count stored with this user, not kIterations.
    const std::string h = PasswordHash(password, salt, iterations);
    // Constant-time comparison.
    if (h.size() != stored.size())
        return false;
    // Every character is compared and differences are ORed together, so the time taken does not
    // depend on where the first mismatch is.
    unsigned char diff = 0;
    for (size_t i = 0; i < h.size(); ++i)
        diff |= static_cast<unsigned char>(h[i] ^ stored[i]);
    return diff == 0;
}

bool TStore::CreateUser(const TUser &u, const std::string &password, std::string *error)
{
    // The salt and hash are made before the lock is taken, keeping the slow part outside it.
    const std::string salt = RandomHex(16);
    const std::string h = PasswordHash(password, salt, kIterations);
    std::lock_guard lock(m_mutex);
    TStmt s(m_db, "INSERT INTO users (user_id, email, firstname, surname, company, role, secret, pw_salt, pw_hash, "
                  "pw_iterations) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    s.bind(1, u.user_id).bind(2, u.email).bind(3, u.firstname).bind(4, u.surname).bind(5, u.company);
    s.bind(6, u.role).bind(7, u.secret).bind(8, salt).bind(9, h).bind(10, kIterations);
    if (s.stepDone() != SQLITE_DONE) {
        if (error)
            *error = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool TStore::SetPassword(const std::string &userId, const std::string &password)
{
    const std::string salt = RandomHex(16);
    const std::string h = PasswordHash(password, salt, kIterations);
    std::lock_guard lock(m_mutex);
    TStmt s(m_db, "UPDATE users SET pw_salt = ?1, pw_hash = ?2, pw_iterations = ?3 WHERE user_id = ?4");
    s.bind(1, salt).bind(2, h).bind(3, kIterations).bind(4, userId);
    // True only when exactly one row changed, so an unknown user ID gives false.
    return s.stepDone() == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

std::optional<TClientRow> TStore::FindClient(const std::string &clientId)
{
    std::lock_guard lock(m_mutex);
    const std::string sql = "SELECT client_id, adviser_id" + clientColumns() + " FROM clients WHERE client_id = ?1";
    TStmt s(m_db, sql.c_str());
    s.bind(1, clientId);
    if (!s.step())
        return std::nullopt;
    return readClient(s);
}

std::vector<TClientListRow> TStore::ClientListOf(const std::string &adviserId)
{
    std::lock_guard lock(m_mutex);
    TStmt s(m_db, "SELECT client_id, Title, Name, Surname, DOB, Gender, Couple FROM clients WHERE adviser_id = ?1 "
                  "ORDER BY seq");
    s.bind(1, adviserId);
    std::vector<TClientListRow> rows;
    while (s.step())
        rows.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6)});
    return rows;
}

bool TStore::InsertClient(const TClientRow &row, std::string *error)
{
    std::lock_guard lock(m_mutex);
    // Placeholders from ?3 follow kClientFields order. A field missing from row.values is stored
    // as "".
    std::string sql = "INSERT INTO clients (client_id, adviser_id" + clientColumns() + ") VALUES (?1, ?2";
    for (size_t i = 0; i < kClientFields.size(); ++i)
        sql += ", ?" + std::to_string(i + 3);
    sql += ")";
    TStmt s(m_db, sql.c_str());
    s.bind(1, row.client_id).bind(2, row.adviser_id);
    int i = 3;
    for (const auto &f : kClientFields) {
        auto it = row.values.find(f.name);
        s.bind(i++, it == row.values.end() ? std::string() : it->second);
    }
    if (s.stepDone() != SQLITE_DONE) {
        if (error)
            *error = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool TStore::UpdateClient(const TClientRow &row, std::string *error)
{
    std::lock_guard lock(m_mutex);
    std::string sql = "UPDATE clients SET ";
    int i = 1;
    for (const auto &f : kClientFields) {
        if (i > 1)
            sql += ", ";
        sql += "\"";
        sql += f.name;
        sql += "\" = ?" + std::to_string(i++);
    }
    // The client ID takes the last placeholder: with N fields, ?N+1.
    sql += " WHERE client_id = ?" + std::to_string(i);
    TStmt s(m_db, sql.c_str());
    i = 1;
    for (const auto &f : kClientFields) {
        auto it = row.values.find(f.name);
        s.bind(i++, it == row.values.end() ? std::string() : it->second);
    }
    s.bind(i, row.client_id);
    if (s.stepDone() != SQLITE_DONE) {
        if (error)
            *error = sqlite3_errmsg(m_db);
        return false;
    }
    // Returns false without setting `error` when no row has this client ID.
    return sqlite3_changes(m_db) == 1;
}

bool TStore::DeleteClient(const std::string &clientId)
{
    // Parameters go first, under the same lock. A client with no saved parameters is normal, so
    // that step's result is not checked.
    std::lock_guard lock(m_mutex);
    {
        TStmt p(m_db, "DELETE FROM suscons_params WHERE client_id = ?1");
        p.bind(1, clientId);
        p.stepDone();
    }
    TStmt s(m_db, "DELETE FROM clients WHERE client_id = ?1");
    s.bind(1, clientId);
    return s.stepDone() == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

std::map<std::string, std::string> TStore::GetSusConsParams(const std::string &clientId)
{
    std::lock_guard lock(m_mutex);
    std::string sql = "SELECT DesiredConsumption";
    for (const char *n : kSusConsParamNames) {
        sql += ", \"";
        sql += n;
        sql += '"';
    }
    sql += " FROM suscons_params WHERE client_id = ?1";
    TStmt s(m_db, sql.c_str());
    s.bind(1, clientId);
    std::map<std::string, std::string> out;
    if (!s.step())
        return out;
    out["DesiredConsumption"] = s.text(0);
    int col = 1;
    for (const char *n : kSusConsParamNames)
        out[n] = s.text(col++);
    return out;
}

bool TStore::SaveSusConsParams(const std::string &clientId, const std::map<std::string, std::string> &values)
{
    std::lock_guard lock(m_mutex);
    // INSERT OR REPLACE on the client_id key replaces the whole row, so any key missing from
    // `values` is stored as "".
    std::string sql = "INSERT OR REPLACE INTO suscons_params (client_id, DesiredConsumption";
    for (const char *n : kSusConsParamNames) {
        sql += ", \"";
        sql += n;
        sql += '"';
    }
    sql += ") VALUES (?1, ?2";
    for (size_t i = 0; i < kSusConsParamNames.size(); ++i)
        sql += ", ?" + std::to_string(i + 3);
    sql += ")";
    TStmt s(m_db, sql.c_str());
    auto get = [&](const std::string &k) {
        auto it = values.find(k);
        return it == values.end() ? std::string() : it->second;
    };
    s.bind(1, clientId).bind(2, get("DesiredConsumption"));
    int i = 3;
    for (const char *n : kSusConsParamNames)
        s.bind(i++, get(n));
    return s.stepDone() == SQLITE_DONE;
}

std::string TStore::RoleDescription(const std::string &role)
{
    if (role == "USER")
        return "Standard User";
    if (role == "ADMIN")
        return "Administrator";
    if (role == "TEST")
        return "Tester";
    if (role == "RESTRICTED")
        return "Restricted User";
    if (role == "ANON")
        return "Anonymous";
    // An unknown role is returned unchanged as its own description.
    return role;
}
