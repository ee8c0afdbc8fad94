// Programmes imported from files of other systems (XMLTV), kept apart from the service's own. The service keys a
// programme by the moment it saved it (seconds since 1970, years after 1970 in any real or stand-in catalogue);
// imported programmes take keys below kImportedKeyLimit (moments within 1970, which no catalogue holds) and carry
// SUBVARIANT "XMLTV". Such rows are never named to the service: the "login" key list leaves them out.
#pragma once

#include <cstdint>
#include <string_view>

namespace orlamo::store {

// Imported programmes have keys 1 .. kImportedKeyLimit - 1.
inline constexpr std::int64_t kImportedKeyLimit = 30'000'000;
// SUBVARIANT of an imported programme (the list's column "Тип").
inline constexpr std::string_view kImportedSubVariant = "XMLTV";
// A condition on PROGRAM that holds for exactly the imported programmes (both marks; SUBVARIANT may be null).
inline constexpr std::string_view kImportedCondition =
    "(PROGRAM.DATEKEY < 30000000 and coalesce(PROGRAM.SUBVARIANT, '') = 'XMLTV')";

} // namespace orlamo::store
