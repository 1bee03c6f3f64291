#pragma once
// The database engine behind the database services: SQLCipher, in the module
// "sqlite", loaded when a service first opens a database file.
#include <QByteArray>
#include <QString>
#include <QStringList>

// One open database.
class TSQLiteEngine {
public:
    virtual ~TSQLiteEngine() = default;
    // Runs `sql` with the texts bound to ?1, ?2...; the rows of its first column
    // come back as text. False with the engine's reason when it fails.
    virtual bool Exec(const char *sql, const QStringList &binds, QStringList &rows, QString &error) = 0;
};

namespace SQLiteEngine {
constexpr char Module[] = "sqlite";
// Opens the file (its name in the file system's encoding) under `key` ("" for a
// plain file); null with the engine's reason when it cannot.
using OpenFn = TSQLiteEngine *(*)(const QByteArray &path, const QByteArray &key, bool writable, QString &error);
constexpr char OpenEntry[] = "tallyra_sqlite_open";
// The engine's version and the encryption library's ("" when it cannot encrypt).
using VersionsFn = void (*)(QString &engine, QString &cipher);
constexpr char VersionsEntry[] = "tallyra_sqlite_versions";
} // namespace SQLiteEngine
