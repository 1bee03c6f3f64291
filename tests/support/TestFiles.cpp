#include "TestFiles.h"

#include "TestRuns.h"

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
    EndWithParent(p);
    p.start(program, args);
    if (!p.waitForFinished(kLongestWaitMs) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}
