#include "TestFiles.h"

#include "TestRuns.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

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

QStringList PdfPageSizes(const QString &pdf)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                             QStringLiteral("9999"), pdf});
    QStringList sizes;
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +(\\d+)(?:\\.\\d+)? x (\\d+)"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes << m.captured(1) + QLatin1Char('x') + m.captured(2);
    }
    return sizes;
}
