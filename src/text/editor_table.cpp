// The editor table's headers and empty form.
#include "text/editor_table.h"

namespace orlamo::text {

const TableRow& EditorTable::Headers() {
    // "№", "Дата", "Время", "Полное название", "Тип", "Название", "Канал" in Windows-1251.
    static const TableRow headers = {"\xB9",
                                     "\xC4\xE0\xF2\xE0",
                                     "\xC2\xF0\xE5\xEC\xFF",
                                     "\xCF\xEE\xEB\xED\xEE\xE5 \xED\xE0\xE7\xE2\xE0\xED\xE8\xE5",
                                     "\xD2\xE8\xEF",
                                     "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5",
                                     "\xCA\xE0\xED\xE0\xEB"};
    return headers;
}

EditorTable EditorTable::Empty() {
    EditorTable t;
    t.rows.push_back(Headers());
    t.rows.emplace_back();
    return t;
}

} // namespace orlamo::text
