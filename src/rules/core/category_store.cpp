// The auto-replace categories in table REPL: fixed SQL with every name and text passed as a parameter.
#include "rules/core/category_store.h"

#include "rules/core/reserved_write.h"

namespace orlamo::rules {

// Reads auto-replace categories from REPL and writes them back only against an unchanged snapshot.
// ReadForEditing takes the snapshot, and creating, saving and deleting each hand their SQL to
// WriteIfUnchanged, which reads the category again under the reservation and compares. The outcome
// travels back as a ChangedElsewhere value, while a failing statement leaves as an exception.
// Since WriteReserved commits and restarts an active desk transaction first, a write also ends the
// view that the snapshot was read in.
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
    // One row is enough to prove that the category exists, so the query stops at the first.
    return !store::Query(tx, "select first 1 NAME from REPL where NAME = ?", {store::Value(name)}).empty();
}

CategoryRead ReadForEditing(store::Transaction& tx, std::string_view name) {
    return {std::string(name), ReadCategory(tx, name)};
}

ChangedElsewhere ChangeSince(const CategoryRead& read, const std::vector<ReplPair>& now) {
    // Equality covers names, texts and their order but not NUM itself, so renumbering that keeps
    // the order counts as no change. Testing it first also makes two empty lists Nothing, so the
    // tests below see an empty list on one side at most.
    if (now == read.pairs) return ChangedElsewhere::Nothing;
    if (read.pairs.empty()) return ChangedElsewhere::Created;
    if (now.empty()) return ChangedElsewhere::Deleted;
    return ChangedElsewhere::Changed;
}

bool NewCategoryRefused(const CategoryRead& read, std::string_view currentRowCategory) {
    // The pairs are those of the snapshot, so a category created by another desk since then passes
    // here and is caught by CreateCategory as Created.
    return read.name.empty() || read.name == currentRowCategory || !read.pairs.empty();
}

namespace {

// Runs `write` in REPL's short reserved transaction when category `read.name` is still as read.
template <class F>
ChangedElsewhere WriteIfUnchanged(store::Database& db, store::Transaction& desk, const CategoryRead& read, F&& write) {
    ChangedElsewhere change = ChangedElsewhere::Nothing;
    WriteReserved(db, desk, "REPL", [&](store::Transaction& own) {
        // The comparison must read through `own`, after REPL is reserved: no other desk can then
        // write between this read and the write below.
        change = ChangeSince(read, ReadCategory(own, read.name));
        // Returning false makes WriteReserved roll back. The reason gets out through `change`,
        // which the lambda captures by reference.
        if (change != ChangedElsewhere::Nothing) return false;
        write(own);
        return true;
    });
    return change;
}

} // namespace

ChangedElsewhere CreateCategory(store::Database& db, store::Transaction& desk, const CategoryRead& read) {
    return WriteIfUnchanged(db, desk, read, [&](store::Transaction& own) {
        store::Exec(own, "insert into REPL (NAME, TEXT, REPL) values (?, ?, ?)",
                    {store::Value(read.name), store::Value(kPlaceholderFind), store::Value(kPlaceholderReplace)});
    });
}

ChangedElsewhere SaveCategory(store::Database& db, store::Transaction& desk, const CategoryRead& read,
                              const std::vector<NumberedPair>& pairs) {
    return WriteIfUnchanged(db, desk, read, [&](store::Transaction& own) {
        // The old rows go by `read.name`, but each insert uses the pair's own name, so `pairs`
        // must belong to the same category, as PairsToSave gives them. An empty `pairs` leaves no
        // rows, which means the category is gone.
        store::Exec(own, "delete from REPL where NAME = ?", {store::Value(read.name)});
        // The statement is built once and executed for each pair with new parameters.
        store::Statement insert(own, "insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)");
        for (const NumberedPair& p : pairs)
            insert.Execute(
                {store::Value(p.pair.name), store::Value(p.pair.text), store::Value(p.pair.repl), store::Value(p.num)});
    });
}

ChangedElsewhere DeleteCategory(store::Database& db, store::Transaction& desk, const CategoryRead& read) {
    return WriteIfUnchanged(db, desk, read, [&](store::Transaction& own) {
        store::Exec(own, "delete from REPL where NAME = ?", {store::Value(read.name)});
    });
}

} // namespace orlamo::rules
