// TChenelTab's day gluing: the panel of channel and day choices, "Показать" building the glued table, and the
// save button that writes the window's content as TXT, RTF or DOS text.
#include "editor/core/day_gluing.h"
#include "editor/editor_widget_text.h"
#include "editor/editor_window.h"
#include "platform/output_file.h"
#include "text/documents.h"
#include "ui/editor_table_model.h"
#include "ui/messages.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTableView>
#include <QToolButton>

namespace orlamo {

namespace {

// Day gluing runs in three steps: BuildGluingPanel creates the controls, FillGluingChoices loads
// the channels and days of the list's date into them, and SpeedButton3Click turns what was chosen
// into a request and shows the resulting table. GlueKeys runs parallel to the rows of
// CheckListBox1, and gluingDate_ holds the date of the last filling, so a request belongs to the
// choices on screen even if the list's date has changed since. SpeedButton7Click stands apart and
// saves whichever view is shown.
constexpr int kChannelColumns = 4;
constexpr int kDayColumns = 2;

// Keeps the channel list in four columns of equal width whatever its size.
class ColumnsFilter : public QObject {
public:
    using QObject::QObject;
    // The filter sits on the viewport, whose parent is the list, hence the step up through
    // parent(). Returning false lets the viewport handle the resize itself as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            if (auto* list = qobject_cast<QListWidget*>(watched->parent())) LayOut(list);
        return false;
    }
    static void LayOut(QListWidget* list) {
        // Whole-number division: a viewport of 403 pixels gives cells of 100. The lower bound of 1
        // keeps the width positive while the list is still narrower than four pixels.
        const int width = std::max(list->viewport()->width() / kChannelColumns, 1);
        list->setGridSize(QSize(width, list->fontMetrics().height() + 4));
    }
};

} // namespace

void TChenelTab::BuildGluingPanel() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(135);
    Panel1->hide();
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(2, 2, 2, 2);

    CheckListBox1 = new QListWidget(Panel1);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setFlow(QListView::TopToBottom);
    CheckListBox1->setWrapping(true);
    CheckListBox1->setResizeMode(QListView::Adjust);
    // The viewport owns the filter, so both go together and nothing has to remove it.
    CheckListBox1->viewport()->installEventFilter(new ColumnsFilter(CheckListBox1->viewport()));

    CheckBox3 = new QCheckBox(QStringLiteral("Выбрать / Убрать ВСЕ КАНАЛЫ"), Panel1);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));

    RadioGroup1 = new QGroupBox(QStringLiteral("Выбор даты"), Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    RadioGroup1Items->setObjectName(QStringLiteral("RadioGroup1Items"));
    // The layout installs itself on RadioGroup1; FillGluingChoices fetches it back with layout()
    // and relies on its being a QGridLayout.
    new QGridLayout(RadioGroup1);

    SpeedButton3 = new QToolButton(Panel1);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("Показать"));
    SpeedButton3->setMinimumSize(90, 40);

    grid->addWidget(CheckListBox1, 0, 0);
    grid->addWidget(CheckBox3, 1, 0);
    grid->addWidget(RadioGroup1, 0, 1, 2, 1);
    grid->addWidget(SpeedButton3, 0, 2, 2, 1);
    grid->setColumnStretch(0, 1);

    // The signal is clicked, not toggled, so the setChecked call in FillGluingChoices does not run
    // the handler.
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton3Click(); }); });
}

