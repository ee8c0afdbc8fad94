// Command-line parsing of orlamo-cli: options "--name value" (or "--name=value") and "--flag", positional words, "--"
// after which every word is positional, and the one-line usage error (exit code 2) every command reports bad input
// with.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::cli {

// The word that ends the options: every word after it is an argument, however it begins.
inline constexpr std::string_view kEndOfOptions = "--";

// Bad input: unknown command or option, unreadable file, malformed line. The text names the problem.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Args {
public:
    // `valued` lists the options that take a value, `flags` those that don't; anything else before "--" is
    // refused. A valued option never takes "--" as its value.
    Args(const std::vector<std::string>& words, const std::set<std::string>& valued,
         const std::set<std::string>& flags);

    const std::vector<std::string>& Positional() const { return positional_; }
    std::optional<std::string> Value(const std::string& name) const;
    std::string Required(const std::string& name) const;
    bool Flag(const std::string& name) const { return flags_.count(name) > 0; }
    // The value as a whole decimal integer; a UsageError names the option otherwise.
    std::optional<long> Integer(const std::string& name) const;
    // Exactly `n` positional words, else a UsageError that shows `usage`.
    void ExpectPositional(size_t n, const std::string& usage) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

long ParseInteger(const std::string& text, const std::string& what);

} // namespace orlamo::cli
