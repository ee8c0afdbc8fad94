// Output files opened with O_NOFOLLOW and O_NONBLOCK: neither a symbolic link nor a FIFO under the file's name can
// redirect or stall the write.
#include "platform/output_file.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlamo::platform {

namespace {

// The path's bytes are taken as UTF-8 and converted, because the message they are joined to is in
// Windows-1251.
std::string NameOf(const std::filesystem::path& file) {
    return cp1251::FromUtf8(file.string());
}

[[noreturn]] void Fail(const std::filesystem::path& file, int error) {
    throw OutputFileError(std::string("Не удалось записать файл "_w1251) + NameOf(file), file,
                          std::error_code(error, std::generic_category()));
}

// Uses lstat because stat would follow the link and describe its target.
bool IsSymbolicLink(const std::filesystem::path& file) {
    struct stat st {};
    return lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

OutputFileError::OutputFileError(std::string message, const std::filesystem::path& file, std::error_code code)
    : std::filesystem::filesystem_error("cannot write the file", file, code), message_(std::move(message)) {}

void WriteOutputFile(const std::filesystem::path& file, std::string_view bytes) {
    // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of waiting for one.
    // O_NOFOLLOW guards the last component only; links among the parent folders are still
    // followed.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved first, since the lstat in IsSymbolicLink may overwrite errno.
        const int error = errno;
        // ELOOP also arises from a loop of links among the parent folders, so the file itself is
        // checked before the message blames a link in its place.
        if (error == ELOOP && IsSymbolicLink(file)) {
            throw OutputFileError(std::string("Файл "_w1251) + NameOf(file) +
                                      std::string(" не записан: на его месте символическая ссылка."_w1251),
                                  file, std::error_code(error, std::generic_category()));
        }
        Fail(file, error);
    }
    int error = 0;
    struct stat st {};
    // The check is made on the open descriptor, so it describes the very object that would be
    // written, even if the name has been given to another file meanwhile.
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL; // a FIFO or a device that was opened: nothing is written to it
    const char* p = bytes.data();
    // After an error nothing is left to write, so the loop is skipped but the descriptor is still
    // closed below.
    std::size_t left = error == 0 ? bytes.size() : 0;
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as an I/O error; otherwise the loop could spin without
        // progress.
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        // write may take only part of the data: if 4096 of 10000 bytes are accepted, the next
        // round offers the remaining 5904.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close. An earlier error is kept, as it is
    // the first cause.
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) Fail(file, error);
}

} // namespace orlamo::platform
