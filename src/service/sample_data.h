// The stand-in service's sample data: a deterministic catalogue of programmes (table schedules of every channel,
// text schedules, announcements, corrections and one attached file) and the SQL scripts that deliver them. The
// same options give the same bytes on every machine. Texts are Windows-1251 bytes with CR LF line ends.
#pragma once

#include "platform/civil_date.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orlamo::service {

using platform::CivilDate;

// The first day on air a service may be given ("dd.mm.yyyy", 1971 ... 2100); false for anything else.
bool ParseStartDate(const std::string& text, CivilDate& out);

struct SampleOptions {
    int channels = 6; // table schedules, one per channel
    int days = 7;     // days each schedule covers, from startDate on
    int items = 24;   // broadcast items per channel and day
    std::uint64_t seed = 1;
    CivilDate startDate{2024, 3, 4}; // first day on air
};

// One broadcast item: a row of P.
struct SampleItem {
    CivilDate day;
    std::string efirTime; // "06:00", now and then "6.05"
    std::string text;     // full title, e.g. Х/ф "СЛУЖЕБНЫЙ РОМАН" (12+)
    std::string anons;    // announcement, often empty
};

// One programme: a row of PROGRAM and its content.
struct SampleProgramme {
    std::int64_t dateKey = 0; // seconds since 1970, unique and ascending in catalogue order
    CivilDate dateProg;
    std::string chenelId;
    char variant = 'R';            // R, S (schedules), P (corrections), A (announcements)
    std::string types;             // "TAB", "TXT" or "FIL"
    std::string subVariant;        // up to 10 bytes
    std::string kategory;          // up to 30 bytes; "Гиды" for the guide
    std::string fileName;          // attached file's name (FIL only)
    int num = 0;                   // channel order
    int counts = 0;                // days covered
    std::string content;           // TXT text or FIL bytes (may hold zero bytes)
    std::vector<SampleItem> items; // TAB only
};

struct SampleCatalogue {
    std::vector<SampleProgramme> programmes; // ascending DATEKEY

    const SampleProgramme* Find(std::int64_t dateKey) const;
};

// `channels` table schedules (variants R and S alternating, the last of three or more in category "Гиды"), then
// a text schedule, an announcement text (A), a correction text (P) and an attached file (A, FIL).
SampleCatalogue GenerateCatalogue(const SampleOptions& options);

// The text of a value as an SQL string literal (quotes doubled).
std::string SqlText(const std::string& value);

// The "login" payload: a "-- state:" line, then one INSERT into PROGRAM (STATUS left null) for every programme
// whose key is not in `clientKeys`, SHIFTTIME being the subscriber's shift. Only the state line when the client
// has them all.
std::string LoginScript(const SampleCatalogue& catalogue, const std::set<std::int64_t>& clientKeys, int shiftHours);

// The "getprogram" payload of a table schedule: one INSERT into P per item, in broadcast order.
std::string ItemScript(const SampleProgramme& programme);

} // namespace orlamo::service
