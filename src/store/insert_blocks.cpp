// Planning the parameter blocks of a run of INSERTs of one shape.
#include "store/insert_blocks.h"

#include <algorithm>
#include <vector>

namespace orlamo::store {

namespace {

// A text longer than this goes alone: blocks stay many rows deep.
constexpr std::size_t kLongestBlockText = 8192;

enum class ColumnKind { OnlyNull, Whole, Text };

struct Column {
    ColumnKind kind = ColumnKind::OnlyNull;
    std::size_t room = 0;  // for a text column: a power of two from 32 on
    bool constant = false; // the same value in every row of the block: one parameter for all of them
};

std::size_t RoomFor(std::size_t n) {
    std::size_t room = 32;
    while (room < n)
        room *= 2;
    return room;
}

// The bytes a value of the column takes in the engine's message: aligned, and its null flag.
std::size_t ValueBytes(const Column& c) {
    return (c.kind == ColumnKind::Text ? c.room + 3 : 15) + 2;
}

// How many rows a block of these columns holds within the message's bytes.
std::size_t Capacity(const std::vector<Column>& columns) {
    std::size_t row = 0, once = 16;
    for (const Column& c : columns)
        (c.constant ? once : row) += ValueBytes(c);
    if (once >= kBlockMessageBytes) return 0;
    return std::min(kBlockRows, (kBlockMessageBytes - once) / std::max<std::size_t>(row, 1));
}

// Adds a row's values to the columns' kinds and rooms; false, leaving them as they were, when a value's kind is not
// its column's.
bool Take(std::vector<Column>& columns, const Params& row) {
    if (row.size() != columns.size()) return false;
    std::vector<Column> next = columns;
    for (std::size_t i = 0; i < row.size(); ++i) {
        Column& c = next[i];
        switch (row[i].kind()) {
        case Value::Kind::Null:
            break;
        case Value::Kind::Int:
            if (c.kind == ColumnKind::Text) return false;
            c.kind = ColumnKind::Whole;
            break;
        case Value::Kind::Bytes: {
            const std::size_t n = row[i].AsBytes().size();
            if (c.kind == ColumnKind::Whole || n > kLongestBlockText) return false;
            c.kind = ColumnKind::Text;
            c.room = std::max(c.room, RoomFor(n));
            break;
        }
        case Value::Kind::Date:
            return false;
        }
    }
    columns = std::move(next);
    return true;
}

std::string Declared(const Column& c) {
    switch (c.kind) {
    case ColumnKind::OnlyNull:
        return " INTEGER = ?";
    case ColumnKind::Whole:
        return " BIGINT = ?";
    case ColumnKind::Text:
        break;
    }
    return " VARCHAR(" + std::to_string(c.room) + ") CHARACTER SET NONE = ?";
}

} // namespace

InsertBlock NextInsertBlock(std::string_view head, std::span<Params* const> rows) {
    InsertBlock block;
    if (rows.size() < 2) return block;
    std::vector<Column> columns(rows[0]->size());
    if (!Take(columns, *rows[0])) return block;
    // A column of one value in every row (the programme's key, say) is sent once: each column is taken for such a
    // one until a row holds another value there.
    for (Column& c : columns)
        c.constant = true;
    std::size_t taken = 1;
    while (taken < rows.size()) {
        std::vector<Column> next = columns;
        if (!Take(next, *rows[taken])) break;
        for (std::size_t c = 0; c < next.size(); ++c)
            next[c].constant = next[c].constant && (*rows[taken])[c] == (*rows[0])[c];
        if (Capacity(next) <= taken) break;
        columns = std::move(next);
        ++taken;
    }
    if (taken < 2) return block;

    const std::size_t capacity = Capacity(columns);
    std::string declared = "EXECUTE BLOCK (N INTEGER = ?";
    std::size_t perRow = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].constant)
            declared += ", C" + std::to_string(c) + Declared(columns[c]);
        else
            ++perRow;
    }
    std::string body;
    for (std::size_t r = 0; r < capacity; ++r) {
        body += r ? "IF (N > " + std::to_string(r) + ") THEN " : std::string();
        body += head;
        body += " (";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            body += c ? ", :" : ":";
            if (columns[c].constant) {
                body += "C" + std::to_string(c);
                continue;
            }
            const std::string name = "V" + std::to_string(r) + "_" + std::to_string(c);
            declared += ", " + name + Declared(columns[c]);
            body += name;
        }
        body += ");\n";
    }
    block.sql = declared + ")\nAS BEGIN\n" + body + "END";
    block.rows = taken;
    const std::size_t fixed = 1 + columns.size() - perRow;
    block.params.reserve(fixed + capacity * perRow);
    block.params.emplace_back(static_cast<std::int64_t>(taken));
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].constant) block.params.push_back((*rows[0])[c]);
    for (std::size_t r = 0; r < taken; ++r)
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (!columns[c].constant) block.params.push_back(std::move((*rows[r])[c]));
    block.params.resize(fixed + capacity * perRow);
    return block;
}

} // namespace orlamo::store
