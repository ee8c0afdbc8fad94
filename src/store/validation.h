// The engine's online validation of a store file: every page of every table and index read and checked.
#pragma once

#include <string>
#include <vector>

namespace orlamo::store {

struct ValidationReport {
    std::vector<std::string> lines;  // the engine's report, line by line (Windows-1251, like every store text)
    std::vector<std::string> errors; // the lines that report an error ("Error: ...", "... ERRORS found")
    bool Clean() const { return errors.empty(); }
};

// Validates the local file `path` through the embedded engine's service manager (nothing else may hold the file
// open). A file the engine cannot open at all raises StoreError like an attach does.
ValidationReport ValidateStoreFile(const std::string& path, const std::string& user, const std::string& password);

} // namespace orlamo::store
