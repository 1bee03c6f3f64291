#pragma once
// The stand-in's SQLite store: users (with salted, slow password hashes, never
// the password), clients (every field as the program sent it; names stay the
// ciphertext) and the saved what-if parameters. Every statement binds its values.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

struct TUser {
    std::string user_id;
    std::string email;
    std::string firstname;
    std::string surname;
    std::string company;
    std::string role;
    std::string secret;
};

// What the client list shows of a client.
struct TClientListRow {
    std::string client_id, title, name, surname, dob, gender, couple;
};

struct TClientRow {
    std::string client_id;
    std::string adviser_id;
    std::map<std::string, std::string> values; // field name -> text as sent
};

class TStore {
public:
    TStore() = default;
    ~TStore();
    TStore(const TStore &) = delete;
    TStore &operator=(const TStore &) = delete;

    bool Open(const std::string &path, std::string *error);

    std::optional<TUser> FindUserByEmail(const std::string &email); // e-mail compared without case
    std::optional<TUser> FindUserById(const std::string &userId);
    bool CheckPassword(const std::string &userId, const std::string &password);
    bool CreateUser(const TUser &user, const std::string &password, std::string *error);
    bool SetPassword(const std::string &userId, const std::string &password);

    std::optional<TClientRow> FindClient(const std::string &clientId);
    std::vector<TClientListRow> ClientListOf(const std::string &adviserId);
    bool InsertClient(const TClientRow &row, std::string *error);
    bool UpdateClient(const TClientRow &row, std::string *error);
    bool DeleteClient(const std::string &clientId);

    // The saved what-if texts and DesiredConsumption of a client; empty when never saved.
    std::map<std::string, std::string> GetSusConsParams(const std::string &clientId);
    bool SaveSusConsParams(const std::string &clientId, const std::map<std::string, std::string> &values);

    static std::string RoleDescription(const std::string &role);

private:
    bool exec(const char *sql, std::string *error);
    std::mutex m_mutex;
    sqlite3 *m_db = nullptr;
};

// PBKDF2-HMAC-SHA256 of the password with the salt, hex; also used by tests.
std::string PasswordHash(const std::string &password, const std::string &saltHex, int iterations);
std::string RandomHex(int bytes);
