#pragma once
// Independent readers of saved workbooks: openpyxl through Debian's python3, and
// Gnumeric's ssconvert for recalculated values.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

inline QString ScriptPath(const QString &name) { return QStringLiteral(TALLYRA_SOURCE_DIR "/tests/workbook/") + name; }

// The dump of tests/workbook/xlsx_dump.py; an "error" member when openpyxl refused the file.
// `withFormats` false leaves out each cell's format (much faster on big sheets).
inline QJsonObject OpenpyxlDump(const QString &path, bool withFormats = true)
{
    QProcess p;
    QStringList args{ScriptPath(QStringLiteral("xlsx_dump.py")), path};
    if (!withFormats)
        args << QStringLiteral("--values");
    p.start(QStringLiteral("/usr/bin/python3"), args);
    p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitCode() != 0)
        return QJsonObject{{QStringLiteral("error"), QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(out).object();
}

// Runs a short python program with the path as argv[1]; its standard output.
inline QString Python(const QString &program, const QStringList &args = {})
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), program} + args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Every sheet recalculated by ssconvert, as rows of CSV fields.
inline std::map<int, QList<QStringList>> RecalculatedSheets(const QString &path)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("ssconvert"),
            {QStringLiteral("--recalc"), QStringLiteral("-S"), path, dir.filePath(QStringLiteral("sheet%n.csv"))});
    p.waitForFinished(120000);
    std::map<int, QList<QStringList>> out;
    for (int i = 0; i < 20; ++i) {
        QFile f(dir.filePath(QStringLiteral("sheet%1.csv").arg(i)));
        if (!f.open(QIODevice::ReadOnly))
            break;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty()) {
                QStringList fields;
                QString field;
                bool quoted = false;
                for (QChar c : QString::fromUtf8(line)) {
                    if (c == QLatin1Char('"'))
                        quoted = !quoted;
                    else if (c == QLatin1Char(',') && !quoted)
                        fields << field, field.clear();
                    else
                        field += c;
                }
                fields << field;
                out[i] << fields;
            }
    }
    return out;
}

// Converts with ssconvert; true on exit 0.
inline bool Ssconvert(const QString &in, const QString &out)
{
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {in, out});
    p.waitForFinished(120000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
