/*
 * Loads named shared modules on first request, caches them by name for the life of the process,
 * and resolves entry points from them; a mutex serializes every lookup, so calls may come from
 * several threads.
 */
#include "Modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace {

// Beside the program first; a program or test run from the build tree also finds
// the modules where the build put them.
QStringList searchDirs()
{
    QStringList dirs;
    // The application directory is asked for only once a QCoreApplication exists.
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
#ifdef TALLYRA_MODULE_DIR
    dirs << QStringLiteral(TALLYRA_MODULE_DIR);
#endif
    return dirs;
}

} // namespace

QFunctionPointer ResolveModuleEntry(const char *name, const char *symbol, QString *error)
{
    static QMutex mutex;
    // Never unloaded, and never destroyed: objects the modules made may outlive any caller.
    static auto *const loaded = new QHash<QByteArray, QLibrary *>;
    QMutexLocker lock(&mutex);
    const QByteArray key(name);
    QLibrary *lib = loaded->value(key);
    QString why;
    if (!lib) {
        const QString file = QStringLiteral("libtallyra_%1.so").arg(QLatin1String(name));
        // Directories are tried in order; a file that exists but fails to load is discarded and
        // the search goes on, its error kept for the message.
        for (const QString &dir : searchDirs()) {
            const QString path = QDir(dir).filePath(file);
            if (!QFileInfo::exists(path))
                continue;
            auto *candidate = new QLibrary(path);
            if (candidate->load()) {
                lib = candidate;
                break;
            }
            why = candidate->errorString();
            delete candidate;
        }
        if (!lib) {
            if (error)
                *error = QStringLiteral("The program's component \"%1\" could not be loaded (%2). "
                                        "Reinstall the program.")
                             .arg(file, why.isEmpty() ? QStringLiteral("it is not beside the program") : why);
            return nullptr;
        }
        // A failed load is not cached, so a later call searches again.
        loaded->insert(key, lib);
    }
    QFunctionPointer f = lib->resolve(symbol);
    // The module stays cached even when the symbol is missing.
    if (!f && error)
        *error = QStringLiteral("The program's component \"%1\" is damaged or of another version (%2). "
                                "Reinstall the program.")
                     .arg(QFileInfo(lib->fileName()).fileName(), lib->errorString());
    return f;
}
