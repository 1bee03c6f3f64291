#pragma once
// The signed-in user's record, filled by the log-in reply, and the key text
// shared with the server.
#include <QString>

struct TProfile {
    QString firstname;
    QString surname;
    QString email;
    QString secret; // the server's per-user token; never shown
    QString role_name;
    QString role_desc;
    QString ClientName;
    QString user_id;
    int tblAdviserID = 0;
};

extern TProfile UserProfile;

// The 5-character key text shared with the server: the "ProductSuffix" setting
// of the deployment section, read once.
QString ProductSuffix();
void SetProductSuffix(const QString &suffix); // tests and tools
