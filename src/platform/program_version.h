// The program's own version: the number the requests carry ("prog"), the caption shows, and a new version's
// signature must exceed. A version is one or more decimal numbers joined by dots ("20", "20.1").
#pragma once

#include "project_version.h"

#include <optional>
#include <string_view>

namespace orlamo::platform {

// Set once, as the version of the CMake project.
inline constexpr const char* kProgVersion = ORLAMO_PROJECT_VERSION;

// Compares two versions number by number (missing numbers count as 0, so "20" equals "20.0"): negative when `a`
// is older than `b`, 0 when equal, positive when newer. Nothing when either is not a version (empty, an empty
// number, a character other than digits and dots, or a number of more than 9 digits).
std::optional<int> CompareVersions(std::string_view a, std::string_view b);

// Whether `candidate` is a version newer than `running`; false when either is not a version.
bool IsNewerVersion(std::string_view candidate, std::string_view running);

} // namespace orlamo::platform
