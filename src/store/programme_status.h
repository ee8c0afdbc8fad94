// The statuses a stored programme passes through, as the list shows them, and the one way to write one. Once a
// programme is exported its status stays "Выгружен в файл." whatever opens or glues it later.
#pragma once

#include "platform/w1251_literal.h"
#include "store/database.h"

#include <cstdint>
#include <string_view>

namespace orlamo::store {

using namespace cp1251::literals;

inline constexpr std::string_view kStatusNewDownload = "Новая загрузка!"_w1251;
inline constexpr std::string_view kStatusReread = "Повторно загружено!"_w1251;    // shown on the row, never stored
inline constexpr std::string_view kStatusRereadFailed = "Ошибка загрузки!"_w1251; // shown on the row, never stored
inline constexpr std::string_view kStatusViewed = "Просмотрен."_w1251;
inline constexpr std::string_view kStatusGlued = "Просм. в склейке"_w1251;
inline constexpr std::string_view kStatusExported = "Выгружен в файл."_w1251;

// The statuses that are written to the store.
enum class ProgrammeStatus { NewDownload, Viewed, Glued, Exported };

std::string_view StatusText(ProgrammeStatus status);

// Writes the status of programme `dateKey`. Every status but a new download keeps an exported programme's status
// (and, as a status compared with nothing, leaves a programme without one as it is).
void WriteStatus(Transaction& tx, std::int64_t dateKey, ProgrammeStatus status);

// WriteStatus of one status for many programmes, its statement prepared once.
class StatusWriter {
public:
    StatusWriter(Transaction& tx, ProgrammeStatus status);
    void Write(std::int64_t dateKey);

private:
    Statement update_;
};

// A shared store's claim of announced programmes, one statement prepared once: a programme still announced (its
// status null) is marked a new download in the claiming transaction, which holds its row from then on; one that
// another transaction holds raises the StoreError that IsRowHeldElsewhere tells apart (in a transaction that does
// not wait), and one no longer announced is left alone.
class AnnouncementClaim {
public:
    explicit AnnouncementClaim(Transaction& tx); // prepared in `tx`, a transaction of the store's connection
    // In `tx` (any transaction of that connection): true when programme `dateKey` was announced and is now claimed.
    bool Claim(Transaction& tx, std::int64_t dateKey);

private:
    Statement claim_;
};

} // namespace orlamo::store
