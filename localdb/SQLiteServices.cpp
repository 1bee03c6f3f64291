#include "SQLiteServices.h"

#include "Errors.h"
#include "Modules.h"
#include "SQLiteEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <filesystem>
#include <memory>

// This engine leaves some rekeying paths quietly broken: sqlite3_rekey on a
// plain file returns OK and leaves it plain, rekeying to an empty key fails,
// and the backup API from a plain file into a keyed one writes a broken file.
// Every change of key (and every backup) therefore exports into a new file
// through ATTACH ... KEY and sqlcipher_export(), checks it, and renames it
// over the old one.

namespace {

class TConnection {
public:
    TConnection(const QString &path, const QString &password, bool writable)
        : m_path(path)
    {
        if (path.isEmpty())
            throw EError(QStringLiteral("No database file was given."));
        if (!QFileInfo(path).isFile())
            throw EError(QStringLiteral("The database \"%1\" does not exist.").arg(QDir::toNativeSeparators(path)));
        QString reason;
        const auto open = ModuleEntry<SQLiteEngine::OpenFn>(SQLiteEngine::Module, SQLiteEngine::OpenEntry, &reason);
        if (open)
            m_db.reset(open(QFile::encodeName(path), password.toUtf8(), writable, reason));
        if (!m_db)
            fail(QStringLiteral("Cannot open the database \"%1\": %2"), reason);
        // The key is only tried on the first read; a wrong one or a file of
        // another kind fails here.
        Exec("SELECT count(*) FROM sqlite_master", QStringLiteral("Cannot open the database \"%1\": %2"));
    }
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    // Runs `sql` with the texts bound to ?1, ?2...; the rows of its first
    // column come back as text.
    QStringList Exec(const char *sql, const QString &context, const QStringList &binds = {})
    {
        QStringList rows;
        QString reason;
        if (!m_db->Exec(sql, binds, rows, reason))
            fail(context, reason);
        return rows;
    }

    [[noreturn]] void fail(const QString &context, const QString &reason) const
    {
        throw EError(context.arg(QDir::toNativeSeparators(m_path), reason));
    }

private:
    QString m_path;
    std::unique_ptr<TSQLiteEngine> m_db;
};

QString UnusedNameBeside(const QString &path)
{
    const QFileInfo fi(path);
    for (;;) {
        const QString name = fi.dir().filePath(QStringLiteral(".%1.%2.tmp").arg(
            fi.fileName(), QString::number(QRandomGenerator::global()->generate64(), 36)));
        if (!QFileInfo::exists(name))
            return name;
    }
}

void RemoveWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// An empty file is an empty database; the connections here never create
// files themselves (an attached file opens with the main one's flags).
void CreateEmptyFile(const QString &path, const QString &shownAs)
{
    QFile f(path);
    if (!f.open(QIODevice::NewOnly))
        throw EError(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(shownAs), f.errorString()));
}

bool SameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    const std::filesystem::path pa = QFile::encodeName(a).toStdString();
    const std::filesystem::path pb = QFile::encodeName(b).toStdString();
    if (std::filesystem::exists(pb, ec) && std::filesystem::equivalent(pa, pb, ec))
        return true;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Copies the database `src` (opened with `srcKey`) into a new file under
// `destKey` and puts it in the place of `dest`, which may be `src` itself.
void ExportInto(const QString &src, const QString &srcKey, const QString &dest, const QString &destKey)
{
    const QString tmp = UnusedNameBeside(dest);
    try {
        CreateEmptyFile(tmp, dest);
        {
            TConnection db(src, srcKey, true);
            const QString failed = QStringLiteral("Cannot write \"%1\": %2");
            const QString userVersion = db.Exec("PRAGMA main.user_version", failed).value(0, QStringLiteral("0"));
            // An empty key attaches a plain file.
            db.Exec("ATTACH DATABASE ?1 AS dest KEY ?2", failed, {tmp, destKey});
            db.Exec("SELECT sqlcipher_export('dest')", failed);
            db.Exec(QStringLiteral("PRAGMA dest.user_version = %1").arg(userVersion.toInt()).toUtf8().constData(),
                    failed);
            db.Exec("DETACH DATABASE dest", failed);
        }
        {
            // The new file must read back under its new key before it replaces anything.
            TConnection check(tmp, destKey, false);
            const QStringList verdict = check.Exec("PRAGMA quick_check", QStringLiteral("Cannot write \"%1\": %2"));
            if (verdict != QStringList{QStringLiteral("ok")})
                throw EError(QStringLiteral("The new copy of the database did not pass its check."));
        }
        if (QFileInfo::exists(dest))
            QFile::setPermissions(tmp, QFile::permissions(dest));
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(dest).constData()) != 0)
            throw EError(QStringLiteral("Cannot replace \"%1\".").arg(QDir::toNativeSeparators(dest)));
    } catch (...) {
        RemoveWithJournal(tmp);
        throw;
    }
}

} // namespace

