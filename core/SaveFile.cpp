#include "SaveFile.h"

#include <QSaveFile>

QString WriteFileWhole(const QString &fileName, const QByteArray &bytes, bool ownerOnly)
{
    // Unbuffered, so that a write the disk takes only part of is seen here:
    // the buffer's flush in commit() takes such a part for the whole.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return f.errorString();
    const auto cancelled = [&f](const QString &why) {
        f.cancelWriting();
        return why;
    };
    if (ownerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return cancelled(f.errorString());
    const qint64 written = f.write(bytes);
    if (written != bytes.size())
        return cancelled(written < 0 ? f.errorString()
                                     : QStringLiteral("not all of it could be written (the disk may be full)"));
    if (!f.commit())
        return f.errorString();
    return QString();
}
