// libFuzzer target: the bytes become a small editor table, a few abbreviation rules and "SOKR" pairs; the
// abbreviated variant, its text lines and duplicate grouping run over them. They must not crash, read past the end
// of any text, or touch the full titles. The quoted segments of every full title, and of the whole input taken as
// one title, must be those of the plain passes that read the title again at every quote.
#include "../tests/text/abbreviation_reference.h"
#include "text/abbreviation.h"
#include "text/duplicates.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using orlamo::text::AbbrevRule;
using orlamo::text::EditorTable;
using orlamo::text::ReplacePair;

// Bytes in which quotes are common.
std::string WithQuotes(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) % 7 == 0) c = '"';
    return s;
}

// Short texts in which quotes and the bytes that close a quote are common.
std::string Text(FuzzedDataProvider& in, size_t max) {
    return WithQuotes(in.ConsumeRandomLengthString(max));
}

void ExpectPlainSplit(std::string_view fullTitle) {
    const orlamo::text::QuotedSplit ours = orlamo::text::SplitQuotedSegments(fullTitle);
    const orlamo::text::QuotedSplit plain = orlamo::testref::ReferenceSplitQuotedSegments(fullTitle);
    if (ours.outside != plain.outside || ours.title != plain.title || ours.keptSegments != plain.keptSegments)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ExpectPlainSplit(WithQuotes(std::string(reinterpret_cast<const char*>(data), size)));
    FuzzedDataProvider in(data, size);
    EditorTable table = EditorTable::Empty();
    const int rows = in.ConsumeIntegralInRange(0, 5);
    table.SetRowCount(1 + rows);
    for (int r = 1; r <= rows; ++r) {
        table.Cell(r, orlamo::text::kColNum) = in.ConsumeBool() ? std::to_string(r) : "";
        table.Cell(r, orlamo::text::kColDate) = in.ConsumeBool() ? "01.02.2024" : "";
        table.Cell(r, orlamo::text::kColTime) = Text(in, 6);
        table.Cell(r, orlamo::text::kColFullTitle) = Text(in, 64);
        table.Cell(r, orlamo::text::kColType) = Text(in, 8);
        table.Cell(r, orlamo::text::kColTitle) = Text(in, 16);
    }
    static const char* const kActions[] = {"D", "N", "\"", "0", ""};
    std::vector<AbbrevRule> rules(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (AbbrevRule& rule : rules) {
        rule.zone = in.ConsumeIntegralInRange(-1, 3);
        rule.action = in.PickValueInArray(kActions);
        rule.findType = Text(in, 12);
        if (in.ConsumeBool() && !rule.findType.empty()) rule.findType += "\":";
        rule.spType = Text(in, 6);
    }
    std::vector<ReplacePair> pairs(in.ConsumeIntegralInRange<size_t>(0, 2));
    for (ReplacePair& pair : pairs) {
        pair.find = in.ConsumeRandomLengthString(8);
        pair.replacement = in.ConsumeRandomLengthString(8);
    }

    for (int r = 1; r <= rows; ++r)
        ExpectPlainSplit(table.Cell(r, orlamo::text::kColFullTitle));
    const EditorTable before = table;
    orlamo::text::BuildAbbreviatedVariant(table, rules, pairs);
    if (table.RowCount() != before.RowCount()) __builtin_trap();
    for (int r = 1; r < table.RowCount(); ++r)
        if (table.Cell(r, orlamo::text::kColFullTitle) != before.Cell(r, orlamo::text::kColFullTitle)) __builtin_trap();
    const std::vector<std::string> lines = orlamo::text::AbbreviatedVariantLines(table);
    if (lines.size() != static_cast<size_t>(rows)) __builtin_trap();

    orlamo::text::GroupDuplicates(table);
    if (table.RowCount() < 2 || table.RowCount() > before.RowCount() + 1) __builtin_trap();
    return 0;
}
