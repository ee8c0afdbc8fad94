// The auto-replace categories in table REPL: the category list, one category's pairs in NUM order, creating a
// category with its placeholder pair, saving a category as a whole and deleting it. A category exists as long as
// it has a row; its name and every pair text go to the store as query parameters, so a name with quotes or
// semicolons is stored and found as typed. Every change is committed at once, in a short transaction of its own
// that holds REPL reserved and writes only while the category is still as this desk read it: several desks may
// share the store, and none overwrites what another saved meanwhile.
#pragma once

#include "platform/w1251_literal.h"

#include "store/database.h"

#include <string>
#include <string_view>
#include <vector>

namespace orlamo::rules {

using namespace cp1251::literals;

// One pair as the grid shows it: category NAME, find TEXT, replacement REPL (null is read as empty).
struct ReplPair {
    std::string name;
    std::string text;
    std::string repl;
    friend bool operator==(const ReplPair&, const ReplPair&) = default;
};

// A pair to store and its NUM (its grid row at the time of saving).
struct NumberedPair {
    int num = 0;
    ReplPair pair;
    friend bool operator==(const NumberedPair&, const NumberedPair&) = default;
};

// The longest texts the columns of REPL hold, in characters (one byte each).
inline constexpr std::size_t kCategoryNameLimit = 20; // NAME
inline constexpr std::size_t kPairTextLimit = 250;    // TEXT and REPL

// Texts of the placeholder pair of a new category.
inline constexpr std::string_view kPlaceholderFind = "Введите фразу для поиска"_w1251;
inline constexpr std::string_view kPlaceholderReplace = "Введите чем заменить найденную фразу"_w1251;

// The distinct category names, sorted.
std::vector<std::string> CategoryNames(store::Transaction& tx);
// The pairs of category `name` in ascending NUM (empty when it has none).
std::vector<ReplPair> ReadCategory(store::Transaction& tx, std::string_view name);
bool CategoryExists(store::Transaction& tx, std::string_view name);

// A category as this desk read it: what the grid was loaded with, and what a write of the category expects the
// store still to hold.
struct CategoryRead {
    std::string name;
    std::vector<ReplPair> pairs; // as ReadCategory gave them; empty for a name without pairs
};
CategoryRead ReadForEditing(store::Transaction& tx, std::string_view name);

// What another desk did to a category after this desk read it.
enum class ChangedElsewhere {
    Nothing, // the category is as read: the write was made
    Changed, // its pairs differ
    Created, // it had no pairs when read and has some now
    Deleted, // it had pairs when read and has none now
};
ChangedElsewhere ChangeSince(const CategoryRead& read, const std::vector<ReplPair>& now);

// "Нов. кат." is refused for an empty name, for the name in the category cell of the grid's current row, and for
// a name that had pairs when it was read.
bool NewCategoryRefused(const CategoryRead& read, std::string_view currentRowCategory);

// The writes below change the store only while category `read.name` holds exactly `read.pairs` (see the top of
// this file); otherwise they write nothing and say what the other desk did.

// Inserts the placeholder pair (NUM null) of the new category `read.name`.
ChangedElsewhere CreateCategory(store::Database& db, store::Transaction& desk, const CategoryRead& read);
// Replaces category `read.name` by `pairs` in one go: either every old row is gone and every pair stored, or (when
// a statement fails, for instance a text longer than its column) the category stays as it was and the error
// propagates.
ChangedElsewhere SaveCategory(store::Database& db, store::Transaction& desk, const CategoryRead& read,
                              const std::vector<NumberedPair>& pairs);
// Deletes every pair of category `read.name`.
ChangedElsewhere DeleteCategory(store::Database& db, store::Transaction& desk, const CategoryRead& read);

} // namespace orlamo::rules
