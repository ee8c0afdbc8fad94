// The environment variables orlamo-cli reads: the passwords that need not stand on the command line, where every
// local user sees them.
#pragma once

namespace orlamo::cli {

inline constexpr const char* kPasswordVariable = "ORLAMO_PASSWORD";
inline constexpr const char* kProxyPasswordVariable = "ORLAMO_PROXY_PASSWORD";
inline constexpr const char* kDbUserVariable = "ORLAMO_DB_USER";
inline constexpr const char* kDbPasswordVariable = "ORLAMO_DB_PASSWORD";

} // namespace orlamo::cli
