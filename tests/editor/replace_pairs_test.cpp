// The pairs the text tools read from REPL: one category in NUM order, matched exactly as its name is typed (a quote
// in the name neither breaks the query nor reaches another category), nulls read as empty texts.
#include "editor/core/replace_pairs.h"

#include "editor_fixture.h"

using namespace orlamo;
using namespace orlamo::editor;
using namespace orlamo::editor::testing;

namespace {

using ReplacePairs = EditorStoreTest;

std::vector<std::string> Flat(const std::vector<text::ReplacePair>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs)
        out.push_back(p.find + "=>" + p.replacement);
    return out;
}

TEST_F(ReplacePairs, CategoryInNumOrderMatchedAsTyped) {
    const char* pair = "insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)";
    store::Exec(*tx, pair, {"O'Hara; --", "b", "2", 2});
    store::Exec(*tx, pair, {"O'Hara; --", "a", {}, 1});
    store::Exec(*tx, pair, {"O'Hara", "x", "y", 1});
    store::Exec(*tx, pair, {"SOKR", {}, "z", 1});

    EXPECT_EQ(Flat(ReadCategoryPairs(*tx, "O'Hara; --")), (std::vector<std::string>{"a=>", "b=>2"}));
    EXPECT_EQ(Flat(ReadCategoryPairs(*tx, "O'Hara")), std::vector<std::string>{"x=>y"});
    EXPECT_TRUE(ReadCategoryPairs(*tx, "o'hara").empty());
    EXPECT_EQ(Flat(ReadSokrPairs(*tx)), std::vector<std::string>{"=>z"});
    EXPECT_EQ(Column("select count(*) from REPL"), std::vector<std::string>{"4"});
}

} // namespace
