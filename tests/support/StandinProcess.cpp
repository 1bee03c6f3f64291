#include "StandinProcess.h"

#include "AppSettings.h"
#include "IniFile.h"
#include "TestRuns.h"
#include "Transport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

QStringList TLoggedRequest::names() const
{
    QStringList n;
    for (const auto &f : fields)
        n << f.first;
    return n;
}

// The first field of that name wins. An absent field gives a null string, so has is what tells it
// apart from an empty value.
QString TLoggedRequest::value(const QString &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return f.second;
    return QString();
}

bool TLoggedRequest::has(const QString &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return true;
    return false;
}

TStandinProcess::TStandinProcess() : TStandinProcess(Options()) {}

TStandinProcess::TStandinProcess(const Options &options) : m_options(options) {}

TStandinProcess::~TStandinProcess() { stop(); }

QString TStandinProcess::dbPath() const { return m_dir.filePath(QStringLiteral("standin.db")); }

QString TStandinProcess::baseUrl() const { return server() + QStringLiteral(":%1/").arg(m_port); }

bool TStandinProcess::start(QString *error)
{
    // Writes the reason only when the caller asked for one, and always yields false, so that each
    // failing step can return it.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString config = m_dir.filePath(QStringLiteral("standin.ini"));
    {
        TIniFile ini(config);
        ini.WriteString(QStringLiteral("Auth"), QStringLiteral("User"), m_options.basicUser);
        ini.WriteString(QStringLiteral("Auth"), QStringLiteral("Password"), m_options.basicPassword);
        ini.WriteString(QStringLiteral("Protocol"), QStringLiteral("ProductSuffix"), m_options.productSuffix);
        ini.WriteString(QStringLiteral("Demo"), QStringLiteral("Email"), m_options.demoEmail);
        ini.WriteString(QStringLiteral("Demo"), QStringLiteral("Password"), m_options.demoPassword);
        if (!m_options.mailbox.isEmpty())
            ini.WriteString(QStringLiteral("Demo"), QStringLiteral("Mailbox"), m_options.mailbox);
        QString why;
        // The settings have to be on disk before the process that reads them is launched.
        if (!ini.UpdateFile(&why))
            return fail(why);
    }
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), dbPath(),
                        QStringLiteral("--config"), config, QStringLiteral("--log"),
                        m_dir.filePath(QStringLiteral("requests.jsonl"))};
    if (m_options.seedDemo)
        args << QStringLiteral("--seed-demo");
    if (m_options.testHooks)
        args << QStringLiteral("--test-hooks");
    args << m_options.extraArgs;

    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessChannelMode(QProcess::SeparateChannels);
    EndWithParent(*m_proc);
    m_proc->start(QStringLiteral(TALLYRA_STANDIN_PATH), args);
    if (!m_proc->waitForStarted(10000))
        return fail(QStringLiteral("the stand-in did not start: ") + m_proc->errorString());
    // The port line is awaited for up to 20 s in steps of 200 ms. The loop stops early once the
    // process has ended and nothing more arrives.
    QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!deadline.hasExpired()) {
        if (!m_proc->waitForReadyRead(200) && m_proc->state() != QProcess::Running)
            break;
        out += m_proc->readAllStandardOutput();
        const int at = out.indexOf("PORT ");
        // A line is only parsed once its newline has arrived, so a line read in part is never
        // taken; "PORT 41237\n" gives 41237.
        if (at >= 0 && out.indexOf('\n', at) > at) {
            m_port = out.mid(at + 5, out.indexOf('\n', at) - at - 5).trimmed().toInt();
            // True with a positive port, otherwise the "bad port line" failure.
            return m_port > 0 || fail(QStringLiteral("bad port line"));
        }
    }
    return fail(QStringLiteral("the stand-in printed no port: ") + QString::fromLocal8Bit(out)
                + QString::fromLocal8Bit(m_proc->readAllStandardError()));
}

void TStandinProcess::stop()
{
    if (!m_proc)
        return;
    // Asked to end first; killed when it has not ended within 5 s.
    if (m_proc->state() != QProcess::NotRunning) {
        m_proc->terminate();
        if (!m_proc->waitForFinished(5000)) {
            m_proc->kill();
            m_proc->waitForFinished(2000);
        }
    }
    // Reset so that isRunning is false and pid is 0, and so that a second stop does nothing.
    m_proc.reset();
}

bool TStandinProcess::isRunning() const { return m_proc && m_proc->state() == QProcess::Running; }

QList<TLoggedRequest> TStandinProcess::requests() const
{
    QList<TLoggedRequest> list;
    QFile f(m_dir.filePath(QStringLiteral("requests.jsonl")));
    if (!f.open(QIODevice::ReadOnly))
        return list;
    // One JSON object per line, blank lines skipped. A line that does not parse still yields a
    // request, with empty text and status 0.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        TLoggedRequest r;
        r.method = o.value(QStringLiteral("method")).toString();
        r.resource = o.value(QStringLiteral("resource")).toString();
        r.status = o.value(QStringLiteral("status")).toInt();
        for (const QJsonValue &v : o.value(QStringLiteral("fields")).toArray()) {
            const QJsonArray pair = v.toArray();
            // Each field is a [name, value] pair, kept in order and with duplicates; a missing
            // element reads as empty.
            r.fields.append({pair.at(0).toString(), pair.at(1).toString()});
        }
        list << r;
    }
    return list;
}

QList<TLoggedRequest> TStandinProcess::requests(const QString &resource) const
{
    QList<TLoggedRequest> out;
    for (const TLoggedRequest &r : requests())
        if (r.resource == resource)
            out << r;
    return out;
}

void TStandinProcess::clearLog()
{
    QFile f(m_dir.filePath(QStringLiteral("requests.jsonl")));
    // Truncated to nothing; when the file cannot be opened, the log is left as it is.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.close();
}

bool TStandinProcess::setFailure(const QString &resource, const QString &mode)
{
    // A client of its own with the same Basic pair, so the test hook does not touch the program's
    // requests.
    TRESTClient client;
    client.BaseURL = baseUrl();
    client.Authenticator = {m_options.basicUser, m_options.basicPassword};
    TRESTResponse resp;
    TRESTRequest req(client, resp, QStringLiteral("standin/fail"), TRESTRequestMethod::rmPOST, 5000);
    req.AddParameter(QStringLiteral("resource"), resource);
    req.AddParameter(QStringLiteral("mode"), mode);
    try {
        req.Execute();
    } catch (...) {
        return false;
    }
    return resp.StatusCode == 200;
}

void TStandinProcess::writeClientSettings(const QString &iniPath) const
{
    // Call only after start, since the port written is whatever m_port holds; the result of
    // writing the file is not checked.
    TIniFile ini(iniPath);
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("Server"), server());
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("Port"), QString::number(m_port));
    const QString d = QString::fromLatin1(AppSettings::kDeploymentSection);
    ini.WriteString(d, QStringLiteral("BasicUser"), m_options.basicUser);
    ini.WriteString(d, QStringLiteral("BasicPassword"), m_options.basicPassword);
    ini.WriteString(d, QStringLiteral("ProductSuffix"), m_options.productSuffix);
    ini.UpdateFile();
}
