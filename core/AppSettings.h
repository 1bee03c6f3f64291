#pragma once
// Where the program keeps its settings, and the deployment settings that used
// to be built in: the server's Basic pair, the key text shared with the server,
// the first-start server address and the addresses shown in messages.
#include <QString>

namespace AppSettings {

// The ini file beside the executable, named after it ("tallyra" -> "tallyra.ini").
QString SettingsFileName();
// Points the program at another settings file (tests); empty restores the default.
void SetSettingsFileName(const QString &fileName);

struct TDeployment {
    QString BasicUser;
    QString BasicPassword;
    QString ProductSuffix;
    QString DefaultServer;
    QString DefaultPort;
    QString DownloadPage;
    QString SupportAddress;
};

// Section and defaults of the deployment settings.
inline constexpr const char *kDeploymentSection = "Deployment";
inline constexpr const char *kDefaultProductSuffix = "TLY04";
inline constexpr const char *kDefaultServer = "http://localhost";
inline constexpr const char *kDefaultPort = "1060";
inline constexpr const char *kDefaultDownloadPage = "https://olvenic.example/tallyra/download";
inline constexpr const char *kDefaultSupportAddress = "support@olvenic.example";

// Read from the settings file each time (missing keys give the defaults).
TDeployment ReadDeployment();

} // namespace AppSettings
