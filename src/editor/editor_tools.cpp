// EditorTools: the menus and the toolbar of the editor window, and the text tools behind them. Each tool turns the
// views' state into plain values and calls the engines of text/: the auto-replace run over the visible view, find
// and replace on one column, the abbreviated variant with the rule cache reloaded after the rules editor, the
// gathering of repeated broadcasts, saving as TXT, RTF or DOS text or as a PDF proof, and printing.
#include "editor/editor_tools.h"

#include "editor/core/day_gluing.h"
#include "editor/core/programme_load.h"
#include "editor/core/replace_pairs.h"
#include "editor/editor_grid.h"
#include "editor/editor_text_view.h"
#include "editor/replace_form.h"
#include "editor/russian_layout.h"
#include "list/core/xmltv_exchange.h"
#include "platform/output_file.h"
#include "platform/w1251_literal.h"
#include "print/pdf_proof.h"
#include "text/auto_replace.h"
#include "text/documents.h"
#include "text/duplicates.h"
#include "text/proof_layout.h"
#include "text/xmltv.h"
#include "ui/editor_table_model.h"
#include "ui/messages.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace orlamo {

using namespace cp1251::literals;

namespace {

QString& PrintFile() {
    static QString file;
    return file;
}

// A menu item: its action (none for a separator), object name and text.
struct MenuItem {
    QAction** action;
    const char* name;
    const char* text; // UTF-8; none for a separator
};

template <class Menu> void AddItems(Menu* menu, std::initializer_list<MenuItem> items) {
    for (const MenuItem& item : items) {
        QAction* action = item.text ? menu->addAction(QString::fromUtf8(item.text)) : menu->addSeparator();
        action->setObjectName(QString::fromLatin1(item.name));
        if (item.action) *item.action = action;
    }
}

} // namespace

EditorTools::EditorTools(QWidget* window, QWidget* toolBarParent, const EditorContext& context)
    : QObject(window), window_(window), context_(context) {
    BuildMenus();
    BuildToolBar(toolBarParent);
}

void EditorTools::SetViews(EditorGrid& grid, EditorTextView& textView) {
    grid_ = &grid;
    text_ = &textView;
}

void EditorTools::Guarded(const std::function<void()>& tool) {
    ui::Messages::RunGuarded(tool, window_);
}

void EditorTools::BuildMenus() {
    PopupMenu1 = new QMenu(window_);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    AddItems(PopupMenu1, {{&N8, "N8", "&Копировать"},
                          {&N4, "N4", "&Выделить ВСЕ"},
                          {nullptr, "N9", nullptr},
                          {&N10, "N10", "Вст&авить строку"},
                          {&N11, "N11", "&Удалить строку"},
                          {nullptr, "N6", nullptr},
                          {&N1, "N1", "Как в &предложениях."},
                          {&N2, "N2", "все &строчные"},
                          {&N3, "N3", "ВСЕ П&РОПИСНЫЕ"},
                          {&N5, "N5", "Все Слова С &Заглавных"}});

    MainMenu1 = new QMenuBar(window_);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    AddItems(MainMenu1, {{&N7, "N7", "&Текст "},
                         {&N12, "N12", "Та&блица "},
                         {&N13, "N13", "Со&кращенка "},
                         {&XML1, "XML1", "&XML - вариант программы"},
                         {&XmltvFile1, "XmltvFile1", "XMLTV в &файл"},
                         {&N15, "N15", "Редактор &автозамен слов (новая услуга)"},
                         {&N14, "N14", "&Редактор сокращенного варианта"}});
    N12->setCheckable(true);
    N12->setChecked(true);

    connect(N13, &QAction::triggered, this, &EditorTools::N13Triggered);
    connect(N15, &QAction::triggered, this, [this] { Guarded([this] { N15Click(); }); });
    connect(N14, &QAction::triggered, this, [this] { Guarded([this] { N14Click(); }); });
    connect(N8, &QAction::triggered, this, &EditorTools::N8Triggered);
    connect(N4, &QAction::triggered, this, &EditorTools::N4Triggered);
    connect(N10, &QAction::triggered, this, &EditorTools::N10Triggered);
    connect(N11, &QAction::triggered, this, &EditorTools::N11Triggered);
    const std::pair<QAction*, text::CaseChange> cases[] = {{N1, text::CaseChange::kSentence},
                                                           {N2, text::CaseChange::kLower},
                                                           {N3, text::CaseChange::kUpper},
                                                           {N5, text::CaseChange::kWords}};
    for (const auto& [action, change] : cases)
        connect(action, &QAction::triggered, this,
                [this, c = change] { emit CaseChangeTriggered(static_cast<int>(c)); });
    connect(N7, &QAction::triggered, this, &EditorTools::N7Triggered);
    connect(N12, &QAction::triggered, this, &EditorTools::N12Triggered);
    connect(XML1, &QAction::triggered, this, &EditorTools::XML1Triggered);
    connect(XmltvFile1, &QAction::triggered, this, [this] { Guarded([this] { XmltvFileClick(); }); });
}