void TChenelTab::FillGluingChoices() {
    CheckBox3->setChecked(false);
    RichMemo->clear();
    gluingDate_ = context_.listDateText ? context_.listDateText() : std::string();

    CheckListBox1->clear();
    GlueKeys.clear();
    for (const editor::GlueChannel& channel : editor::ReadGlueChannels(Tx(), gluingDate_)) {
        // Key and item are added in the same pass, which keeps index i of GlueKeys on row i of the
        // list.
        GlueKeys.push_back(channel.dateKey);
        auto* item = new QListWidgetItem(ui::FromCp1251(channel.line), CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    ColumnsFilter::LayOut(CheckListBox1);

    // buttons() returns a list of its own, so removing from the group inside the loop does not
    // disturb the iteration. Deleting a button also takes it out of the grid layout.
    for (QAbstractButton* b : RadioGroup1Items->buttons()) {
        RadioGroup1Items->removeButton(b);
        delete b;
    }
    // The whole week takes index 0, so the days get ids from 1 and SpeedButton3Click can tell them
    // apart by day > 0.
    std::vector<QString> items{QStringLiteral("Вся неделя")};
    for (const std::string& day : editor::ReadGlueDays(Tx(), gluingDate_))
        items.push_back(ui::FromCp1251(day));
    auto* radios = static_cast<QGridLayout*>(RadioGroup1->layout());
    // Rounded up so that two columns are enough: eight entries give (8 + 1) / 2 = 4 rows, seven
    // also give 4. Entry 5 then lands in row 1 of column 1.
    const int perColumn = static_cast<int>((items.size() + kDayColumns - 1) / kDayColumns);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* b = new QRadioButton(items[static_cast<std::size_t>(i)], RadioGroup1);
        RadioGroup1Items->addButton(b, i);
        radios->addWidget(b, i % perColumn, i / perColumn); // column by column
    }
    RadioGroup1Items->button(0)->setChecked(true);
}

void TChenelTab::CheckBox3Click() {
    const Qt::CheckState state = CheckBox3->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(state);
}

// Everything of the former table is cleared before the new one is built, so if GlueDays throws,
// the window does not go back to the old content.
void TChenelTab::SpeedButton3Click() {
    RichMemo->clear();
    DropMemo1Edit(); // the cell it edited goes with the old table
    Memo1->clear();
    ForgetUndoCopies(); // a new glued table: the copies of the former one do not belong to it
    model_->ClearCells();
    BtnGroupDubl->setEnabled(true);
    GroupBox1->setEnabled(true);
    N12Click();

    editor::GlueRequest request;
    request.dateText = gluingDate_;
    // Id 0 is the whole week and -1 means no button is checked; both leave the day unset. A real
    // day is passed as its label, converted back to Windows-1251.
    if (const int day = RadioGroup1Items->checkedId(); day > 0)
        request.day = ui::ToCp1251(RadioGroup1Items->button(day)->text());
    // The second bound keeps the index inside GlueKeys should it be shorter than the list.
    for (int i = 0; i < CheckListBox1->count() && i < static_cast<int>(GlueKeys.size()); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            request.keys.push_back(GlueKeys[static_cast<std::size_t>(i)]);
    request.adapt = context_.shiftTime && context_.shiftTime();
    request.dayName = context_.dayName;
    request.monthName = context_.monthName;
    ShowTable(editor::GlueDays(Tx(), request));
}

void TChenelTab::SpeedButton7Click() {
    const std::optional<QString> chosen = ui::FileDialogs::ChooseSaveFile(QString(), saveDialogName_, QString(), this);
    // A cancelled dialog ends here, before the cell edit is closed or anything is written.
    if (!chosen) return;
    Memo1->hide(); // an edit in progress goes into the table first
    std::vector<std::string> lines;
    // The table is saved in a form that depends on the current column, so moving to another column
    // can change what is written; the text view is saved line by line.
    if (TableViewShown())
        lines = text::SaveLines(model_->Table(), text::FormOfColumn(CurrentColumn()));
    else
        lines = RichMemoLines();
    const text::DocumentFormat format = text::FormatOfSetting(context_.fileFormat ? context_.fileFormat() : 0);
    const std::string fileName = text::SaveFileName(chosen->toStdString(), format);
    platform::WriteOutputFile(fileName, text::WriteDocument(format, lines));
}

} // namespace orlamo
