// Fuzz target of the batch tool's TSV readers. The first byte chooses the reader (table, rules, pairs), the rest is
// the file. A bad file may only raise TsvError, with a line number of the file and "line N: " in front of its text;
// a good one reads the same again once written: the table through WriteTableTsv (which gives the file back byte
// for byte, a missing final LF added), rules and pairs through fields escaped with EscapeTsvField.
#include "text/tsv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text = orlamo::text;

namespace {

std::string Field(const std::optional<std::string>& v) {
    return v ? text::EscapeTsvField(*v) : std::string();
}

std::string WriteRules(const std::vector<text::RuleRecord>& rules) {
    std::string out;
    for (const text::RuleRecord& r : rules) {
        out += (r.prior ? std::to_string(*r.prior) : std::string()) + '\t' + Field(r.findType) + '\t' +
               Field(r.spType) + '\t' + Field(r.zoneFind) + '\t' + Field(r.deystvie) + '\n';
    }
    return out;
}

bool SameRules(const std::vector<text::RuleRecord>& a, const std::vector<text::RuleRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].prior != b[i].prior || a[i].findType != b[i].findType || a[i].spType != b[i].spType ||
            a[i].zoneFind != b[i].zoneFind || a[i].deystvie != b[i].deystvie)
            return false;
    }
    return true;
}

std::string WritePairs(const std::vector<text::PairRecord>& pairs) {
    std::string out;
    for (const text::PairRecord& p : pairs)
        out += text::EscapeTsvField(p.text) + '\t' + text::EscapeTsvField(p.repl) + '\n';
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto buffer = std::make_unique<char[]>(size - 1);
    std::copy(data + 1, data + size, buffer.get());
    const std::string_view tsv(buffer.get(), size - 1);
    const long lines = std::count(tsv.begin(), tsv.end(), '\n') + (tsv.empty() || tsv.back() == '\n' ? 0 : 1);
    try {
        switch (data[0] % 3) {
        case 0: {
            const text::EditorTable table = text::ReadTableTsv(tsv);
            if (table.rows.empty() || table.rows[0] != text::EditorTable::Headers()) std::abort();
            if (table.RowCount() != lines + 1) std::abort();
            const std::string written = text::WriteTableTsv(table);
            if (written != tsv && written != std::string(tsv) + '\n') std::abort();
            if (text::ReadTableTsv(written).rows != table.rows) std::abort();
            break;
        }
        case 1: {
            const std::vector<text::RuleRecord> rules = text::ReadRulesTsv(tsv);
            if (static_cast<long>(rules.size()) != lines) std::abort();
            for (std::size_t i = 1; i < rules.size(); ++i)
                if (rules[i].prior < rules[i - 1].prior) std::abort();
            if (!SameRules(text::ReadRulesTsv(WriteRules(rules)), rules)) std::abort();
            break;
        }
        default: {
            const std::vector<text::PairRecord> pairs = text::ReadPairsTsv(tsv);
            if (static_cast<long>(pairs.size()) != lines) std::abort();
            const std::string written = WritePairs(pairs);
            if (written != tsv && written != std::string(tsv) + '\n') std::abort();
            const std::vector<text::PairRecord> again = text::ReadPairsTsv(written);
            if (again.size() != pairs.size()) std::abort();
            for (std::size_t i = 0; i < pairs.size(); ++i)
                if (again[i].text != pairs[i].text || again[i].repl != pairs[i].repl) std::abort();
        }
        }
    } catch (const text::TsvError& e) {
        if (e.line() < 1 || e.line() > lines) std::abort();
        const std::string prefix = "line " + std::to_string(e.line()) + ": ";
        // what() is a C string: a problem that quotes a zero byte of the file ends there.
        if (std::string_view(e.what()) != (prefix + e.problem()).c_str() || e.problem().empty()) std::abort();
    }
    return 0;
}
