// TChenelTab's editing operations: case changes of the selection, copy, inserting and deleting table rows, undo,
// clearing everything, printing, and the XML packet of the table written into the text view.
#include "editor/editor_widget_text.h"
#include "editor/editor_window.h"
#include "platform/keyboard_layout.h"
#include "text/case_change.h"
#include "text/xml_packet.h"
#include "ui/editor_table_model.h"
#include "ui/messages.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTableView>
#include <QTextCursor>
#include <QToolButton>
#include <stdexcept>

namespace orlamo {

namespace {

QString& PrintFile() {
    static QString file;
    return file;
}

// Russian keyboard layout for the life of the object, the former one afterwards.
class RussianLayoutScope {
public:
    RussianLayoutScope() : former_(platform::ActiveKeyboardLayout()) {
        platform::ActivateKeyboardLayout(platform::kLayoutRussian);
    }
    ~RussianLayoutScope() { platform::ActivateKeyboardLayout(former_); }
    RussianLayoutScope(const RussianLayoutScope&) = delete;
    RussianLayoutScope& operator=(const RussianLayoutScope&) = delete;

private:
    std::string former_;
};

} // namespace

void TChenelTab::SetPrintFileForTests(const QString& fileName) {
    PrintFile() = fileName;
}

void TChenelTab::ChangeCaseClick(int change) {
    UndoText = RichMemoText();
    QPlainTextEdit* target = RichMemo->isVisible() ? RichMemo : Memo1;
    QTextCursor cursor = target->textCursor();
    if (!cursor.hasSelection()) return;
    const std::string selected = editor::BytesOfWidgetText(cursor.selectedText());
    cursor.insertText(editor::WidgetText(text::ChangeCase(selected, static_cast<text::CaseChange>(change))));
    target->setTextCursor(cursor);
}

void TChenelTab::N8Click() {
    RussianLayoutScope russian;
    if (RichMemo->isVisible()) {
        RichMemo->copy();
        QTextCursor cursor = RichMemo->textCursor();
        cursor.clearSelection();
        RichMemo->setTextCursor(cursor);
        return;
    }
    Memo1->hide(); // an edit in progress goes into the table first
    const std::string text = text::CopyText(model_->Table(), text::FormOfColumn(CurrentColumn()));
    QApplication::clipboard()->setText(ui::FromCp1251(text));
}

void TChenelTab::N10Click() {
    if (RichMemo->isVisible()) return;
    Memo1->hide();
    const QModelIndex current = StringGrid1->currentIndex();
    const int row = current.isValid() ? ui::EditorTableModel::TableRowOf(current) : 1;
    model_->InsertRowBelow(row);
    StringGrid1->setCurrentIndex(model_->IndexOf(row + 1, text::kColTime));
    StringGrid1->setFocus();
}

void TChenelTab::N11Click() {
    if (StringGrid1->isHidden()) return;
    DropMemo1Edit(); // the row it edits is going, or is emptied when it is the only one
    const QModelIndex current = StringGrid1->currentIndex();
    const int row = current.isValid() ? ui::EditorTableModel::TableRowOf(current) : 1;
    model_->DeleteRow(row);
}

void TChenelTab::SpeedButton9Click() {
    if (StringGrid1->isHidden()) {
        if (UndoText.empty()) {
            RichMemo->undo();
        } else {
            SetRichMemoText(UndoText);
            UndoText.clear();
        }
        return;
    }
    if (SGUndo.RowCount() <= 1) {
        ui::Messages::ShowQ(QStringLiteral("Буфер пустой!"), QStringLiteral("Orlamo"), ui::Buttons::Ok, ui::Icon::None,
                            this);
        return;
    }
    DropMemo1Edit();
    text::EditorTable restored = SGUndo;
    restored.rows[0] = model_->Table().rows[0]; // the headers are the table's own
    ShowTable(std::move(restored));
}

void TChenelTab::SpeedButton10Click() {
    RichMemo->clear();
    DropMemo1Edit();
    Memo1->clear();
    model_->ClearCells();
}

void TChenelTab::SpeedButton6Click() {
    RussianLayoutScope russian;
    if (!StringGrid1->isHidden()) {
        Memo1->hide(); // an edit in progress goes into the table first
        SetRichMemoLines(text::PrintLines(model_->Table(), text::FormOfColumn(CurrentColumn())));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Печать телепрограммы."));
    if (!PrintFile().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PrintFile());
    }
    if (!printer.isValid())
        throw std::runtime_error("\xCD\xE5\xF2 \xEF\xF0\xE8\xED\xF2\xE5\xF0\xE0 \xE4\xEB\xFF "
                                 "\xEF\xE5\xF7\xE0\xF2\xE8."); // "Нет принтера для печати."
    RichMemo->print(&printer);
}

void TChenelTab::XML1Click() {
    Memo1->hide(); // an edit in progress goes into the table first
    SetRichMemoLines(text::XmlPacketLines(model_->Table()));
    ShowTextView();
    RichMemo->setFocus();
}

} // namespace orlamo
