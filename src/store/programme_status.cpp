// Programme statuses: their texts and the statement that writes them.
#include "store/programme_status.h"
#include "store/database.h"

#include <string>

namespace orlamo::store {

std::string_view StatusText(ProgrammeStatus status) {
    switch (status) {
    case ProgrammeStatus::NewDownload:
        return kStatusNewDownload;
    case ProgrammeStatus::Viewed:
        return kStatusViewed;
    case ProgrammeStatus::Glued:
        return kStatusGlued;
    case ProgrammeStatus::Exported:
        break;
    }
    return kStatusExported;
}

void WriteStatus(Transaction& tx, std::int64_t dateKey, ProgrammeStatus status) {
    // Only the fixed texts above and a whole number are ever put into this statement.
    std::string sql = "update PROGRAM set STATUS = '" + std::string(StatusText(status)) +
                      "' where DATEKEY = " + std::to_string(dateKey);
    if (status != ProgrammeStatus::NewDownload) sql += " and STATUS NOT LIKE('" + std::string(kStatusExported) + "') ";
    Exec(tx, sql);
}

} // namespace orlamo::store
