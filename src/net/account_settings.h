// The subscriber's account and proxy under the per-user settings key: the credential (stored coded as "UserID"
// and protected), "ProksyHost", "ProksyPort", "ProksyUser" and "ProksyPassword" (protected). The account dialog
// writes them; the main window and orlamo-cli sync read them. Texts are Windows-1251.
#pragma once

#include <string>

namespace orlamo::net {

struct AccountSettings {
    std::string credential; // the login digits interleaved with the password (see CredentialString)
    std::string proxyHost;
    std::string proxyPort;
    std::string proxyUser;
    std::string proxyPassword;
};

// Reads the five values; an absent one is empty. A protected value that cannot be unprotected reads as empty, a
// plain one as it stands; a "UserID" that is no coding gives an empty credential.
AccountSettings ReadAccountSettings();

// Writes the five values, creating the key when needed: the credential coded with addends seeded by the clock and
// then protected, the proxy password protected, the rest as they are. Throws std::runtime_error when the settings
// or the user's protection key cannot be written.
void WriteAccountSettings(const AccountSettings& account);

} // namespace orlamo::net