void EditorTools::BuildToolBar(QWidget* parent) {
    TextBar = new QToolBar(parent);
    TextBar->setObjectName(QStringLiteral("TextBar"));
    TextBar->setIconSize(QSize(16, 16));
    // The tools sit in one strip inside the toolbar, so that showing and hiding a tool takes effect at once.
    auto* strip = new QWidget(TextBar);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    TextBar->addWidget(strip);
    QStyle* st = window_->style();
    auto button = [strip, row](const char* name, const QString& text, const QString& hint, const QIcon& icon = {}) {
        auto* b = new QToolButton(strip);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        if (!text.isEmpty()) b->setText(text);
        if (!icon.isNull()) b->setIcon(icon);
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        if (!hint.isEmpty()) b->setToolTip(hint);
        row->addWidget(b);
        return b;
    };
    auto separator = [strip, row](const char* name) {
        auto* line = new QFrame(strip);
        line->setObjectName(QString::fromLatin1(name));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->addWidget(line);
        return line;
    };

    SpeedButton7 = button("SpeedButton7", QStringLiteral("&Сохранить"), QStringLiteral("Сохранить склейку по дням"),
                          st->standardIcon(QStyle::SP_DialogSaveButton));
    separator("ToolButton1");
    SpeedButton6 = button("SpeedButton6", {}, {}, st->standardIcon(QStyle::SP_FileIcon));
    separator("ToolButton2");
    SpeedButton9 = button("SpeedButton9", {}, QStringLiteral("Отменить"), st->standardIcon(QStyle::SP_ArrowBack));
    SpeedButton10 = button("SpeedButton10", {}, QStringLiteral("Удалить все"), st->standardIcon(QStyle::SP_TrashIcon));
    separator("ToolButton3");
    SpeedButton1 = button("SpeedButton1", {}, QStringLiteral("Найти и заменить"),
                          st->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton5 = button("SpeedButton5", {}, {}, st->standardIcon(QStyle::SP_FileDialogInfoView));
    separator("ToolButton4");
    SpeedButton8 = button("SpeedButton8", {}, QStringLiteral("Отобразить текст в зоне видимости"),
                          st->standardIcon(QStyle::SP_FileDialogDetailedView));
    SpeedButton8->setCheckable(true);
    SysButton = button("SysButton", QStringLiteral("¶ ¬"), {});
    SysButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SysButton->setCheckable(true);
    QPalette navy = SysButton->palette();
    navy.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x80));
    SysButton->setPalette(navy);
    separator("ToolButton9");
    ComboBox1 = new QComboBox(strip);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(140);
    row->addWidget(ComboBox1);
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Выполнить авто&замену"), {});
    SpeedButton2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton10 = separator("ToolButton10");
    BtnGroupDubl =
        button("BtnGroupDubl", QStringLiteral("Сбор &дублированных"), QStringLiteral("Сбор дублированных передач"));
    BtnGroupDubl->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton13 = separator("ToolButton13");
    SokrStart = button("SokrStart", QStringLiteral("С&ократить программу"), {});
    SokrStart->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addStretch();
    // The picture buttons' keys, clear of the menus' and buttons' Alt+letters and of every key the text view and the
    // table keep for themselves (Ctrl+Z, and Alt+Backspace on some desktops, is the text view's own undo of typing).
    // SpeedButton5 does nothing.
    ui::SetShortcut(SpeedButton6, QKeySequence::Print, QStringLiteral("Печать"));
    ui::SetShortcut(SpeedButton9, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), SpeedButton9->toolTip());
    ui::SetShortcut(SpeedButton10, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), SpeedButton10->toolTip());
    ui::SetShortcut(SpeedButton1, QKeySequence(Qt::CTRL | Qt::Key_H), SpeedButton1->toolTip());
    ui::SetShortcut(SpeedButton8, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), SpeedButton8->toolTip());
    ui::SetShortcut(SysButton, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_8), QStringLiteral("Непечатаемые знаки"));

    connect(SpeedButton7, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton7Click(); }); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton6Click(); }); });
    connect(SpeedButton9, &QToolButton::clicked, this, &EditorTools::SpeedButton9Clicked);
    connect(SpeedButton10, &QToolButton::clicked, this, &EditorTools::SpeedButton10Clicked);
    connect(SpeedButton8, &QToolButton::clicked, this, &EditorTools::SpeedButton8Clicked);
    connect(SysButton, &QToolButton::clicked, this, &EditorTools::SysButtonClicked);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton2Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    connect(SokrStart, &QToolButton::clicked, this, [this] { Guarded([this] { SokrStartClick(); }); });
    connect(BtnGroupDubl, &QToolButton::clicked, this, [this] { Guarded([this] { BtnGroupDublClick(); }); });
}