void TSQLiteBackup::Backup()
{
    if (Catalog.compare(QLatin1String("MAIN"), Qt::CaseInsensitive) != 0 ||
        DestCatalog.compare(QLatin1String("MAIN"), Qt::CaseInsensitive) != 0)
        throw EError(QStringLiteral("Only the main catalog can be backed up."));
    if (DestDatabase.isEmpty())
        throw EError(QStringLiteral("Enter the file to back the database up to."));
    if (SameFile(Database, DestDatabase))
        throw EError(QStringLiteral("The backup cannot be written over the database it copies."));
    ExportInto(Database, Password, DestDatabase, DestPassword);
}

void TSQLiteValidate::Analyze()
{
    TConnection db(Database, Password, true);
    db.Exec("ANALYZE", QStringLiteral("Cannot analyse the database \"%1\": %2"));
}

bool TSQLiteValidate::CheckOnly()
{
    QStringList verdict;
    try {
        TConnection db(Database, Password, false);
        verdict = db.Exec("PRAGMA integrity_check", QStringLiteral("Cannot check the database \"%1\": %2"));
    } catch (const EError &e) {
        verdict = QStringList{e.message()};
    }
    if (verdict == QStringList{QStringLiteral("ok")})
        return true;
    if (OnProgress)
        for (const QString &line : verdict)
            OnProgress(line);
    return false;
}

void TSQLiteValidate::Sweep()
{
    TConnection db(Database, Password, true);
    db.Exec("VACUUM", QStringLiteral("Cannot sweep the database \"%1\": %2"));
}

void TSQLiteSecurity::SetPassword()
{
    if (ToPassword.isEmpty())
        throw EError(QStringLiteral("Enter the new password."));
    try {
        TConnection plain(Database, QString(), false);
    } catch (const EError &e) {
        throw EError(e.message() + QStringLiteral("\nA database that already has a password needs \"Change Password\"."));
    }
    ExportInto(Database, QString(), Database, ToPassword);
}

void TSQLiteSecurity::RemovePassword()
{
    if (Password.isEmpty())
        throw EError(QStringLiteral("Enter the database's current password."));
    ExportInto(Database, Password, Database, QString());
}

void TSQLiteSecurity::ChangePassword()
{
    if (Password.isEmpty())
        throw EError(QStringLiteral("Enter the database's current password."));
    if (ToPassword.isEmpty())
        throw EError(QStringLiteral("Enter the new password."));
    ExportInto(Database, Password, Database, ToPassword);
}

QString SQLiteCipherVersion()
{
    QString engine, encryption;
    if (const auto versions = ModuleEntry<SQLiteEngine::VersionsFn>(SQLiteEngine::Module, SQLiteEngine::VersionsEntry,
                                                                    nullptr))
        versions(engine, encryption);
    return encryption;
}

void CreateDatabaseFile(const QString &path, const QString &password, const QStringList &statements)
{
    if (path.isEmpty())
        throw EError(QStringLiteral("No database file was given."));
    if (QFileInfo::exists(path))
        throw EError(QStringLiteral("The file \"%1\" already exists.").arg(QDir::toNativeSeparators(path)));
    const QString tmp = UnusedNameBeside(path);
    try {
        CreateEmptyFile(tmp, path);
        {
            TConnection db(tmp, password, true);
            for (const QString &sql : statements)
                db.Exec(sql.toUtf8().constData(), QStringLiteral("Cannot create \"%1\": %2"));
        }
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0)
            throw EError(QStringLiteral("Cannot create \"%1\".").arg(QDir::toNativeSeparators(path)));
    } catch (...) {
        RemoveWithJournal(tmp);
        throw;
    }
}
