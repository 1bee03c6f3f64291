#pragma once
// Zip packages crafted for the readers' limits: what a package claims in its
// directory can be set apart from what it holds, as a zip bomb's directory does.
#include "ZipPackage.h"

#include <QtEndian>

// The package's files, read back without limits.
inline TZipEntries UnpackedForTest(const QByteArray &package)
{
    return UnpackZip(package, TZipLimits{qint64(1) << 40, qint64(1) << 40, 1 << 30});
}

// The package with the files of `replaced` in place of those of the same name,
// and `extra` files added.
inline QByteArray Repacked(const QByteArray &package, const TZipEntries &replaced, const TZipEntries &extra = {})
{
    TZipEntries entries = UnpackedForTest(package);
    for (auto &[name, data] : entries)
        for (const auto &[newName, newData] : replaced)
            if (name == newName)
                data = newData;
    entries.insert(entries.end(), extra.begin(), extra.end());
    return PackZip(entries, 9);
}

// The package with `entry` claiming to unpack to `size` bytes, in its local
// header and in the directory alike.
inline QByteArray WithClaimedSize(QByteArray package, const QString &entry, quint32 size)
{
    const QByteArray name = entry.toUtf8();
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(package.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(package.constData() + at); };
    for (qsizetype at = package.indexOf("PK\x01\x02"); at >= 0; at = package.indexOf("PK\x01\x02", at + 4)) {
        if (package.mid(at + 46, u16(at + 28)) != name)
            continue;
        const qsizetype local = qsizetype(u32(at + 42));
        qToLittleEndian<quint32>(size, package.data() + at + 24);
        qToLittleEndian<quint32>(size, package.data() + local + 22);
        return package;
    }
    qFatal("no entry %s in the package", name.constData());
}
