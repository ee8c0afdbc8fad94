// The one exception type of the store: every engine failure and every misuse of the store layer ends up here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlamo::store {

// Carries the engine's message as it formats it (lines joined by "\n"), the engine's error codes and the operating
// system's error numbers it reports, so that a caller can tell a failure apart without parsing text. Errors raised
// by the store itself have neither.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& message, std::vector<std::int64_t> codes = {},
                        std::vector<int> systemErrors = {})
        : std::runtime_error(message), codes_(std::move(codes)), systemErrors_(std::move(systemErrors)) {}

    const std::vector<std::int64_t>& Codes() const { return codes_; }
    const std::vector<int>& SystemErrors() const { return systemErrors_; }
    bool HasCode(std::int64_t code) const {
        for (std::int64_t c : codes_)
            if (c == code) return true;
        return false;
    }

private:
    std::vector<std::int64_t> codes_;
    std::vector<int> systemErrors_;
};

} // namespace orlamo::store
