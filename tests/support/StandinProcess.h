#pragma once
// Starts the stand-in server on a free loopback port for one test, reads its
// request log, and stops it again.
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct TLoggedRequest {
    QString method;
    QString resource;
    int status = 0;
    QList<QPair<QString, QString>> fields;
    QStringList names() const;
    QString value(const QString &name) const;
    bool has(const QString &name) const;
};

class TStandinProcess {
public:
    struct Options {
        bool seedDemo = true;
        QString basicUser = QStringLiteral("test");
        QString basicPassword = QStringLiteral("pass");
        QString productSuffix = QStringLiteral("TLY04");
        QString demoEmail = QStringLiteral("demo@tallyra.example");
        QString demoPassword = QStringLiteral("demo-adviser-pw");
        bool testHooks = true; // "standin/fail" answers only then
        QString mailbox;       // the file new passwords are "mailed" to; empty: none
        QStringList extraArgs;
    };
    TStandinProcess();
    explicit TStandinProcess(const Options &options);
    ~TStandinProcess();

    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    int port() const { return m_port; }
    qint64 pid() const { return m_proc ? m_proc->processId() : 0; }
    QString server() const { return QStringLiteral("http://127.0.0.1"); }
    QString baseUrl() const; // "http://127.0.0.1:PORT/"
    const Options &options() const { return m_options; }
    QString dir() const { return m_dir.path(); }
    QString dbPath() const;

    QList<TLoggedRequest> requests() const;
    QList<TLoggedRequest> requests(const QString &resource) const;
    void clearLog();

    // Makes the stand-in answer `resource` badly: "500", "delay:MS", "text:BODY", or "" to heal it.
    bool setFailure(const QString &resource, const QString &mode);

    // Writes Server, Port, the Basic pair and the product suffix into a program settings file.
    void writeClientSettings(const QString &iniPath) const;

private:
    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_proc;
    int m_port = 0;
};
