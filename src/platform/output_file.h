// Writing a whole output file (an exported programme, a saved gluing) where the user or the batch tool asked for it.
// The last component of the path is never followed: a symbolic link found under the file's name is refused instead
// of being written through, so an export cannot create or change a file outside the folder it names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orlamo::platform {

// A file that was not written. what() is the user's message in Windows-1251, naming the file ("Не удалось
// записать файл …", or that a symbolic link stands in its place); path1() is the file, code() the system's reason.
class OutputFileError : public std::filesystem::filesystem_error {
public:
    OutputFileError(std::string message, const std::filesystem::path& file, std::error_code code);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Creates or replaces the regular file `file` with `bytes`. A symbolic link, a folder, a FIFO or a device under
// that name is left as it is and raises OutputFileError, as does any failure to create or write the file.
void WriteOutputFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace orlamo::platform
