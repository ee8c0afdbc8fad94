// The user's words for the store failures a user can cause or meet.
#include "store/store_error.h"

#include "platform/w1251_literal.h"

#include <cerrno>
#include <ibase.h>
#include <string_view>

namespace orlamo::store {

// Sorts a store failure into a kind and puts a matching Russian line above the engine's own text.
// The predicates look for engine codes anywhere in the error's list, so one error can satisfy
// several of them. ExplainForUser is the entry point for the wording: it takes the first lead that
// LeadFor finds, and LeadFor reuses the connection and damage predicates. Nothing here keeps
// state, so the predicates can be called in any order.
bool IsStoreDamage(const StoreError& e) {
    static constexpr std::int64_t kDamage[] = {isc_db_corrupt,  isc_bug_check,     isc_bad_db_format,
                                               isc_badpage,     isc_bad_checksum,  isc_page_type_err,
                                               isc_io_read_err, isc_bad_segstr_id, isc_no_segstr_close};
    for (std::int64_t code : kDamage)
        if (e.HasCode(code)) return true;
    // A read that found the file shorter than its pages say (truncated, empty); an open failure is no damage.
    return e.HasCode(isc_io_error) && !e.HasCode(isc_io_open_err) &&
           std::string_view(e.what()).find("\"read\" operation") != std::string_view::npos;
}

namespace {

// The leads are converted to Windows-1251 at compile time because ExplainForUser joins them to the
// engine's message, which is in that encoding, without converting either.
constexpr std::string_view kTooLong =
    "Значение длиннее, чем допускает поле базы данных: оно не сохранено. Сократите текст и повторите."_w1251;
constexpr std::string_view kDamaged =
    "База данных повреждена: действие не выполнено. Закройте программу, сохраните копию файла базы и "
    "восстановите её из резервной копии; либо перенесите файл, и программа создаст новую пустую базу."_w1251;
constexpr std::string_view kLocked =
    "Эти данные сейчас изменяет другая программа или другое рабочее место: действие не выполнено. "
    "Повторите его через несколько секунд."_w1251;
constexpr std::string_view kDiskFull =
    "На диске не хватает места для базы данных: действие не выполнено. Освободите место на диске и "
    "повторите."_w1251;
constexpr std::string_view kMissing =
    "Файл базы данных не найден: он удалён или перенесён, пока программа работала. Верните файл на место "
    "и повторите, либо перезапустите программу: она создаст новую пустую базу."_w1251;
constexpr std::string_view kServerLost =
    "Нет связи с сервером базы данных: действие не выполнено. Проверьте, что сервер работает и доступен по сети, "
    "и повторите действие: программа подключится к серверу снова сама."_w1251;
// The same failures met by a batch command, which no one restarts and which does not try again by itself.
constexpr std::string_view kMissingForBatch =
    "Файл базы данных не найден: команда не выполнена. Проверьте путь к базе (--db или DatabaseLocation в "
    "Orlamo.ini) и запустите команду снова."_w1251;
constexpr std::string_view kServerLostForBatch =
    "Нет связи с сервером базы данных: команда не выполнена, её изменения не сохранены. Проверьте, что сервер "
    "работает и доступен по сети, и запустите команду снова."_w1251;
constexpr std::string_view kNoAccess =
    "Нет доступа к файлу базы данных: действие не выполнено. Проверьте права на файл и на его папку."_w1251;

// The first match wins, so the order of the tests decides what an error with several codes is
// called. An empty result means no lead fits.
std::string_view LeadFor(const StoreError& e, StoreReader reader) {
    const bool batch = reader == StoreReader::BatchCommand;
    if (e.HasCode(isc_string_truncation)) return kTooLong;
    if (IsConnectionLost(e)) return batch ? kServerLostForBatch : kServerLost;
    // Tested ahead of damage and of the general I/O codes: an I/O error that carries ENOSPC is
    // reported as a full disk whatever other codes come with it.
    if (e.HasSystemError(ENOSPC)) return kDiskFull;
    if (IsStoreDamage(e)) return kDamaged;
    if (e.HasCode(isc_lock_conflict) || e.HasCode(isc_deadlock) || e.HasCode(isc_update_conflict) ||
        e.HasCode(isc_lock_timeout))
        return kLocked;
    // ENOENT and the access errors count only beside an engine I/O code.
    if (e.HasCode(isc_io_error) || e.HasCode(isc_io_open_err) || e.HasCode(isc_io_access_err)) {
        if (e.HasSystemError(ENOENT)) return batch ? kMissingForBatch : kMissing;
        if (e.HasSystemError(EACCES) || e.HasSystemError(EPERM) || e.HasSystemError(EROFS)) return kNoAccess;
    }
    // An I/O error with some other system number, such as EBUSY, also ends here when no earlier
    // test matched.
    return {};
}

} // namespace

// The engine has separate codes for a violated key constraint and for a duplicate in a unique
// index; either one counts.
bool IsDuplicateKey(const StoreError& e) {
    return e.HasCode(isc_unique_key_violation) || e.HasCode(isc_no_dup);
}

bool IsConnectionLost(const StoreError& e) {
    for (const std::int64_t code :
         {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err, isc_connect_reject,
          isc_lost_db_connection, isc_conn_lost, isc_att_shutdown, isc_net_server_shutdown})
        if (e.HasCode(code)) return true;
    return false;
}

// Narrower than the locked lead in LeadFor: isc_lock_timeout alone gives false here, though the
// user still reads that the data is locked.
bool IsRowHeldElsewhere(const StoreError& e) {
    return e.HasCode(isc_lock_conflict) || e.HasCode(isc_update_conflict) || e.HasCode(isc_deadlock);
}

std::string ExplainForUser(const StoreError& e, StoreReader reader) {
    // Must come before LeadFor: an explained error may carry codes too, and would otherwise get a
    // second lead above its own.
    if (e.IsExplained()) return e.what();
    const std::string_view lead = LeadFor(e, reader);
    if (lead.empty()) return e.what();
    return std::string(lead) + "\r\n" + e.what();
}

} // namespace orlamo::store
