// EditorGluingPanel: the channel list kept in four columns, the day choices laid out column by column, what the
// user chose turned into a gluing request, and the bar of the gluing's progress.
#include "editor/editor_gluing_panel.h"

#include "ui/text_codec.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace orlamo {

namespace {

// The panel holds choices and does no gluing: the window passes channels and days to Fill, waits
// for SpeedButton3Clicked, then reads the outcome with Request and reports steps through
// ShowProgress. GlueKeys_ follows the rows of CheckListBox1 by index, and button ids in
// RadioGroup1Items follow the day entries, with 0 for the whole week. Fill can be called
// repeatedly, as it replaces the former choices completely.
constexpr int kChannelColumns = 4;
constexpr int kDayColumns = 2;

// Keeps the channel list in columns of equal width whatever its size: four, or as many as still show the longest
// channel line whole beside its check box (at least one; the list scrolls sideways for the rest).
class ColumnsFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            if (auto* list = qobject_cast<QListWidget*>(watched->parent())) LayOut(list);
        return false;
    }
    static void LayOut(QListWidget* list) {
        // The check box, the spaces around it and the item's margins, beside the text.
        const int besideText = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 16;
        int longest = 1;
        for (int i = 0; i < list->count(); ++i)
            longest = std::max(longest, list->fontMetrics().horizontalAdvance(list->item(i)->text()) + besideText);
        const int viewport = std::max(list->viewport()->width(), 1);
        const int columns = std::clamp(viewport / longest, 1, kChannelColumns);
        list->setGridSize(QSize(std::max(viewport / columns, longest), list->fontMetrics().height() + 4));
    }
};

} // namespace

EditorGluingPanel::EditorGluingPanel(QWidget* parent) : QWidget(parent) {
    setFixedHeight(135);
    hide();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);

    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setFlow(QListView::TopToBottom);
    CheckListBox1->setWrapping(true);
    CheckListBox1->setResizeMode(QListView::Adjust);
    CheckListBox1->viewport()->installEventFilter(new ColumnsFilter(CheckListBox1->viewport()));

    CheckBox3 = new QCheckBox(QStringLiteral("Выбрать / Убрать ВСЕ КАНАЛЫ"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));

    RadioGroup1 = new QGroupBox(QStringLiteral("Выбор даты"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    RadioGroup1Items->setObjectName(QStringLiteral("RadioGroup1Items"));
    new QGridLayout(RadioGroup1);

    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("&Показать"));
    SpeedButton3->setMinimumSize(90, 40);
    GlueProgress = ui::ProgressBar(this, "GlueProgress");
    GlueProgress->setFixedWidth(SpeedButton3->minimumWidth());

    auto* show = new QVBoxLayout;
    show->addStretch();
    show->addWidget(SpeedButton3);
    show->addWidget(GlueProgress);
    show->addStretch();
    PageChoice = new QComboBox(this);
    PageChoice->setObjectName(QStringLiteral("PageChoice"));
    PageChoice->setEditable(true); // a new page is named here before it is saved
    PageChoice->setInsertPolicy(QComboBox::NoInsert);
    PageChoice->setMinimumContentsLength(24);
    PageChoice->setToolTip(QStringLiteral("Полоса: выбранная отмечает свои каналы в своём порядке"));
    PageSave = new QToolButton(this);
    PageSave->setObjectName(QStringLiteral("PageSave"));
    PageSave->setText(QStringLiteral("Сохранить по&лосу"));
    PageSave->setToolTip(QStringLiteral("Сохранить отмеченные каналы как полосу с этим названием"));
    // Under the channels: "all", then the page choice.
    auto* under = new QHBoxLayout;
    under->addWidget(CheckBox3);
    under->addStretch();
    auto* pageLabel = new QLabel(QStringLiteral("Полоса:"), this);
    pageLabel->setBuddy(PageChoice);
    under->addWidget(pageLabel);
    under->addWidget(PageChoice);
    under->addWidget(PageSave);
    grid->addWidget(CheckListBox1, 0, 0);
    grid->addLayout(under, 1, 0);
    grid->addWidget(RadioGroup1, 0, 1, 2, 1);
    grid->addLayout(show, 0, 2, 2, 1);
    grid->setColumnStretch(0, 1);

    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, &EditorGluingPanel::SpeedButton3Clicked);
    connect(PageChoice, &QComboBox::activated, this, [this](int index) {
        if (index > 0) emit PageChosen(ui::ToCp1251(PageChoice->itemText(index)));
    });
    connect(PageSave, &QToolButton::clicked, this, &EditorGluingPanel::PageSaveClicked);
}

