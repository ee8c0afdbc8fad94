// Programmes imported from files of other systems (XMLTV), kept apart from the service's own. The service keys a
// programme by the moment it saved it (seconds since 1970, a positive number). An imported programme is keyed by
// the moment of its import, negated: -T for the first programme of an import at T, -(T + 1) for the next and so
// on, skipping keys in use; the list shows the moment (-key) as its "Дата сохранения", and no key of the service
// can ever be negative. Imports of earlier versions took keys 1 .. 29,999,999 (moments within 1970, which no
// catalogue holds); they stay imported programmes. Both carry SUBVARIANT "XMLTV", and such rows are never named
// to the service: the "login" key list leaves them out.
#pragma once

#include <cstdint>
#include <string_view>

namespace orlamo::store {

// Imported programmes have keys below kImportedKeyLimit (negative ones, and those of earlier imports).
inline constexpr std::int64_t kImportedKeyLimit = 30'000'000;
// The key column is a 32-bit integer: an import moment at or after this (2038) has no key left.
inline constexpr std::int64_t kImportedMomentLimit = 2'147'483'648;
// SUBVARIANT of an imported programme (the list's column "Тип").
inline constexpr std::string_view kImportedSubVariant = "XMLTV";
// A condition on PROGRAM that holds for exactly the imported programmes (both marks; SUBVARIANT may be null).
inline constexpr std::string_view kImportedCondition =
    "(PROGRAM.DATEKEY < 30000000 and coalesce(PROGRAM.SUBVARIANT, '') = 'XMLTV')";

} // namespace orlamo::store
