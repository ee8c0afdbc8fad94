// The editor's text tools: the auto-replace run of the toolbar's category over the visible view, the category
// editor and the list refresh after it, find and replace on one column, the abbreviated variant and its text, the
// rules editor with the rule cache reloaded after it, and the gathering of repeated broadcasts. Each turns the
// window's state into plain values and calls the engines of text/.
#include "editor/core/programme_load.h"
#include "editor/core/replace_pairs.h"
#include "editor/editor_window.h"
#include "editor/replace_form.h"
#include "text/abbreviation.h"
#include "text/auto_replace.h"
#include "text/duplicates.h"
#include "ui/editor_table_model.h"
#include "ui/messages.h"
#include "ui/text_codec.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

namespace orlamo {

void TChenelTab::SpeedButton2Click() {
    if (ComboBox1->count() == 0) {
        ui::Messages::ShowQ(QStringLiteral("Сначала создайте хотябы одну категорию в редакторе автозамены слов!"),
                            QApplication::applicationName(), ui::Buttons::Ok, ui::Icon::Information, this);
        return;
    }
    const std::vector<text::ReplacePair> pairs =
        editor::ReadCategoryPairs(Tx(), ui::ToCp1251(ComboBox1->currentText()));
    if (StringGrid1->isHidden()) {
        // Whole lines while the run walks them: wrapping is off for the run and restored after it.
        const QPlainTextEdit::LineWrapMode wrap = RichMemo->lineWrapMode();
        RichMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
        UndoText = RichMemoText();
        SetRichMemoText(text::AutoReplaceText(UndoText, pairs));
        RichMemo->setLineWrapMode(wrap);
        RichMemo->setFocus();
        return;
    }
    Memo1->hide(); // an edit in progress goes into the table first
    const QModelIndex current = StringGrid1->currentIndex();
    SGUndo = model_->Table();
    text::EditorTable table = model_->Table();
    text::AutoReplaceTable(table, CurrentColumn(), pairs);
    ShowTable(std::move(table));
    if (current.isValid()) StringGrid1->setCurrentIndex(model_->index(current.row(), current.column()));
}

void TChenelTab::N15Click() {
    if (context_.editCategories) context_.editCategories();
    ComboBox1->clear();
    for (const std::string& name : editor::ReadCategoryNames(Tx()))
        ComboBox1->addItem(ui::FromCp1251(name));
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
}

void TChenelTab::SpeedButton1Click() {
    if (StringGrid1->isHidden() || !context_.replaceForm) return;
    if (context_.replaceForm->Choose() == -1) return;
    Memo1->hide();
    const int column = CurrentColumn();
    const QModelIndex remembered = StringGrid1->currentIndex();
    text::EditorTable table = model_->Table();
    const text::ReplaceMode mode =
        context_.replaceForm->ReplaceMode == 1 ? text::ReplaceMode::All : text::ReplaceMode::Confirm;
    text::FindAndReplace(table, column, context_.replaceForm->FindText(), context_.replaceForm->ReplacementText(), mode,
                         [&](int row, std::string_view, std::string_view) {
                             // The row being decided is shown and selected while the question is open.
                             StringGrid1->setCurrentIndex(model_->IndexOf(row, column));
                             StringGrid1->scrollTo(model_->IndexOf(row, column));
                             switch (ui::Messages::ShowQ(QStringLiteral("Подтвердите замену."),
                                                         QStringLiteral("Заменить ?"), ui::Buttons::YesNoCancel,
                                                         ui::Icon::Question, this)) {
                             case ui::Answer::Yes:
                                 return text::RowDecision::Replace;
                             case ui::Answer::Cancel:
                                 return text::RowDecision::Cancel;
                             default:
                                 return text::RowDecision::Skip;
                             }
                         });
    // Only cells change: the rows keep their heights.
    for (int r = 1; r < table.RowCount(); ++r)
        if (table.Cell(r, column) != model_->Table().Cell(r, column)) model_->SetCell(r, column, table.Cell(r, column));
    if (remembered.isValid()) StringGrid1->setCurrentIndex(model_->index(remembered.row(), remembered.column()));
}

void TChenelTab::SokrStartClick() {
    Memo1->hide();
    text::EditorTable table = model_->Table();
    text::BuildAbbreviatedVariant(table, SokrRules, editor::ReadSokrPairs(Tx()));
    ShowTable(std::move(table));
}

void TChenelTab::N13Click() {
    Memo1->hide();
    SetRichMemoLines(text::AbbreviatedVariantLines(model_->Table()));
    ShowTextView();
    RichMemo->setFocus();
}

void TChenelTab::N14Click() {
    if (context_.editAbbrevRules) context_.editAbbrevRules();
    SokrRules = editor::ReadAbbrevRules(Tx());
    SokrCount = static_cast<int>(SokrRules.size());
}

void TChenelTab::BtnGroupDublClick() {
    if (StringGrid1->isHidden()) return;
    Memo1->hide();
    text::EditorTable table = model_->Table();
    text::GroupDuplicates(table);
    ShowTable(std::move(table));
    BtnGroupDubl->setEnabled(false);
}

} // namespace orlamo
