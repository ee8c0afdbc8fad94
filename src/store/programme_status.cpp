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

namespace {

std::string UpdateStatement(ProgrammeStatus status) {
    // Only the fixed texts above are ever put into this statement; the key is a parameter.
    std::string sql = "update PROGRAM set STATUS = '" + std::string(StatusText(status)) + "' where DATEKEY = ?";
    if (status != ProgrammeStatus::NewDownload) sql += " and STATUS NOT LIKE('" + std::string(kStatusExported) + "') ";
    return sql;
}

} // namespace

StatusWriter::StatusWriter(Transaction& tx, ProgrammeStatus status) : update_(tx, UpdateStatement(status)) {}

void StatusWriter::Write(std::int64_t dateKey) {
    update_.Execute({dateKey});
}

AnnouncementClaim::AnnouncementClaim(Transaction& tx)
    : claim_(tx, "update PROGRAM set STATUS = '" + std::string(kStatusNewDownload) +
                     "' where DATEKEY = ? and STATUS is null returning DATEKEY") {}

bool AnnouncementClaim::Claim(Transaction& tx, std::int64_t dateKey) {
    claim_.RunIn(tx);
    // One row always, the key null when nothing was updated.
    const std::vector<Row> rows = claim_.Query({dateKey});
    return !rows.empty() && !rows[0][0].IsNull();
}

void WriteStatus(Transaction& tx, std::int64_t dateKey, ProgrammeStatus status) {
    StatusWriter(tx, status).Write(dateKey);
}

} // namespace orlamo::store
