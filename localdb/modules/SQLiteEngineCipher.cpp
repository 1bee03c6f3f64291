// SQLCipher behind the database services' engine interface.
#include "SQLiteEngine.h"

#include <sqlite3.h>

#include <type_traits>

namespace {

// A null handle means sqlite3_open_v2 could not even allocate one, so no message can be read from
// it.
QString reasonOf(sqlite3 *db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }

class TCipherEngine final : public TSQLiteEngine {
public:
    explicit TCipherEngine(sqlite3 *db) : m_db(db) {}
    ~TCipherEngine() override { sqlite3_close_v2(m_db); }

    bool Exec(const char *sql, const QStringList &binds, QStringList &rows, QString &error) override
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            error = reasonOf(m_db);
            return false;
        }
        QList<QByteArray> held; // the bound texts must outlive the statement's steps
        for (int i = 0; i < binds.size(); ++i) {
            held << binds[i].toUtf8();
            // Parameters are 1-based: binds[0] fills ?1. SQLITE_STATIC makes SQLite use the bytes
            // in place, without copying them.
            sqlite3_bind_text(st, i + 1, held.last().constData(), int(held.last().size()), SQLITE_STATIC);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (sqlite3_column_count(st) > 0)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        // The statement is finalized on every path; the error read below still comes from the
        // handle.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            error = reasonOf(m_db);
            return false;
        }
        return true;
    }

private:
    sqlite3 *m_db;
};

} // namespace

extern "C" Q_DECL_EXPORT TSQLiteEngine *tallyra_sqlite_open(const QByteArray &path, const QByteArray &key,
                                                            bool writable, QString &error)
{
    sqlite3 *db = nullptr;
    // No SQLITE_OPEN_CREATE flag is passed, so a missing file fails instead of being created.
    const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.constData(), &db, flags, nullptr) != SQLITE_OK
        || (!key.isEmpty() && sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)) {
        error = reasonOf(db);
        // When opening fails, a handle may still have been allocated and must be closed.
        sqlite3_close_v2(db);
        return nullptr;
    }
    return new TCipherEngine(db);
}

extern "C" Q_DECL_EXPORT void tallyra_sqlite_versions(QString &engine, QString &cipher)
{
    engine = QString::fromUtf8(sqlite3_libversion());
    cipher.clear();
    sqlite3 *db = nullptr;
    // Only an SQLCipher build answers cipher_version with a row; otherwise `cipher` stays empty.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            cipher = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
}

// Checks that the exported signatures match the pointer types the loader casts them to.
static_assert(std::is_same_v<decltype(&tallyra_sqlite_open), SQLiteEngine::OpenFn>);
static_assert(std::is_same_v<decltype(&tallyra_sqlite_versions), SQLiteEngine::VersionsFn>);