std::vector<QWidget*> EditorTools::TabChain() const {
    return {SpeedButton7, SpeedButton6, SpeedButton9, SpeedButton10, SpeedButton1, SpeedButton5,
            SpeedButton8, SysButton,    ComboBox1,    SpeedButton2,  BtnGroupDubl, SokrStart};
}

void EditorTools::PopUp(const QPoint& at) {
    PopupMenu1->popup(at);
}

// --- State at every show ---

void EditorTools::Load() {
    SysButton->setChecked(false);
    ReadRules();
    ReadCategories();
}

void EditorTools::ReadRules() {
    SokrRules = editor::ReadAbbrevRules(context_.Tx());
    SokrCount = static_cast<int>(SokrRules.size());
}

void EditorTools::ForgetRules() {
    SokrRules.clear();
    SokrCount = 0;
}

void EditorTools::ReadCategories() {
    ComboBox1->clear();
    for (const std::string& name : editor::ReadCategoryNames(context_.Tx()))
        ComboBox1->addItem(ui::FromCp1251(name));
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
}

void EditorTools::ShowTableTools(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{ToolButton10, BtnGroupDubl, ToolButton13, SokrStart})
        w->setVisible(shown);
}

void EditorTools::EnableGathering() {
    BtnGroupDubl->setEnabled(true);
}

bool EditorTools::WrapChecked() const {
    return SpeedButton8->isChecked();
}

bool EditorTools::MarksChecked() const {
    return SysButton->isChecked();
}

void EditorTools::SetPrintFileForTests(const QString& fileName) {
    PrintFile() = fileName;
}

// --- Saving and printing ---

void EditorTools::SpeedButton7Click() {
    const text::OutputFormat& setting =
        text::FormatRow(text::FormatOfSetting(context_.fileFormat ? context_.fileFormat() : 0));
    // The format of the setting, as always; then the formats no setting chooses (the print proof, the table as
    // XMLTV).
    QString fileTypes = QString::fromUtf8(setting.filter);
    for (const text::OutputFormat& other : text::kOutputFormats)
        if (other.setting == text::kNoSetting) fileTypes += QStringLiteral(";;") + QString::fromUtf8(other.filter);
    QString fileType;
    const std::optional<QString> chosen =
        ui::FileDialogs::ChooseSaveFile(QString(), saveDialogName_, fileTypes, window_, &fileType);
    if (!chosen) return;
    grid_->CloseMemo1(); // an edit in progress goes into the table first
    const text::OutputFormat* picked = text::FormatOfFilter(fileType.toStdString());
    const text::OutputFormat& format = picked ? *picked : setting;
    const std::string fileName = text::NameWithExtension(chosen->toStdString(), format.extension);
    switch (format.source) {
    case text::FormatSource::Schedule:
        WriteXmltvFile(*chosen); // names its file by its own rule
        return;
    case text::FormatSource::Proof: {
        // The proof follows the form of the save: the cursor's column chooses the full or the short titles.
        const std::vector<text::ProofLine> proof =
            !grid_->isHidden() ? text::ProofOfTable(grid_->Model().Table(), text::FormOfColumn(grid_->CurrentColumn()),
                                                    context_.dayName)
                               : text::ProofOfLines(text_->Lines(), context_.dayName);
        platform::WriteOutputFile(fileName, print::PdfProof(proof, ui::ToCp1251(saveDialogName_)));
        return;
    }
    case text::FormatSource::Lines:
        break;
    }
    std::vector<std::string> lines;
    if (!grid_->isHidden())
        lines = text::SaveLines(grid_->Model().Table(), text::FormOfColumn(grid_->CurrentColumn()));
    else
        lines = text_->Lines();
    platform::WriteOutputFile(fileName, format.write(lines));
}

