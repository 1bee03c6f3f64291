#pragma once
// The user's data folder (QStandardPaths' AppDataLocation) inside a temporary
// folder of the test's own while this lives, for a case that breaks it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class TTempDataHome {
public:
    TTempDataHome()
        : m_testMode(QStandardPaths::isTestModeEnabled()), m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          m_old(qgetenv("XDG_DATA_HOME"))
    {
        QStandardPaths::setTestModeEnabled(false); // it would read ~/.qttest instead
        qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
    }
    ~TTempDataHome()
    {
        if (m_had)
            qputenv("XDG_DATA_HOME", m_old);
        else
            qunsetenv("XDG_DATA_HOME");
        QStandardPaths::setTestModeEnabled(m_testMode);
    }
    TTempDataHome(const TTempDataHome &) = delete;
    TTempDataHome &operator=(const TTempDataHome &) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }

    // Puts a file where the program's data folder would be, so that nothing
    // can be saved there, by root either; false when it could not.
    bool BlockAppData() const
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QFile blocker(folder);
        return folder.startsWith(m_dir.path()) && QDir().mkpath(QFileInfo(folder).absolutePath())
               && blocker.open(QIODevice::WriteOnly);
    }

private:
    QTemporaryDir m_dir;
    bool m_testMode;
    bool m_had;
    QByteArray m_old;
};
