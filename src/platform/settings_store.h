// The per-user settings key \Software\Brevix: named text and integer values in an INI file,
// $XDG_CONFIG_HOME/Brevix/Orlamo.conf (~/.config when XDG_CONFIG_HOME is unset), written through QSettings.
// "The key exists" means that file exists. Values are Windows-1251 byte strings; every byte value round-trips.
// Each call opens the file afresh and each write reaches the disk before it returns, so two processes see
// each other's values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orlamo::platform {

// The user's folder of the program's own files: $XDG_CONFIG_HOME/Brevix/ (an absolute XDG_CONFIG_HOME only,
// else ~/.config/Brevix/). Read at every call, never cached.
std::filesystem::path UserDataDir();

class Settings {
public:
    static std::filesystem::path FilePath();
    static bool KeyExists();
    // Creates an empty key when there is none; throws std::runtime_error when the file cannot be made.
    static void CreateKey();
    // Removes the key with all its values; false when it existed and could not be removed.
    static bool DeleteKey();

    // nullopt when the value is absent. ReadInt also gives nullopt for a value that is not a decimal integer.
    static std::optional<std::string> ReadText(std::string_view name);
    static std::optional<int> ReadInt(std::string_view name);
    // Writing creates the key when needed; throws std::runtime_error when the file cannot be written.
    static void WriteText(std::string_view name, std::string_view value);
    static void WriteInt(std::string_view name, int value);
};

} // namespace orlamo::platform
