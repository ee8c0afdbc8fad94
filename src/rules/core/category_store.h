// The auto-replace categories in table REPL: the category list, one category's pairs in NUM order, creating a
// category with its placeholder pair, saving a category as a whole and deleting it. A category exists as long as
// it has a row; its name and every pair text go to the store as query parameters, so a name with quotes or
// semicolons is stored and found as typed. Every change is made durable at once (commit-retaining).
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

// "Нов. кат." is refused for an empty name, for the name in the category cell of the grid's current row, and for
// a name that already has pairs in the store.
bool NewCategoryRefused(store::Transaction& tx, std::string_view name, std::string_view currentRowCategory);
// Inserts the placeholder pair of a new category (NUM null).
void CreateCategory(store::Transaction& tx, std::string_view name);

// Replaces category `name` by `pairs` in one go: either every old row is gone and every pair stored, or (when a
// statement fails, for instance a text longer than its column) the category stays as it was and the error
// propagates.
void SaveCategory(store::Transaction& tx, std::string_view name, const std::vector<NumberedPair>& pairs);
// Deletes every pair of category `name`.
void DeleteCategory(store::Transaction& tx, std::string_view name);

} // namespace orlamo::rules
