/*
 * Locates the settings file and reads the deployment section from it; each ReadDeployment call
 * opens and parses the file anew through TIniFile, so a change on disk shows on the next call.
 */
#include "AppSettings.h"

#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// Set by SetSettingsFileName; while non-empty it replaces the path beside the executable.
QString g_override;
}

namespace AppSettings {

QString SettingsFileName()
{
    if (!g_override.isEmpty())
        return g_override;
    const QString exe = QCoreApplication::applicationFilePath();
    const QFileInfo info(exe);
    // completeBaseName keeps all but the last suffix, so an executable named a.b gives a.b.ini in
    // the same directory.
    return QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".ini"));
}

void SetSettingsFileName(const QString &fileName) { g_override = fileName; }

TDeployment ReadDeployment()
{
    const TIniFile ini(SettingsFileName());
    const QString s = QString::fromLatin1(kDeploymentSection);
    TDeployment d;
    d.BasicUser = ini.ReadString(s, QStringLiteral("BasicUser"));
    d.BasicPassword = ini.ReadString(s, QStringLiteral("BasicPassword"));
    d.ProductSuffix = ini.ReadString(s, QStringLiteral("ProductSuffix"), QString::fromLatin1(kDefaultProductSuffix));
    d.DefaultServer = ini.ReadString(s, QStringLiteral("DefaultServer"), QString::fromLatin1(kDefaultServer));
    d.DefaultPort = ini.ReadString(s, QStringLiteral("DefaultPort"), QString::fromLatin1(kDefaultPort));
    d.DownloadPage = ini.ReadString(s, QStringLiteral("DownloadPage"), QString::fromLatin1(kDefaultDownloadPage));
    d.SupportAddress = ini.ReadString(s, QStringLiteral("SupportAddress"), QString::fromLatin1(kDefaultSupportAddress));
    return d;
}

} // namespace AppSettings
