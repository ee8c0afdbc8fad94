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
    std::size_t room = 0; // for a text column: a power of two from 32 on
};

std::size_t RoomFor(std::size_t n) {
    std::size_t room = 32;
    while (room < n)
        room *= 2;
    return room;
}

// The bytes a row's parameters take in the engine's message: each value aligned, and its null flag.
std::size_t RowBytes(const std::vector<Column>& columns) {
    std::size_t bytes = 0;
    for (const Column& c : columns)
        bytes += (c.kind == ColumnKind::Text ? c.room + 3 : 15) + 2;
    return bytes;
}

std::size_t Capacity(const std::vector<Column>& columns) {
    const std::size_t row = RowBytes(columns);
    return std::min(kBlockRows, (kBlockMessageBytes - 16) / std::max<std::size_t>(row, 1));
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

std::string Name(std::size_t row, std::size_t column) {
    return "V" + std::to_string(row) + "_" + std::to_string(column);
}

} // namespace

InsertBlock NextInsertBlock(std::string_view head, std::span<Params* const> rows) {
    InsertBlock block;
    if (rows.size() < 2) return block;
    std::vector<Column> columns(rows[0]->size());
    if (!Take(columns, *rows[0]) || Capacity(columns) < 2) return block;
    std::size_t taken = 1;
    while (taken < rows.size()) {
        std::vector<Column> next = columns;
        if (!Take(next, *rows[taken]) || Capacity(next) <= taken) break;
        columns = std::move(next);
        ++taken;
    }
    if (taken < 2) return block;

    const std::size_t capacity = Capacity(columns);
    std::string declared = "EXECUTE BLOCK (N INTEGER = ?";
    std::string body;
    for (std::size_t r = 0; r < capacity; ++r) {
        body += r ? "IF (N > " + std::to_string(r) + ") THEN " : std::string();
        body += head;
        body += " (";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string name = Name(r, c);
            declared += ", " + name;
            switch (columns[c].kind) {
            case ColumnKind::OnlyNull:
                declared += " INTEGER = ?";
                break;
            case ColumnKind::Whole:
                declared += " BIGINT = ?";
                break;
            case ColumnKind::Text:
                declared += " VARCHAR(" + std::to_string(columns[c].room) + ") CHARACTER SET NONE = ?";
                break;
            }
            body += (c ? ", :" : ":") + name;
        }
        body += ");\n";
    }
    block.sql = declared + ")\nAS BEGIN\n" + body + "END";
    block.rows = taken;
    block.params.reserve(1 + capacity * columns.size());
    block.params.emplace_back(static_cast<std::int64_t>(taken));
    for (std::size_t r = 0; r < taken; ++r)
        for (Value& v : *rows[r])
            block.params.push_back(std::move(v));
    block.params.resize(1 + capacity * columns.size());
    return block;
}

} // namespace orlamo::store
