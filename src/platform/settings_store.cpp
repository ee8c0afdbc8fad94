// Settings key over QSettings in INI format with an explicit file path (so the folder follows XDG_CONFIG_HOME
// at every call; QSettings itself would remember the first one it saw).
#include "platform/settings_store.h"

#include "platform/cp1251.h"

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orlamo::platform {

namespace {

constexpr const char* kFolderName = "Brevix";
constexpr const char* kFileName = "Orlamo.conf";

// Settings names and values are code page bytes outside this file and Unicode inside QSettings, so
// this and FromQString sit on either side of each QSettings call. The length is passed explicitly,
// so a NUL inside the text does not cut it short.
QString ToQString(std::string_view cp1251Text) {
    std::string utf8 = cp1251::ToUtf8(cp1251Text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& s) {
    QByteArray utf8 = s.toUtf8();
    return cp1251::FromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString FileName() {
    return QString::fromStdString(Settings::FilePath().string());
}

// Shared by WriteText and WriteInt. The error code of create_directories is dropped because an
// unusable folder shows up in the status checked below.
void Write(std::string_view name, const QVariant& value) {
    fs::path dir = UserDataDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    QSettings s(FileName(), QSettings::IniFormat);
    s.setValue(ToQString(name), value);
    // sync() puts the value on disk now instead of when the object is destroyed, and the status
    // tells of a failed write only after it.
    s.sync();
    if (s.status() != QSettings::NoError) {
        throw std::runtime_error("cannot write the settings file " + Settings::FilePath().string());
    }
}

} // namespace

fs::path UserDataDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // A relative or empty XDG_CONFIG_HOME counts as unset: "/cfg" gives /cfg/Brevix, while "cfg"
    // falls back to HOME.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            // With HOME unset or empty the account's home directory is used, and the root
            // directory when the account has no entry.
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : "/";
        }
        base = fs::path(home) / ".config";
    }
    return base / kFolderName;
}

fs::path Settings::FilePath() {
    return UserDataDir() / kFileName;
}

bool Settings::KeyExists() {
    // With the error code overload a path that cannot be examined reads as "no key" instead of
    // throwing.
    std::error_code ec;
    return fs::exists(FilePath(), ec);
}

void Settings::CreateKey() {
    std::error_code ec;
    fs::create_directories(UserDataDir(), ec);
    // There is no O_TRUNC, so calling this on an existing key keeps its values.
    int fd = open(FilePath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create the settings file " + FilePath().string());
    close(fd);
}

bool Settings::DeleteKey() {
    std::error_code ec;
    fs::remove(FilePath(), ec);
    // Removing a file that is not there sets no error, so deleting an absent key counts as
    // success.
    return !ec;
}

std::optional<std::string> Settings::ReadText(std::string_view name) {
    if (!KeyExists()) return std::nullopt;
    QSettings s(FileName(), QSettings::IniFormat);
    QVariant v = s.value(ToQString(name));
    // An invalid variant means the name is absent; a stored empty text is valid and comes back as
    // an empty string.
    if (!v.isValid()) return std::nullopt;
    return FromQString(v.toString());
}

std::optional<int> Settings::ReadInt(std::string_view name) {
    std::optional<std::string> text = ReadText(name);
    if (!text) return std::nullopt;
    bool ok = false;
    // ok stays false for text such as "12a", for an empty value and for a number outside the range
    // of int.
    int v = QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size())).toInt(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

void Settings::WriteText(std::string_view name, std::string_view value) {
    Write(name, ToQString(value));
}

void Settings::WriteInt(std::string_view name, int value) {
    Write(name, value);
}

} // namespace orlamo::platform
