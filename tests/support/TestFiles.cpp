#include "TestFiles.h"

#include <QDebug>
#include <QFile>
#include <QProcess>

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

QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}
