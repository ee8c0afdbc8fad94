// A real store with programmes and broadcast items for the editor's tests, the statuses they end with, and a
// compact one-line form of table rows for expectations.
#pragma once

#include "text/editor_table.h"

#include "../store/store_fixture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlamo::editor::testing {

#define NEW_LOAD "\xCD\xEE\xE2\xE0\xFF\x20\xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE0\x21" // "Новая загрузка!"
#define REREAD "\xCF\xEE\xE2\xF2\xEE\xF0\xED\xEE\x20\xE7\xE0\xE3\xF0\xF3\xE6\xE5\xED\xEE\x21" // "Повторно загружено!"
#define VIEWED "\xCF\xF0\xEE\xF1\xEC\xEE\xF2\xF0\xE5\xED\x2E"                                 // "Просмотрен."
#define GLUED "\xCF\xF0\xEE\xF1\xEC\x2E\x20\xE2\x20\xF1\xEA\xEB\xE5\xE9\xEA\xE5"    // "Просм. в склейке"
#define EXPORTED "\xC2\xFB\xE3\xF0\xF3\xE6\xE5\xED\x20\xE2\x20\xF4\xE0\xE9\xEB\x2E" // "Выгружен в файл."
#define GUIDES "\xC3\xE8\xE4\xFB"                                                   // "Гиды"
#define CHILDREN "\xC4\xE5\xF2\xE8"                                                 // "Дети"

struct Programme {
    std::int64_t key;
    store::Date date;
    const char* chenel;
    const char* variant;
    std::optional<std::string> subVariant;
    const char* types;
    std::optional<std::string> kategory;
    std::optional<int> num;
    std::optional<int> shift;
    std::optional<std::string> status;
    std::optional<std::string> text;
};

struct Item {
    std::int64_t key;
    store::Date day;
    std::string time, title, type, name;
};

class EditorStoreTest : public store::testing::StoreTest {
protected:
    static store::Value Opt(const std::optional<std::string>& s) { return s ? store::Value(*s) : store::Value(); }
    static store::Value Opt(const std::optional<int>& i) { return i ? store::Value(*i) : store::Value(); }

    void Add(const Programme& p) {
        store::Exec(*tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, TYPES, KATEGORY, NUM, "
                    "SHIFTTIME, STATUS, TEXT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {p.key, p.date, p.chenel, p.variant, Opt(p.subVariant), p.types, Opt(p.kategory), Opt(p.num),
                     Opt(p.shift), Opt(p.status), Opt(p.text)});
    }
    void Add(const Item& i) {
        store::Exec(*tx,
                    "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, ?, ?, ?, ?, "
                    "'anons')",
                    {i.key, i.day, i.time, i.title, i.type, i.name});
    }
    // Every programme's status, ascending key, "<null>" for null.
    std::vector<std::string> Statuses() { return Column("select STATUS from PROGRAM order by DATEKEY"); }
};

// A table row as "№|Дата|Время|Полное название|Тип|Название|Канал".
inline std::string RowText(const text::TableRow& row) {
    std::string s;
    for (int c = 0; c < text::kColumnCount; ++c) {
        if (c > 0) s += '|';
        s += row[static_cast<std::size_t>(c)];
    }
    return s;
}

// Rows 1..last of a table in RowText form; the header row is checked separately where it matters.
inline std::vector<std::string> Body(const text::EditorTable& table) {
    std::vector<std::string> out;
    for (std::size_t r = 1; r < table.rows.size(); ++r)
        out.push_back(RowText(table.rows[r]));
    return out;
}

} // namespace orlamo::editor::testing