void EditorGluingPanel::Fill(std::string dateText, const std::vector<editor::GlueChannel>& channels,
                             const std::vector<std::string>& days) {
    CheckBox3->setChecked(false);
    gluingDate_ = std::move(dateText);

    CheckListBox1->clear();
    GlueKeys_.clear();
    chenelIds_.clear();
    pageOrder_ = false;
    for (const editor::GlueChannel& channel : channels) {
        GlueKeys_.push_back(channel.dateKey);
        chenelIds_.push_back(channel.chenelId);
        auto* item = new QListWidgetItem(ui::FromCp1251(channel.line), CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    ColumnsFilter::LayOut(CheckListBox1);

    for (QAbstractButton* b : RadioGroup1Items->buttons()) {
        RadioGroup1Items->removeButton(b);
        delete b;
    }
    std::vector<QString> items{QStringLiteral("Вся неделя")};
    for (const std::string& day : days)
        items.push_back(ui::FromCp1251(day));
    auto* radios = static_cast<QGridLayout*>(RadioGroup1->layout());
    const int perColumn = static_cast<int>((items.size() + kDayColumns - 1) / kDayColumns);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* b = new QRadioButton(items[static_cast<std::size_t>(i)], RadioGroup1);
        RadioGroup1Items->addButton(b, i);
        radios->addWidget(b, i % perColumn, i / perColumn); // column by column
    }
    RadioGroup1Items->button(0)->setChecked(true);
    ui::SetTabOrder(TabChain()); // the new days in their places
}

void EditorGluingPanel::SetPages(const std::vector<std::string>& names) {
    PageChoice->clear();
    PageChoice->addItem(QString());
    for (const std::string& name : names)
        PageChoice->addItem(ui::FromCp1251(name));
    PageChoice->setCurrentIndex(0);
}

void EditorGluingPanel::ApplyPage(const std::vector<std::int64_t>& keys) {
    // The lines taken out and put back: the page's first, in its order, then the rest in theirs.
    std::vector<std::size_t> order;
    for (const std::int64_t key : keys) {
        const auto at = std::find(GlueKeys_.begin(), GlueKeys_.end(), key);
        if (at != GlueKeys_.end()) order.push_back(static_cast<std::size_t>(at - GlueKeys_.begin()));
    }
    const std::size_t ticked = order.size();
    for (std::size_t i = 0; i < GlueKeys_.size(); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    std::vector<QListWidgetItem*> items;
    while (CheckListBox1->count() > 0)
        items.push_back(CheckListBox1->takeItem(0));
    std::vector<std::int64_t> keysInOrder;
    std::vector<std::string> channels;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const std::size_t i = order[n];
        keysInOrder.push_back(GlueKeys_[i]);
        channels.push_back(chenelIds_[i]);
        items[i]->setCheckState(n < ticked ? Qt::Checked : Qt::Unchecked);
        CheckListBox1->addItem(items[i]);
    }
    GlueKeys_ = std::move(keysInOrder);
    chenelIds_ = std::move(channels);
    pageOrder_ = true;
    CheckBox3->setChecked(false);
}

std::string EditorGluingPanel::PageName() const {
    return ui::ToCp1251(PageChoice->currentText());
}

std::vector<std::string> EditorGluingPanel::CheckedChannels() const {
    std::vector<std::string> channels;
    for (int i = 0; i < CheckListBox1->count() && i < static_cast<int>(chenelIds_.size()); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            channels.push_back(chenelIds_[static_cast<std::size_t>(i)]);
    return channels;
}

std::vector<QWidget*> EditorGluingPanel::TabChain() const {
    std::vector<QWidget*> chain{CheckListBox1, CheckBox3, PageChoice, PageSave};
    for (QAbstractButton* b : RadioGroup1Items->buttons())
        chain.push_back(b);
    chain.push_back(SpeedButton3);
    return chain;
}

void EditorGluingPanel::ShowProgress(int done, int total) {
    // Each step starts the bar as well as setting it, so the caller needs no separate call before
    // the first one.
    ui::StartProgress(GlueProgress, total);
    ui::SetProgress(GlueProgress, done, total);
}

void EditorGluingPanel::HideProgress() {
    GlueProgress->hide();
}

void EditorGluingPanel::CheckBox3Click() {
    const Qt::CheckState state = CheckBox3->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(state);
}

editor::GlueRequest EditorGluingPanel::Request() const {
    editor::GlueRequest request;
    request.dateText = gluingDate_;
    request.keysInOrder = pageOrder_;
    if (const int day = RadioGroup1Items->checkedId(); day > 0)
        request.day = ui::ToCp1251(RadioGroup1Items->button(day)->text());
    for (int i = 0; i < CheckListBox1->count() && i < static_cast<int>(GlueKeys_.size()); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            request.keys.push_back(GlueKeys_[static_cast<std::size_t>(i)]);
    return request;
}

} // namespace orlamo
