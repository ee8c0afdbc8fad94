// The account and proxy values of the settings key: the only place that names them.
#include "net/account_settings.h"

#include "net/credentials.h"
#include "platform/clock.h"
#include "platform/data_protection.h"
#include "platform/settings_store.h"

#include <cstdint>

namespace orlamo::net {

namespace {

// Loads and saves the account and proxy texts under five names shared by the reader and the
// writer. Changing a spelling here would leave values already stored under the old name unread.
constexpr const char* kUserId = "UserID";
constexpr const char* kProxyHost = "ProksyHost";
constexpr const char* kProxyPort = "ProksyPort";
constexpr const char* kProxyUser = "ProksyUser";
constexpr const char* kProxyPassword = "ProksyPassword";

std::string Text(const char* name) {
    return platform::Settings::ReadText(name).value_or(std::string());
}

} // namespace

AccountSettings ReadAccountSettings() {
    AccountSettings a;
    // Undoes WriteAccountSettings in reverse order: the protection is the outer layer, the coding
    // the inner one.
    a.credential = DecodeUserId(platform::Unprotect(Text(kUserId)));
    a.proxyHost = Text(kProxyHost);
    a.proxyPort = Text(kProxyPort);
    a.proxyUser = Text(kProxyUser);
    a.proxyPassword = platform::Unprotect(Text(kProxyPassword));
    return a;
}

void WriteAccountSettings(const AccountSettings& account) {
    // The clock seeds the addends, so the stored text may differ between two saves of the same
    // credential.
    const std::string userId =
        EncodeUserId(account.credential, SeededAddends(static_cast<std::uint64_t>(platform::NowSeconds())));
    // The values are written one after another, so an error midway leaves the earlier ones already
    // changed.
    platform::Settings::WriteText(kUserId, platform::Protect(userId));
    platform::Settings::WriteText(kProxyHost, account.proxyHost);
    platform::Settings::WriteText(kProxyPort, account.proxyPort);
    platform::Settings::WriteText(kProxyUser, account.proxyUser);
    platform::Settings::WriteText(kProxyPassword, platform::Protect(account.proxyPassword));
}

} // namespace orlamo::net
