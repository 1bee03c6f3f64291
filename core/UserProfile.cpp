// The signed-in user's record and the shared key text.
#include "UserProfile.h"

#include "AppSettings.h"

TProfile UserProfile;

namespace {
QString g_suffix;
bool g_suffixRead = false;
} // namespace

QString ProductSuffix()
{
    if (!g_suffixRead) {
        g_suffix = AppSettings::ReadDeployment().ProductSuffix;
        g_suffixRead = true;
    }
    return g_suffix;
}

void SetProductSuffix(const QString &suffix)
{
    g_suffix = suffix;
    g_suffixRead = true;
}