void EditorTools::XmltvFileClick() {
    const std::optional<QString> chosen = ui::FileDialogs::ChooseSaveFile(
        QString(), saveDialogName_ + QStringLiteral(".xml"),
        QString::fromUtf8(text::FormatRow(text::DocumentFormat::Xmltv).filter), window_);
    if (!chosen) return;
    grid_->CloseMemo1(); // an edit in progress goes into the table first
    WriteXmltvFile(*chosen);
}

void EditorTools::WriteXmltvFile(const QString& fileName) {
    // The zone the table shows each channel's times in: its SHIFTTIME when ShiftTime adapted them, else Moscow.
    std::map<std::string, int> shifts;
    if (context_.shiftTime && context_.shiftTime()) {
        if (gluing_) {
            shifts = editor::ReadChannelShifts(context_.Tx(), context_.listDateText ? context_.listDateText() : "");
        } else if (context_.currentProgramme) {
            const editor::CurrentProgramme current = context_.currentProgramme();
            shifts[current.chenelId] = current.shiftTime;
        }
    }
    const auto channels = text::XmltvFromTable(grid_->Model().Table(), [&](const std::string& channel) {
        const auto it = shifts.find(channel);
        return it == shifts.end() ? 0 : it->second;
    });
    if (channels.empty()) {
        ui::Messages::ShowQ(QStringLiteral("В таблице нет передач со временем: файл XMLTV не записан."),
                            QApplication::applicationName(), ui::Buttons::Ok, ui::Icon::Information, window_);
        return;
    }
    QString name = fileName;
    if (!name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) name += QStringLiteral(".xml");
    platform::WriteOutputFile(name.toStdString(), list::XmltvDocument(channels));
}

void EditorTools::SpeedButton6Click() {
    editor::RussianLayoutScope russian;
    if (!grid_->isHidden()) {
        grid_->CloseMemo1(); // an edit in progress goes into the table first
        text_->SetLines(text::PrintLines(grid_->Model().Table(), text::FormOfColumn(grid_->CurrentColumn())));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Печать телепрограммы."));
    if (!PrintFile().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PrintFile());
    }
    // The toolkit's print says nothing when it cannot start (no printer installed, a file it cannot create):
    // those are told here before printing. Without a print system the toolkit falls back to a PDF without a file.
    const bool noPrinter = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName().isEmpty()
                                                                            : printer.outputFileName().isEmpty();
    if (!printer.isValid() || noPrinter) throw std::runtime_error(std::string("Нет принтера для печати."_w1251));
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        QFile probe(printer.outputFileName());
        if (!probe.open(QIODevice::WriteOnly))
            throw std::runtime_error(std::string("Не удалось записать файл "_w1251) +
                                     ui::ToCp1251(printer.outputFileName()));
    }
    // The pages are shown first; the preview's own print button prints them (to the printer the user picks).
    QPrintPreviewDialog preview(&printer, window_);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    // Large enough for a whole page and every button of the preview's toolbar, within the screen.
    const QRect screen = window_->screen() ? window_->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    preview.resize(std::min(900, screen.width()), std::min(800, screen.height()));
    // A printed line longer than the page goes on in the next line, whether or not the view wraps its lines.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* to) {
        const std::unique_ptr<QTextDocument> pages(text_->document()->clone());
        QTextOption option = pages->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        pages->setDefaultTextOption(option);
        pages->print(to);
    });
    preview.exec();
}

// --- Text tools ---

void EditorTools::SpeedButton2Click() {
    if (ComboBox1->count() == 0) {
        ui::Messages::ShowQ(QStringLiteral("Сначала создайте хотябы одну категорию в редакторе автозамены слов!"),
                            QApplication::applicationName(), ui::Buttons::Ok, ui::Icon::Information, window_);
        return;
    }
    const std::vector<text::ReplacePair> pairs =
        editor::ReadCategoryPairs(context_.Tx(), ui::ToCp1251(ComboBox1->currentText()));
    if (grid_->isHidden()) {
        // Whole lines while the run walks them: wrapping is off for the run and restored after it.
        const QPlainTextEdit::LineWrapMode wrap = text_->lineWrapMode();
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
        text_->UndoText = text_->Text();
        text_->SetText(text::AutoReplaceText(text_->UndoText, pairs));
        text_->setLineWrapMode(wrap);
        text_->setFocus();
        return;
    }
    grid_->CloseMemo1(); // an edit in progress goes into the table first
    ui::EditorTableModel& model = grid_->Model();
    grid_->SGUndo = model.Table();
    text::EditorTable table = model.Table();
    text::AutoReplaceTable(table, grid_->CurrentColumn(), pairs);
    grid_->RebuildTable(std::move(table));
}

