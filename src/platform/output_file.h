// Writing an output file (an exported programme, a saved gluing, a downloaded new version) where the user or the
// batch tool asked for it. The file is written under a temporary name in the same folder and renamed into place only
// when all of it is written and on disk, so its name never stands for a cut or empty file, and a file it replaces
// stays whole until then. What stands under the name is never followed: a symbolic link, a folder, a FIFO or a
// device there is refused instead of being written through or replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlamo::platform {

// A file that was not written. what() is the user's message in Windows-1251, naming the file and the system's
// reason ("Не удалось записать файл …: No space left on device"), or that a symbolic link stands in its place;
// path1() is the file, code() the system's reason.
class OutputFileError : public std::filesystem::filesystem_error {
public:
    OutputFileError(std::string message, const std::filesystem::path& file, std::error_code code);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// One output file written in pieces. Made, it holds a new temporary file beside `file` (".NAME.tmp.PID.N", never
// an existing one); Commit() flushes it to the disk, renames it to `file` and flushes the folder. Until then
// nothing under `file` has changed, and an object that dies uncommitted (a failure, an exception) removes its
// temporary file. A file that is replaced keeps its permission bits. Every failure raises OutputFileError and
// leaves `file` as it was.
class OutputFile {
public:
    // Refuses a symbolic link, a folder, a FIFO or a device under `file`, and an existing file this process may not
    // write, before anything is made.
    explicit OutputFile(std::filesystem::path file);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes);
    void Commit();

    const std::filesystem::path& Path() const { return file_; }
    // The temporary file while the object is uncommitted; empty afterwards.
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    std::int64_t Size() const { return size_; }

private:
    [[noreturn]] void Fail(int error);
    void Discard() noexcept;

    std::filesystem::path file_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::int64_t size_ = 0;
};

// Removes the temporary files of `file` that processes which have ended left beside it (a program killed while it
// wrote); those of running processes are left alone. For a file written now and then in a folder of the program's
// own (the update file): it reads the whole folder.
void RemoveLeftoverTemporaries(const std::filesystem::path& file);

// Creates or replaces the regular file `file` with `bytes`, as OutputFile does.
void WriteOutputFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace orlamo::platform
