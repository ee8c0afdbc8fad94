// Fuzz target of the script splitter and the INSERT parameteriser (SplitScript, ParameterizeInsert).
// What the splitter guarantees and is checked here:
// - every command's text is a piece of the script, in script order, without leading blanks or comments and without
//   trailing blanks, starting no earlier than the line it names;
// - the commands written out again, each followed by the terminator then in force on a line of its own (the last
//   one without), split into the same commands: splitting loses nothing a statement is made of.
// What the parameteriser guarantees: its shape is the statement as written up to VALUES with one "?" per value;
// the shape with the values written back as plain literals parameterises to the same shape and values.
#include "store/script_splitter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store = orlamo::store;
using Kind = store::ScriptCommand::Kind;

namespace {

bool Blank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string Literal(const store::Value& v) {
    switch (v.kind()) {
    case store::Value::Kind::Null:
        return "NULL";
    case store::Value::Kind::Int:
        return std::to_string(v.AsInt());
    case store::Value::Kind::Bytes: {
        std::string out = "'";
        for (char c : v.AsBytes())
            out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }
    case store::Value::Kind::Date:
        break;
    }
    std::abort(); // a literal never gives a date
}

void CheckInsert(std::string_view sql) {
    const std::optional<store::ParameterizedInsert> p = store::ParameterizeInsert(sql);
    if (!p) return;
    if (p->values.empty()) std::abort();
    // The shape: the statement up to and including VALUES, then " (?, ?, ...)".
    std::string markers = " (";
    for (std::size_t k = 0; k < p->values.size(); ++k)
        markers += k ? ", ?" : "?";
    markers += ")";
    if (p->shape.size() <= markers.size() || !p->shape.ends_with(markers)) std::abort();
    const std::string_view head = std::string_view(p->shape).substr(0, p->shape.size() - markers.size());
    if (!sql.starts_with(head)) std::abort();
    std::string rebuilt(head);
    rebuilt += " (";
    for (std::size_t k = 0; k < p->values.size(); ++k)
        rebuilt += (k ? ", " : "") + Literal(p->values[k]);
    rebuilt += ")";
    const std::optional<store::ParameterizedInsert> again = store::ParameterizeInsert(rebuilt);
    if (!again || again->shape != p->shape || again->values != p->values) std::abort();
}

bool SameCommand(const store::ScriptCommand& a, const store::ScriptCommand& b) {
    return a.kind == b.kind && a.sql == b.sql && a.terminator == b.terminator && a.file == b.file && a.user == b.user &&
           a.password == b.password && a.charset == b.charset && a.pageSize == b.pageSize && a.retain == b.retain &&
           a.error == b.error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto buffer = std::make_unique<char[]>(size);
    std::copy(data, data + size, buffer.get());
    const std::string_view script(buffer.get(), size);

    const std::vector<store::ScriptCommand> commands = store::SplitScript(script);
    std::size_t from = 0;
    int lastLine = 1;
    std::string term = ";";
    std::string joined;
    for (std::size_t k = 0; k < commands.size(); ++k) {
        const store::ScriptCommand& cmd = commands[k];
        const std::string& sql = cmd.sql;
        if (sql.empty() || Blank(sql.front()) || Blank(sql.back())) std::abort();
        if (sql.starts_with("--") || sql.starts_with("/*")) std::abort();
        const std::size_t at = script.find(sql, from);
        if (at == std::string_view::npos) std::abort();
        const int earliest = 1 + static_cast<int>(std::count(script.begin(), script.begin() + at, '\n'));
        if (cmd.line < lastLine || cmd.line < earliest) std::abort();
        if (cmd.line > 1 + std::count(script.begin(), script.end(), '\n')) std::abort();
        from = at + sql.size();
        lastLine = cmd.line;
        if ((cmd.kind == Kind::Invalid) == cmd.error.empty()) std::abort();
        if (cmd.kind == Kind::SetTerm && cmd.terminator.empty()) std::abort();

        joined += sql;
        if (k + 1 < commands.size()) joined += "\n" + term + "\n";
        if (cmd.kind == Kind::SetTerm) term = cmd.terminator;
        if (cmd.kind == Kind::Statement) CheckInsert(sql);
    }
    const std::vector<store::ScriptCommand> again = store::SplitScript(joined);
    if (again.size() != commands.size()) std::abort();
    for (std::size_t k = 0; k < commands.size(); ++k)
        if (!SameCommand(again[k], commands[k])) std::abort();

    CheckInsert(script);
    return 0;
}