void EditorTools::N15Click() {
    if (context_.editCategories) context_.editCategories();
    ReadCategories();
}

namespace {

// The question of "Заменить" for one row or line, which the caller shows meanwhile.
text::RowDecision AskToReplace(QWidget* window) {
    switch (ui::Messages::ShowQ(QStringLiteral("Подтвердите замену."), QStringLiteral("Заменить ?"),
                                ui::Buttons::YesNoCancel, ui::Icon::Question, window)) {
    case ui::Answer::Yes:
        return text::RowDecision::Replace;
    case ui::Answer::Cancel:
        return text::RowDecision::Cancel;
    default:
        return text::RowDecision::Skip;
    }
}

// Puts the cells of `column` that differ in `table` into the model: only cells change, the rows keep their heights.
void ShowChangedCells(ui::EditorTableModel& model, const text::EditorTable& table, int column) {
    for (int r = 1; r < table.RowCount(); ++r)
        if (table.Cell(r, column) != model.Table().Cell(r, column)) model.SetCell(r, column, table.Cell(r, column));
}

} // namespace

void EditorTools::SpeedButton1Click() {
    if (!context_.replaceForm) return;
    if (grid_->isHidden()) {
        ReplaceInText();
        return;
    }
    grid_->CloseMemo1();
    const int column = grid_->CurrentColumn();
    ui::EditorTableModel& model = grid_->Model();
    context_.replaceForm->SetScope(QStringLiteral("столбец «%1»").arg(ui::FromCp1251(model.Table().Cell(0, column))));
    if (context_.replaceForm->Choose() == -1) return;
    const QModelIndex remembered = grid_->currentIndex();
    text::EditorTable table = model.Table();
    const text::ReplaceMode mode =
        context_.replaceForm->ReplaceMode == 1 ? text::ReplaceMode::All : text::ReplaceMode::Confirm;
    text::FindAndReplace(table, column, context_.replaceForm->FindText(), context_.replaceForm->ReplacementText(), mode,
                         [&](int row, std::string_view, std::string_view) {
                             // The rows answered so far show their new text; the row being decided is shown and
                             // selected while the question is open.
                             ShowChangedCells(model, table, column);
                             grid_->setCurrentIndex(model.IndexOf(row, column));
                             grid_->scrollTo(model.IndexOf(row, column));
                             return AskToReplace(window_);
                         });
    ShowChangedCells(model, table, column);
    if (remembered.isValid()) grid_->setCurrentIndex(model.index(remembered.row(), remembered.column()));
}

void EditorTools::ReplaceInText() {
    context_.replaceForm->SetScope(QStringLiteral("текст"));
    if (context_.replaceForm->Choose() == -1) return;
    std::vector<std::string> lines = text_->Lines();
    const std::string before = text_->Text();
    const text::ReplaceMode mode =
        context_.replaceForm->ReplaceMode == 1 ? text::ReplaceMode::All : text::ReplaceMode::Confirm;
    const auto result =
        text::FindAndReplaceLines(lines, context_.replaceForm->FindText(), context_.replaceForm->ReplacementText(),
                                  mode, [&](int line, std::string_view, std::string_view) {
                                      // The lines answered so far show their new text; the line being decided is
                                      // selected while the question is open.
                                      text_->ReplaceChangedLines(lines);
                                      text_->SelectLine(line);
                                      return AskToReplace(window_);
                                  });
    if (result.replacedRows > 0) text_->UndoText = before;
    text_->ReplaceChangedLines(lines);
}

void EditorTools::SokrStartClick() {
    grid_->CloseMemo1();
    text::EditorTable table = grid_->Model().Table();
    text::BuildAbbreviatedVariant(table, SokrRules, editor::ReadSokrPairs(context_.Tx()));
    grid_->RebuildTable(std::move(table));
}

void EditorTools::N14Click() {
    if (context_.editAbbrevRules) context_.editAbbrevRules();
    ReadRules();
}

void EditorTools::BtnGroupDublClick() {
    if (grid_->isHidden()) return;
    grid_->CloseMemo1();
    text::EditorTable table = grid_->Model().Table();
    text::GroupDuplicates(table);
    grid_->RebuildTable(std::move(table));
    BtnGroupDubl->setEnabled(false);
}

} // namespace orlamo
