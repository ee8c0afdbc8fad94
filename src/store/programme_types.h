// PROGRAM.TYPES, set by the service: how a programme's content is held. Compared byte for byte; any other value is
// a text held in TEXT and shown unchanged.
#pragma once

#include <string_view>

namespace orlamo::store {

inline constexpr std::string_view kTypeTable = "TAB"; // broadcast items in P; TEXT is not used
inline constexpr std::string_view kTypeText = "TXT";  // a text in TEXT whose broadcast times the editor adapts
inline constexpr std::string_view kTypeFile = "FIL";  // an attached file's bytes in TEXT, its name in FILENAME

// A condition on PROGRAM that holds for the table programmes.
inline constexpr std::string_view kTableProgrammeCondition = "PROGRAM.TYPES = 'TAB'";

} // namespace orlamo::store
