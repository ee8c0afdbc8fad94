// The auto-replace categories in table REPL: fixed SQL with every name and text passed as a parameter.
#include "rules/core/category_store.h"

#include "rules/core/savepoint.h"

namespace orlamo::rules {

std::vector<std::string> CategoryNames(store::Transaction& tx) {
    std::vector<std::string> names;
    for (const store::Row& r : store::Query(tx, "select distinct NAME from REPL order by NAME"))
        names.push_back(r[0].BytesOrEmpty());
    return names;
}

std::vector<ReplPair> ReadCategory(store::Transaction& tx, std::string_view name) {
    std::vector<ReplPair> pairs;
    for (const store::Row& r :
         store::Query(tx, "select NAME, TEXT, REPL from REPL where NAME = ? order by NUM", {store::Value(name)}))
        pairs.push_back({r[0].BytesOrEmpty(), r[1].BytesOrEmpty(), r[2].BytesOrEmpty()});
    return pairs;
}

bool CategoryExists(store::Transaction& tx, std::string_view name) {
    return !store::Query(tx, "select first 1 NAME from REPL where NAME = ?", {store::Value(name)}).empty();
}

bool NewCategoryRefused(store::Transaction& tx, std::string_view name, std::string_view currentRowCategory) {
    return name.empty() || name == currentRowCategory || CategoryExists(tx, name);
}

void CreateCategory(store::Transaction& tx, std::string_view name) {
    store::Exec(tx, "insert into REPL (NAME, TEXT, REPL) values (?, ?, ?)",
                {store::Value(name), store::Value(kPlaceholderFind), store::Value(kPlaceholderReplace)});
    tx.CommitRetaining();
}

void SaveCategory(store::Transaction& tx, std::string_view name, const std::vector<NumberedPair>& pairs) {
    InOneGo(tx, [&] {
        store::Exec(tx, "delete from REPL where NAME = ?", {store::Value(name)});
        store::Statement insert(tx, "insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)");
        for (const NumberedPair& p : pairs)
            insert.Execute(
                {store::Value(p.pair.name), store::Value(p.pair.text), store::Value(p.pair.repl), store::Value(p.num)});
    });
    tx.CommitRetaining();
}

void DeleteCategory(store::Transaction& tx, std::string_view name) {
    store::Exec(tx, "delete from REPL where NAME = ?", {store::Value(name)});
    tx.CommitRetaining();
}

} // namespace orlamo::rules
