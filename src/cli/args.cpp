// Option parsing for orlamo-cli.
#include "cli/args.h"

#include <cerrno>
#include <cstdlib>

namespace orlamo::cli {

// One pass from left to right sorts every word into positional_, values_ or flags_. A word with a
// single dash, such as "-" or "-x", is positional; the number of positional words is left to
// ExpectPositional.
Args::Args(const std::vector<std::string>& words, const std::set<std::string>& valued,
           const std::set<std::string>& flags) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (optionsEnded) {
            positional_.push_back(w);
        } else if (w == kEndOfOptions) {
            optionsEnded = true;
        } else if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            // "--name=value" is "--name value" in one word; the value may be empty or begin with a dash.
            const std::size_t equals = w.find('=');
            // Only the first "=" splits the word: in "--column=3" it stands at index 8, so the six
            // characters from index 2 give "column". Any later "=" stays in the value.
            const std::string name = w.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (valued.count(name)) {
                if (equals != std::string::npos) {
                    values_[name] = w.substr(equals + 1);
                    continue;
                }
                // "--" ends the options even here, as the dispatch takes it.
                if (i + 1 >= words.size() || words[i + 1] == kEndOfOptions)
                    throw UsageError("option --" + name + " needs a value");
                // The increment skips the value, so it is not parsed as an option even when it
                // begins with "--". An option given twice keeps its last value.
                values_[name] = words[++i];
            } else if (flags.count(name)) {
                if (equals != std::string::npos) throw UsageError("option --" + name + " takes no value");
                flags_.insert(name);
            } else {
                throw UsageError("unknown option --" + name);
            }
        } else {
            positional_.push_back(w);
        }
    }
}

std::optional<std::string> Args::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Args::Required(const std::string& name) const {
    auto v = Value(name);
    if (!v) throw UsageError("option --" + name + " is required");
    return *v;
}

long ParseInteger(const std::string& text, const std::string& what) {
    // strtol would turn an empty text into 0 with `end` at the terminator, which the check below
    // would accept.
    if (text.empty()) throw UsageError(what + " must be a whole number");
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') throw UsageError(what + " must be a whole number, not '" + text + "'");
    return v;
}

// An absent option gives none, while a present but malformed one throws, so callers can apply a
// default without hiding bad input.
std::optional<long> Args::Integer(const std::string& name) const {
    auto v = Value(name);
    if (!v) return std::nullopt;
    return ParseInteger(*v, "--" + name);
}

void Args::ExpectPositional(size_t n, const std::string& usage) const {
    if (positional_.size() != n) throw UsageError("usage: " + usage);
}

} // namespace orlamo::cli
