// A real store with programmes and broadcast items for the editor's tests, the statuses they end with, and a
// compact one-line form of table rows for expectations.
#pragma once

#include "platform/w1251_literal.h"
#include "text/editor_table.h"

#include "../store/store_fixture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::editor::testing {

// Statuses and categories as the store holds them.
inline constexpr std::string_view kNewLoad = "Новая загрузка!"_w1251;
inline constexpr std::string_view kReread = "Повторно загружено!"_w1251;
inline constexpr std::string_view kViewed = "Просмотрен."_w1251;
inline constexpr std::string_view kGlued = "Просм. в склейке"_w1251;
inline constexpr std::string_view kExported = "Выгружен в файл."_w1251;
inline constexpr std::string_view kGuides = "Гиды"_w1251;
inline constexpr std::string_view kChildren = "Дети"_w1251;

struct Programme {
    std::int64_t key;
    store::Date date;
    const char* chenel;
    const char* variant;
    std::optional<std::string_view> subVariant;
    const char* types;
    std::optional<std::string_view> kategory;
    std::optional<int> num;
    std::optional<int> shift;
    std::optional<std::string_view> status;
    std::optional<std::string_view> text;
};

struct Item {
    std::int64_t key;
    store::Date day;
    std::string_view time, title, type, name;
};

class EditorStoreTest : public store::testing::StoreTest {
protected:
    static store::Value Opt(const std::optional<std::string_view>& s) { return s ? store::Value(*s) : store::Value(); }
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

// Expected rows or statuses, written as literals and Windows-1251 literals alike.
inline std::vector<std::string> Texts(std::initializer_list<std::string_view> texts) {
    return {texts.begin(), texts.end()};
}

// Rows 1..last of a table in RowText form; the header row is checked separately where it matters.
inline std::vector<std::string> Body(const text::EditorTable& table) {
    std::vector<std::string> out;
    for (std::size_t r = 1; r < table.rows.size(); ++r)
        out.push_back(RowText(table.rows[r]));
    return out;
}

} // namespace orlamo::editor::testing
