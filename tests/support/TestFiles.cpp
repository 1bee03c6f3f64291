#include "TestFiles.h"

#include <QFile>

QString TestDataPath(const QString &relativePath)
{
    return QStringLiteral(TALLYRA_SOURCE_DIR "/tests/data/") + relativePath;
}

QString TestDataText(const QString &relativePath)
{
    QFile f(TestDataPath(relativePath));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}
