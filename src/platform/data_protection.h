// Per-user protection of stored secrets (the credential string, the proxy password).
//
// A protected value is "ORLP1:" followed by base64 of nonce (12 bytes) || AES-256-GCM ciphertext || tag
// (16 bytes). The key is 32 random bytes in UserDataDir()/protection.key, mode 0600, made on first use; only
// the same user on the same machine can read the value back. Every protection draws a fresh nonce, so two
// protections of one value differ.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlamo::platform {

inline constexpr std::string_view kProtectedPrefix = "ORLP1:";

// Throws std::runtime_error when the user's key can be neither read nor made.
std::string Protect(std::string_view plain);

// Whether the value is in protected form (carries the prefix).
bool IsProtected(std::string_view stored);

// A value without the prefix comes back as it stands; a protected value that does not decrypt (altered,
// malformed, another user's key, key missing) gives nullopt.
std::optional<std::string> TryUnprotect(std::string_view stored);

// As TryUnprotect, with a value that cannot be unprotected taken as empty text.
std::string Unprotect(std::string_view stored);

} // namespace orlamo::platform
