// The editor window over a real store: programmes and broadcast items put in by the test, the main window's part
// of the editor's context played by plain fields, and compact forms of the table and the text view.
#pragma once

#include "editor/editor_gluing_panel.h"
#include "editor/editor_grid.h"
#include "editor/editor_text_view.h"
#include "editor/editor_tools.h"
#include "editor/editor_window.h"
#include "gui_fixture.h"
#include "platform/keyboard_layout.h"
#include "store/database.h"
#include "store/schema.h"
#include "ui/editor_table_model.h"
#include "ui/text_codec.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <memory>
#include <optional>
#include <ostream>

namespace orlamo::testing {

// Windows-1251 bytes of a UTF-8 literal, so that the tests read as the user sees them.
inline std::string B(const char* utf8) {
    return ui::ToCp1251(QString::fromUtf8(utf8));
}

struct ProgrammeRow {
    std::int64_t key;
    store::Date date;
    const char* chenel; // UTF-8
    const char* variant;
    const char* types;
    std::optional<int> num = std::nullopt;
    std::optional<int> shift = std::nullopt;
    std::optional<const char*> status = "Новая загрузка!";
    std::optional<const char*> kategory = std::nullopt;
    const char* subVariant = "";
    const char* text = "";
};

struct ItemRow {
    std::int64_t key;
    store::Date day;
    const char* time; // all UTF-8
    const char* title;
    const char* type = "";
    const char* name = "";
};

class EditorFixture : public GuiStoreTest {
protected:
    void SetUp() override {
        GuiStoreTest::SetUp();
        editor = std::make_unique<TChenelTab>();
        platform::ActivateKeyboardLayout(platform::kLayoutEnglish);
    }
    void TearDown() override {
        editor.reset();
        tx.reset();
        GuiStoreTest::TearDown();
    }

    void Add(const ProgrammeRow& p) {
        auto opt = [](std::optional<const char*> s) { return s ? store::Value(B(*s)) : store::Value(); };
        auto optInt = [](std::optional<int> i) { return i ? store::Value(*i) : store::Value(); };
        store::Exec(*tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, TYPES, KATEGORY, NUM, "
                    "SHIFTTIME, STATUS, TEXT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {p.key, p.date, B(p.chenel), p.variant, B(p.subVariant), p.types, opt(p.kategory), optInt(p.num),
                     optInt(p.shift), opt(p.status), B(p.text)});
    }
    void Add(const ItemRow& i) {
        store::Exec(*tx,
                    "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, ?, ?, ?, ?, "
                    "'')",
                    {i.key, i.day, B(i.time), B(i.title), B(i.type), B(i.name)});
    }
    std::string StatusOf(std::int64_t key) {
        const auto rows = store::Query(*tx, "select STATUS from PROGRAM where DATEKEY = " + std::to_string(key));
        return rows.empty() || rows[0][0].IsNull() ? "<null>" : ui::FromCp1251(rows[0][0].AsBytes()).toStdString();
    }

public:
    // The weekday and month names, as the main window holds them.
    static std::array<std::string, 8> DayNames() {
        std::array<std::string, 8> d;
        const char* names[] = {"Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота", "Воскресенье"};
        for (int i = 0; i < 7; ++i)
            d[static_cast<std::size_t>(i + 1)] = B(names[i]);
        return d;
    }
    static std::array<std::string, 13> MonthNames() {
        std::array<std::string, 13> m;
        const char* names[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
        for (int i = 0; i < 12; ++i)
            m[static_cast<std::size_t>(i + 1)] = B(names[i]);
        return m;
    }

protected:
    EditorContext Context() {
        EditorContext c;
        c.tx = &*tx;
        c.currentProgramme = [this] { return current; };
        c.listDateText = [this] { return dateText; };
        c.shiftTime = [this] { return shiftTime; };
        c.dayName = DayNames();
        c.monthName = MonthNames();
        c.fileFormat = [this] { return fileFormat; };
        c.keyboardLayout = &keyboardLayout;
        c.refreshListRow = [this] { ++refreshed; };
        return c;
    }

    // Shows the editor on the current programme (without waiting) or for day gluing.
    void ShowProgramme(const editor::CurrentProgramme& programme, const char* title = "(R) Первый") {
        current = programme;
        editor->SetContext(Context());
        editor->Prepare(false, B(title));
        editor->show();
    }
    void ShowGluing(const char* date) {
        dateText = date;
        editor->SetContext(Context());
        editor->OpenGluing(B("Склейка ") + date);
    }

    // Rows 1..last as "№|Дата|Время|Полное название|Тип|Название|Канал" (UTF-8).
    std::vector<std::string> Body() const {
        std::vector<std::string> out;
        const text::EditorTable& t = editor->Table().Table();
        for (int r = 1; r < t.RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < text::kColumnCount; ++c)
                cells << ui::FromCp1251(t.Cell(r, c));
            out.push_back(cells.join('|').toStdString());
        }
        return out;
    }
    QString MemoText() const { return RichMemo()->toPlainText(); }
    // The window's controls, found by their object names as the user's tools would find them.
    template <class T> T* Find(const char* name) const {
        T* control = editor->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }
    EditorGrid* Grid() const { return Find<EditorGrid>("StringGrid1"); }
    QPlainTextEdit* Memo1() const { return Find<QPlainTextEdit>("Memo1"); }
    EditorTextView* RichMemo() const { return Find<EditorTextView>("RichMemo"); }
    EditorTools* Tools() const { return editor->findChild<EditorTools*>(); }
    // Types the text at the widget's cursor, as the user would (an undo step of the control, the text modified).
    static void Type(QPlainTextEdit* w, const QString& text) {
        QTextCursor cursor = w->textCursor();
        cursor.insertText(text);
        w->setTextCursor(cursor);
    }

    std::unique_ptr<TChenelTab> editor;

    editor::CurrentProgramme current;
    std::string dateText;
    bool shiftTime = true;
    int fileFormat = 0;
    std::string keyboardLayout;
    int refreshed = 0;
};

} // namespace orlamo::testing
