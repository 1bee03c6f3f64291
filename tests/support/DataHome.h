#pragma once
// The user's data folder (QStandardPaths' AppDataLocation) inside a folder of
// the test's own while this lives, for a case that breaks it.
#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

class TDataHomeAt {
public:
    explicit TDataHomeAt(const QString &dir)
        : m_testMode(QStandardPaths::isTestModeEnabled()), m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          m_old(qgetenv("XDG_DATA_HOME"))
    {
        QStandardPaths::setTestModeEnabled(false); // it would read ~/.qttest instead
        qputenv("XDG_DATA_HOME", dir.toLocal8Bit());
    }
    ~TDataHomeAt()
    {
        if (m_had)
            qputenv("XDG_DATA_HOME", m_old);
        else
            qunsetenv("XDG_DATA_HOME");
        QStandardPaths::setTestModeEnabled(m_testMode);
    }
    TDataHomeAt(const TDataHomeAt &) = delete;
    TDataHomeAt &operator=(const TDataHomeAt &) = delete;

private:
    bool m_testMode;
    bool m_had;
    QByteArray m_old;
};
