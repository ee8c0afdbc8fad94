// An orlamo-cli of a test's own: the programs copied into a folder of their own with an installation settings file
// beside them (ExchangeTimeout, say), so that one test's runs read settings no other run sees.
#pragma once

#include "platform/installation_settings.h"
#include "support/test_support.h"

#include <filesystem>
#include <string>

namespace orlamo::testing {

inline std::filesystem::path PrivateCli(const std::filesystem::path& folder, const std::string& ini) {
    namespace fs = std::filesystem;
    const fs::path bin = folder / "bin";
    const fs::path full = fs::path(ORLAMO_BIN_DIR) / ".." / "libexec" / "orlamo" / "orlamo-cli-full";
    fs::create_directories(bin);
    fs::create_directories(folder / "libexec" / "orlamo");
    fs::copy_file(BinDir() / "orlamo-cli", bin / "orlamo-cli");
    fs::copy_file(full, folder / "libexec" / "orlamo" / "orlamo-cli-full");
    WriteFile(bin / platform::kInstallationFileName, ini);
    return bin / "orlamo-cli";
}

} // namespace orlamo::testing
