// The editor table's headers and empty form, and the line forms of a row.
#include "text/editor_table.h"

#include "platform/w1251_literal.h"

#include "platform/cp1251.h"

#include <string_view>

namespace orlamo::text {

using namespace cp1251::literals;

namespace {

// Named constants rather than literals inside the expression below: clang 14 crashes on the latter.
constexpr std::string_view kHeaders[] = {"№"_w1251,   "Дата"_w1251,     "Время"_w1251, "Полное название"_w1251,
                                         "Тип"_w1251, "Название"_w1251, "Канал"_w1251};

} // namespace

const TableRow& EditorTable::Headers() {
    static const TableRow headers = [] {
        TableRow row;
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = std::string(kHeaders[i]);
        return row;
    }();
    return headers;
}

EditorTable EditorTable::Empty() {
    EditorTable t;
    t.rows.push_back(Headers());
    t.rows.emplace_back();
    return t;
}

namespace {

const std::string& Col(const TableRow& row, Column c) {
    return row[static_cast<size_t>(c)];
}

// Time and title joined by one space; the title alone when the time cell is empty.
std::string TimeAndTitle(const TableRow& row, std::string_view title) {
    const std::string& time = Col(row, kColTime);
    if (time.empty()) return std::string(title);
    std::string line;
    line.reserve(time.size() + 1 + title.size());
    line.append(time).append(1, ' ').append(title);
    return line;
}

// The output line shared by save, copy and print; they differ only in whether the time is trimmed.
std::string OutputLine(const TableRow& row, LineForm form, bool trimTime) {
    std::string line;
    const std::string& time = Col(row, kColTime);
    if (!time.empty()) {
        line.append(trimTime ? cp1251::TrimView(time) : std::string_view(time));
        line += ' ';
    }
    if (form == LineForm::Full) {
        line.append(cp1251::TrimView(Col(row, kColFullTitle)));
    } else {
        const std::string& type = Col(row, kColType);
        if (!type.empty()) {
            line.append(cp1251::TrimView(type));
            line += ' ';
        }
        line.append(cp1251::TrimView(Col(row, kColTitle)));
    }
    return line;
}

} // namespace

std::string LoadedTextLine(const TableRow& row) {
    return TimeAndTitle(row, Col(row, kColFullTitle));
}

std::string TextViewLine(const TableRow& row) {
    return TimeAndTitle(row, cp1251::TrimView(Col(row, kColFullTitle)));
}

std::vector<std::string> TextViewLines(const EditorTable& table, bool singleProgramme) {
    std::vector<std::string> lines;
    std::string_view date; // the remembered date starts empty, so the first dated row gets an empty line
    for (int r = 1; r < table.RowCount(); ++r) {
        const TableRow& row = table.rows[static_cast<size_t>(r)];
        if (singleProgramme && Col(row, kColDate) != date) lines.emplace_back();
        lines.push_back(TextViewLine(row));
        date = Col(row, kColDate);
    }
    return lines;
}

LineForm FormOfColumn(int column) {
    return column > kColFullTitle ? LineForm::Short : LineForm::Full;
}

std::string SaveLine(const TableRow& row, LineForm form) {
    return OutputLine(row, form, true);
}

std::vector<std::string> SaveLines(const EditorTable& table, LineForm form) {
    std::vector<std::string> lines;
    for (int r = 1; r < table.RowCount(); ++r)
        lines.push_back(SaveLine(table.rows[static_cast<size_t>(r)], form));
    return lines;
}

std::string CopyLine(const TableRow& row, LineForm form) {
    return OutputLine(row, form, form == LineForm::Short);
}

std::string CopyText(const EditorTable& table, LineForm form) {
    std::string text;
    for (int r = 1; r < table.RowCount(); ++r) {
        if (r > 1) text += "\r\n";
        text += CopyLine(table.rows[static_cast<size_t>(r)], form);
    }
    return text;
}

std::string PrintLine(const TableRow& row, LineForm form) {
    return OutputLine(row, form, false);
}

std::vector<std::string> PrintLines(const EditorTable& table, LineForm form) {
    std::vector<std::string> lines;
    for (int r = 1; r < table.RowCount(); ++r) {
        const TableRow& row = table.rows[static_cast<size_t>(r)];
        if (!Col(row, kColDate).empty()) lines.push_back(PrintLine(row, form));
    }
    return lines;
}

} // namespace orlamo::text
