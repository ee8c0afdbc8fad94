// Output files written under a temporary name made with O_EXCL (it can be neither a link nor an existing file),
// flushed with fsync and renamed into place; the name itself is looked at with lstat and never opened.
#include "platform/output_file.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlamo::platform {

namespace {

// Tries at temporary names before giving up: each try takes a number no other object of this process has taken,
// so only files another program left behind can be in the way.
constexpr int kTemporaryNameTries = 100;

// The path's bytes are taken as UTF-8 and converted, because the message they are joined to is in
// Windows-1251.
std::string NameOf(const std::filesystem::path& file) {
    return cp1251::FromUtf8(file.string());
}

std::error_code Code(int error) {
    return std::error_code(error, std::generic_category());
}

// "Не удалось записать файл NAME: REASON", the reason in the system's words (in the user's language where the
// system has it), in the program's code page.
OutputFileError Failure(const std::filesystem::path& file, int error) {
    return OutputFileError(std::string("Не удалось записать файл "_w1251) + NameOf(file) + ": " +
                               cp1251::FromUtf8(Code(error).message()),
                           file, Code(error));
}

// "Файл NAME не записан: на его месте WHAT."
OutputFileError Refusal(const std::filesystem::path& file, std::string_view what, int error) {
    return OutputFileError(std::string("Файл "_w1251) + NameOf(file) + std::string(" не записан: на его месте "_w1251) +
                               std::string(what) + ".",
                           file, Code(error));
}

// The start of the temporary names of `file` ("." and its name), cut to leave room for `tailSize` bytes within the
// longest name a folder takes.
std::string TemporaryStem(const std::filesystem::path& file, std::size_t tailSize) {
    std::string name = "." + file.filename().string();
    if (name.size() + tailSize > NAME_MAX) name.resize(NAME_MAX - tailSize);
    return name;
}

std::string TemporaryTail(pid_t pid, unsigned number) {
    return ".tmp." + std::to_string(pid) + "." + std::to_string(number);
}

// A name for the temporary file: the file's own name behind a dot (hidden in a listing), the process and a number.
std::filesystem::path TemporaryName(const std::filesystem::path& file, unsigned number) {
    const std::string tail = TemporaryTail(getpid(), number);
    return file.parent_path() / (TemporaryStem(file, tail.size()) + tail);
}

// The process that made the temporary file `name` of `file`, or 0 when `name` is none of its temporary names.
pid_t MakerOf(const std::filesystem::path& file, const std::string& name) {
    const std::size_t at = name.rfind(".tmp.");
    if (at == std::string::npos) return 0;
    const std::string tail = name.substr(at);
    pid_t pid = 0;
    unsigned number = 0;
    char end = 0;
    if (std::sscanf(tail.c_str(), ".tmp.%d.%u%c", &pid, &number, &end) != 2 || pid <= 0) return 0;
    if (TemporaryTail(pid, number) != tail || name.substr(0, at) != TemporaryStem(file, tail.size())) return 0;
    return pid;
}

} // namespace

OutputFileError::OutputFileError(std::string message, const std::filesystem::path& file, std::error_code code)
    : std::filesystem::filesystem_error("cannot write the file", file, code), message_(std::move(message)) {}

OutputFile::OutputFile(std::filesystem::path file) : file_(std::move(file)) {
    struct stat st {};
    bool replacing = false;
    if (lstat(file_.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) throw Refusal(file_, "символическая ссылка"_w1251, ELOOP);
        if (S_ISDIR(st.st_mode)) throw Refusal(file_, "папка"_w1251, EISDIR);
        if (!S_ISREG(st.st_mode)) throw Refusal(file_, "не обычный файл"_w1251, EINVAL); // a FIFO, a device
        // A file that may not be written is not replaced either, though its folder would allow the rename.
        if (faccessat(AT_FDCWD, file_.c_str(), W_OK, AT_EACCESS) != 0) throw Failure(file_, errno);
        replacing = true;
    } else if (errno != ENOENT) {
        throw Failure(file_, errno);
    }
    static std::atomic<unsigned> taken{0};
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const std::filesystem::path temporary = TemporaryName(file_, taken++);
        fd_ = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = temporary;
            break;
        }
        if (errno != EEXIST) throw Failure(file_, errno);
    }
    if (fd_ < 0) throw Failure(file_, EEXIST);
    if (replacing) (void)fchmod(fd_, st.st_mode & 07777); // the new content keeps the old file's permissions
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

void OutputFile::Fail(int error) {
    Discard();
    throw Failure(file_, error);
}

void OutputFile::Write(std::string_view bytes) {
    if (fd_ < 0) Fail(EBADF); // committed, or failed before
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(n < 0 ? errno : EIO);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    size_ += static_cast<std::int64_t>(bytes.size());
}

void OutputFile::Commit() {
    if (fd_ < 0) Fail(EBADF);
    // A full disk or a lost share may show only here, when the data is flushed or the file closed.
    if (fsync(fd_) != 0) Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(errno);
    if (std::rename(temporary_.c_str(), file_.c_str()) != 0) Fail(errno);
    temporary_.clear();
    // The rename itself made durable; a file system that cannot flush a folder has the file in place all the same.
    const std::filesystem::path folder = file_.parent_path();
    if (const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
}

void RemoveLeftoverTemporaries(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const pid_t maker = MakerOf(file, it->path().filename().string());
        if (maker > 0 && kill(maker, 0) != 0 && errno == ESRCH) unlink(it->path().c_str());
    }
}

void WriteOutputFile(const std::filesystem::path& file, std::string_view bytes) {
    OutputFile out(file);
    out.Write(bytes);
    out.Commit();
}

} // namespace orlamo::platform
