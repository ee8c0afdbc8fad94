// TChenelTab: the layout of its parts, the load at every show and the release at every close, the switching
// between the two views, and the commands that span them (case changes, copy, rows, undo, clearing, day gluing).
#include "editor/editor_window.h"
#include "store/programme_types.h"

#include "editor/core/day_gluing.h"
#include "editor/core/glue_changes.h"
#include "editor/core/programme_load.h"
#include "editor/editor_gluing_panel.h"
#include "editor/editor_grid.h"
#include "editor/editor_text_view.h"
#include "editor/editor_tools.h"
#include "editor/russian_layout.h"
#include "list/core/pages.h"
#include "platform/civil_date.h"
#include "platform/keyboard_layout.h"
#include "text/abbreviation.h"
#include "text/xml_packet.h"
#include "ui/editor_table_model.h"
#include "ui/messages.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orlamo {

using ui::Named;

// Runs one editor window in two modes, a single programme or a day gluing, with gluing_ as the
// switch most steps consult. Opening goes through Prepare and then a show; showEvent leads to
// FormShow, which empties and reloads everything, and hideEvent leads to FormClose, which releases
// it. Signals of the gluing panel and of the tools arrive in ConnectCommands and end in the
// handlers here. The table and the text are separate contents: text is built from the table on
// request, and switching back to the table carries nothing over from the text.
TChenelTab::TChenelTab(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChenelTab"));
    setWindowTitle(QStringLiteral("Телепрограммы"));
    resize(928, 563);
    BuildControls();
    ForgetUndoCopies();
}

TChenelTab::~TChenelTab() = default;

void TChenelTab::Guarded(const std::function<void()>& handler) {
    ui::Messages::RunGuarded(handler, this);
}

// The tools were given a reference to context_ when they were built, so assigning to the member is
// enough for them to see the new callbacks. The table model has to be handed its day names
// separately.
void TChenelTab::SetContext(EditorContext context) {
    context_ = std::move(context);
    StringGrid1->Model().SetDayNames(context_.dayName);
}

void TChenelTab::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Panel1 = Named(new EditorGluingPanel(this), "Panel1");
    GroupBox1 = Named(new QGroupBox(QStringLiteral(" Текст программы "), this), "GroupBox1");
    // The tools come before the two views because their toolbar is laid out above them. They hold
    // no views until SetViews below, so no tool may run before that call.
    tools_ = new EditorTools(this, GroupBox1, context_);
    layout->setMenuBar(tools_->MainMenu());
    layout->addWidget(Panel1);

    auto* inner = new QVBoxLayout(GroupBox1);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->addWidget(tools_->ToolBar());
    RichMemo = Named(new EditorTextView(GroupBox1), "RichMemo");
    inner->addWidget(RichMemo, 1);
    StringGrid1 = Named(new EditorGrid(ui::WindowFont(13), GroupBox1), "StringGrid1");
    inner->addWidget(StringGrid1, 1);
    layout->addWidget(GroupBox1, 1);
    tools_->SetViews(*StringGrid1, *RichMemo);
    // Top to bottom: the gluing choices, the toolbar, then the text or the table (one of them is shown).
    std::vector<QWidget*> order = Panel1->TabChain();
    for (QWidget* w : tools_->TabChain())
        order.push_back(w);
    order.insert(order.end(), {RichMemo, StringGrid1});
    ui::SetTabOrder(order);
    ConnectCommands();
}

// An exception must not pass through Qt's event delivery, so the handlers wrapped in Guarded have
// their errors shown instead. A handler that starts to read the store or can otherwise throw needs
// the same wrapping.
void TChenelTab::ConnectCommands() {
    connect(Panel1, &EditorGluingPanel::SpeedButton3Clicked, this,
            [this] { Guarded([this] { SpeedButton3Click(); }); });
    connect(Panel1, &EditorGluingPanel::PageChosen, this,
            [this](const std::string& name) { Guarded([this, name] { PageChosen(name); }); });
    connect(Panel1, &EditorGluingPanel::PageSaveClicked, this, [this] { Guarded([this] { PageSaveClick(); }); });
    connect(StringGrid1, &EditorGrid::MenuRequested, tools_, &EditorTools::PopUp);
    // The text view reports the point in its own coordinates, while a pop-up menu is placed in
    // screen coordinates.
    connect(RichMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { tools_->PopUp(RichMemo->mapToGlobal(at)); });

    connect(tools_, &EditorTools::N7Triggered, this, [this] { N7Click(); });
    connect(tools_, &EditorTools::N12Triggered, this, [this] { N12Click(); });
    connect(tools_, &EditorTools::N13Triggered, this, [this] { Guarded([this] { N13Click(); }); });
    connect(tools_, &EditorTools::XML1Triggered, this, [this] { XML1Click(); });
    connect(tools_, &EditorTools::N8Triggered, this, [this] { Guarded([this] { N8Click(); }); });
    connect(tools_, &EditorTools::N4Triggered, this, [this] { N4Click(); });
    connect(tools_, &EditorTools::N10Triggered, this, [this] { N10Click(); });
    connect(tools_, &EditorTools::N11Triggered, this, [this] { N11Click(); });
    connect(tools_, &EditorTools::CaseChangeTriggered, this, [this](int change) { ChangeCaseClick(change); });
    connect(tools_, &EditorTools::SpeedButton9Clicked, this, [this] { SpeedButton9Click(); });
    connect(tools_, &EditorTools::SpeedButton10Clicked, this, [this] { SpeedButton10Click(); });
    connect(tools_, &EditorTools::SpeedButton8Clicked, this, [this] { SpeedButton8Click(); });
    connect(tools_, &EditorTools::SysButtonClicked, this, [this] { SysButtonClick(); });
}

// --- Opening ---

void TChenelTab::Prepare(bool gluing, const std::string& title) {
    // The mode must be set before the window is shown, because FormShow decides by gluing_ what to
    // load and which view to show.
    gluing_ = gluing;
    Panel1->setVisible(gluing);
    setWindowTitle(ui::FromCp1251(title));
    tools_->SetSaveDialogName(ui::FromCp1251(title));
    tools_->SetGluing(gluing);
    if (context_.centreOn) {
        layout()->activate(); // the size the window opens at, before it is centred on that size
        // The top left corner is the wanted centre less half the window. With the centre at (500,
        // 400) and a window of 928 by 563, rect().center() is (463, 281) and the window moves to
        // (37, 119).
        move(context_.centreOn->geometry().center() - rect().center());
    }
}

void TChenelTab::OpenProgramme(const std::string& title) {
    Prepare(false, title);
    // exec() shows the window, so FormShow has loaded the programme before the user can act, and
    // FormClose has run by the time this method returns.
    setModal(true);
    exec();
}

void TChenelTab::OpenGluing(const std::string& title) {
    if (isVisible()) { // already open: the content stays as the user left it
        raise();
        activateWindow();
        return;
    }
    Prepare(true, title);
    // The same window may have been opened modally by OpenProgramme before, and that setting stays
    // until it is reset here.
    setModal(false);
    show();
    raise();
    activateWindow();
}

QString TChenelTab::SaveDialogName() const {
    return tools_->SaveDialogName();
}

void TChenelTab::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // restored from minimised, not shown anew
    Guarded([this] { FormShow(); });
}

// The release hangs on hiding rather than on a close event, so it runs whichever way the dialog is
// dismissed.
void TChenelTab::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous()) return; // minimised, not closed
    Guarded([this] { FormClose(); });
}

void TChenelTab::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handler would reject the dialog on this key, so the event must not reach it.
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TChenelTab::FormShow() {
    // Everything left from the last show is dropped before anything is read. If the load below
    // fails, the window is left empty instead of showing the former programme.
    Panel1->ForgetGlueKeys();
    StringGrid1->ClearMemo1();
    ForgetUndoCopies();
    StringGrid1->ShowTable(text::EditorTable::Empty());
    RichMemo->clear();

    // The active layout is stored before the Russian one is switched on; in the other order
    // FormClose would bring back Russian. Without a place to store it in the context, nothing is
    // restored at closing.
    if (context_.keyboardLayout) *context_.keyboardLayout = platform::ActiveKeyboardLayout();
    platform::ActivateKeyboardLayout(platform::kLayoutRussian);
    tools_->Load();

    // In gluing mode the toolbar and both views stay disabled until SpeedButton3Click has a table
    // to work on.
    GroupBox1->setEnabled(!gluing_);
    bool tableView = gluing_;
    if (gluing_) {
        FillGluingChoices();
    } else if (context_.currentProgramme) {
        const editor::CurrentProgramme current = context_.currentProgramme();
        // The stored type picks the view even when there is nothing to load, so a programme
        // without a date key opens as an empty table or an empty text.
        tableView = current.types == store::kTypeTable;
        if (current.dateKey > 0) {
            editor::LoadedProgramme loaded =
                editor::LoadProgramme(context_.Tx(), current, context_.shiftTime && context_.shiftTime());
            // Only the table is moved out of the loaded programme; its text is still needed on the
            // next line.
            StringGrid1->ShowTable(std::move(loaded.table));
            RichMemo->SetText(loaded.text);
        }
    }
    StringGrid1->CloseMemo1();
    if (tableView)
        ShowTableView();
    else
        ShowTextView();
    tools_->EnableGathering();
    // The row is brought into view last, once the table is filled and shown. A start row of 0 or
    // less leaves the table as it opened.
    if (!gluing_ && tableView && context_.startRow > 0) StringGrid1->ShowRow(context_.startRow);
}

// The table and the text are not emptied here; the next FormShow does that. The list row is
// refreshed last, after the edit in progress has been taken in.
void TChenelTab::FormClose() {
    StringGrid1->CloseMemo1(); // an edit in progress goes into the table first
    if (context_.keyboardLayout) platform::ActivateKeyboardLayout(*context_.keyboardLayout);
    Panel1->ForgetGlueKeys();
    tools_->ForgetRules();
    if (context_.refreshListRow) context_.refreshListRow();
}

void TChenelTab::ForgetUndoCopies() {
    RichMemo->UndoText.clear();
    StringGrid1->ForgetUndoCopy();
}

// --- Views ---

ui::EditorTableModel& TChenelTab::Table() {
    return StringGrid1->Model();
}

std::string TChenelTab::RichMemoText() const {
    return RichMemo->Text();
}

bool TChenelTab::TableViewShown() const {
    // isHidden() tells only whether the grid itself was hidden, so the answer is right even while
    // the whole window is not shown. isVisible() would be false then for both views.
    return !StringGrid1->isHidden();
}

void TChenelTab::ShowTableView() {
    tools_->ShowTableTools(true);
    StringGrid1->show();
    RichMemo->hide();
}

void TChenelTab::ShowTextView() {
    tools_->ShowTableTools(false);
    StringGrid1->hide();
    // Closing the cell editor here covers a direct switch. ShowTableAsText has to close it earlier
    // as well, since it reads the table before it gets here.
    StringGrid1->CloseMemo1();
    RichMemo->show();
}

// The lines replace whatever the text view held, including anything typed there. The builder gets
// the live table by reference and must return finished lines, not keep the reference.
void TChenelTab::ShowTableAsText(const std::function<std::vector<std::string>(const text::EditorTable&)>& linesOf) {
    StringGrid1->CloseMemo1(); // an edit in progress goes into the table before the text is built from it
    RichMemo->SetLines(linesOf(StringGrid1->Model().Table()));
    ShowTextView();
    RichMemo->setFocus();
}

void TChenelTab::N7Click() {
    // The second argument is true for a single programme and false for a gluing.
    ShowTableAsText([this](const text::EditorTable& table) { return text::TextViewLines(table, !gluing_); });
}

void TChenelTab::N12Click() {
    ShowTableView();
    StringGrid1->setFocus();
}

void TChenelTab::N13Click() {
    ShowTableAsText(text::AbbreviatedVariantLines);
}

void TChenelTab::XML1Click() {
    ShowTableAsText(text::XmlPacketLines);
}

void TChenelTab::SpeedButton8Click() {
    RichMemo->SetWordWrap(tools_->WrapChecked());
}

void TChenelTab::SysButtonClick() {
    RichMemo->SetBlankMarks(tools_->MarksChecked());
}

// --- Editing in either view ---

void TChenelTab::N4Click() {
    if (RichMemo->isVisible()) RichMemo->selectAll();
}

void TChenelTab::ChangeCaseClick(int change) {
    // The copy is taken before the change and replaces the former one, so only the state before
    // the latest case change is kept.
    RichMemo->UndoText = RichMemo->Text();
    if (RichMemo->isVisible())
        RichMemo->ChangeCaseOfSelection(static_cast<text::CaseChange>(change));
    else
        StringGrid1->ChangeCaseInMemo1(static_cast<text::CaseChange>(change));
}

void TChenelTab::N8Click() {
    // The scope object puts the former layout back on both ways out, the early return included,
    // and also when copying throws.
    editor::RussianLayoutScope russian;
    if (RichMemo->isVisible()) {
        RichMemo->CopySelection();
        return;
    }
    QApplication::clipboard()->setText(ui::FromCp1251(StringGrid1->CopyText()));
}

void TChenelTab::N10Click() {
    if (RichMemo->isVisible()) return;
    StringGrid1->InsertRow();
}

void TChenelTab::N11Click() {
    if (StringGrid1->isHidden()) return;
    StringGrid1->DeleteRow();
}

// Undo acts on the view that is shown. The table reports by its return value whether it had a copy
// to restore, and the message appears only when it had none.
void TChenelTab::SpeedButton9Click() {
    if (StringGrid1->isHidden()) {
        RichMemo->Undo();
        return;
    }
    if (!StringGrid1->RestoreUndoCopy())
        ui::Messages::ShowQ(QStringLiteral("Буфер пустой!"), ui::kApplicationTitle, ui::Buttons::Ok, ui::Icon::None,
                            this);
}

void TChenelTab::SpeedButton10Click() {
    // Both views are emptied, whichever is shown, so the hidden one cannot bring old content back
    // at the next switch.
    RichMemo->clear();
    StringGrid1->ClearAll();
}

// --- Day gluing ---

void TChenelTab::FillGluingChoices() {
    RichMemo->clear();
    // One date serves both queries and the panel, so the channels and the days offered belong
    // together.
    const std::string date = context_.listDateText ? context_.listDateText() : std::string();
    const std::vector<editor::GlueChannel> channels = editor::ReadGlueChannels(context_.Tx(), date);
    const std::vector<std::string> days = editor::ReadGlueDays(context_.Tx(), date);
    Panel1->Fill(date, channels, days);
    FillPageChoice();
}

// Called at each gluing show and again after a page is saved, so that the choice offers the new
// page at once.
void TChenelTab::FillPageChoice() {
    std::vector<std::string> names;
    for (const list::Page& page : list::ReadPages(context_.Tx()))
        names.push_back(page.name);
    Panel1->SetPages(names);
}

void TChenelTab::PageChosen(const std::string& name) {
    const auto page = list::ReadPage(context_.Tx(), name);
    const auto date = platform::ParseDate(context_.listDateText ? context_.listDateText() : std::string());
    // A page no longer stored, or a list date that cannot be parsed, leaves the ticks in the panel
    // as they are.
    if (!page || !date) return;
    const list::PageProgrammes programmes = list::ProgrammesOfPage(context_.Tx(), *date, *page);
    Panel1->ApplyPage(programmes.keys);
    // Channels of the page without a programme on that date are no error: the others are ticked,
    // and the status line names the missing ones.
    if (const std::string line = list::MissingChannelsLine(*page, programmes.missing);
        !line.empty() && context_.statusLine)
        context_.statusLine(line);
}

void TChenelTab::PageSaveClick() {
    const list::Page page{Panel1->PageName(), Panel1->CheckedChannels()};
    try {
        list::SavePage(context_.Tx(), page);
    } catch (const std::invalid_argument& e) {
        ui::Messages::ShowQ(ui::FromCp1251(e.what()), ui::kApplicationTitle, ui::Buttons::Ok, ui::Icon::Warning, this);
        return;
    }
    FillPageChoice();
}

void TChenelTab::CheckBox3Click() {
    Panel1->CheckBox3Click();
}

void TChenelTab::SpeedButton3Click() {
    RichMemo->clear();
    StringGrid1->ClearMemo1(); // the cell it edited goes with the old table
    ForgetUndoCopies();        // a new glued table: the copies of the former one do not belong to it
    StringGrid1->Model().ClearCells();
    tools_->EnableGathering();
    // The group is enabled before N12Click, because a disabled widget does not take the focus.
    GroupBox1->setEnabled(true);
    N12Click();

    editor::GlueRequest request = Panel1->Request();
    request.adapt = context_.shiftTime && context_.shiftTime();
    request.dayName = context_.dayName;
    request.monthName = context_.monthName;
    // The destructor hides the progress on every way out of this method, also when the gluing
    // throws halfway.
    struct ProgressShown {
        EditorGluingPanel& panel;
        ~ProgressShown() { panel.HideProgress(); }
    } progress{*Panel1};
    // What changed since the last export or gluing, read before this gluing marks its programmes.
    const std::vector<list::ChannelDayChanges> changes = editor::ChangesBeforeGluing(context_.Tx(), request);
    // The window is painted at each day. No event loop runs meanwhile: the gluing holds a cursor of the shared
    // transaction open, and a click or a timer tick (the five-minute synchronisation) could commit it.
    text::EditorTable glued = editor::GlueDays(context_.Tx(), request, [this](int done, int total) {
        Panel1->ShowProgress(done, total);
        repaint();
    });
    // Nothing glued (no channel checked, or none with items that day): the rows stay, emptied above.
    if (glued.RowCount() > text::EditorTable::Empty().RowCount()) {
        // The marks are worked out while the glued table is still here: ShowTable takes it by
        // move. Their keys are row numbers of this very table, so they are set only after it is in
        // the grid.
        std::map<int, QString> marks;
        if (!changes.empty())
            for (auto& [row, hint] : editor::ChangedGlueRows(
                     glued, changes, editor::ReadChannelShifts(context_.Tx(), request.dateText), request.adapt))
                marks[row] = ui::FromCp1251(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        StringGrid1->ShowTable(std::move(glued));
        StringGrid1->Model().SetRowMarks(std::move(marks));
    }
    // The save dialog proposes the date of what was glued: the chosen day, or the list's date for the whole week.
    tools_->SetSaveDialogName(ui::FromCp1251(editor::GluingTitle(request.day ? *request.day : request.dateText)));
    // The gluing marked the programmes it glued: their list rows show it now, not at the next rebuild.
    if (context_.refreshListProgrammes) context_.refreshListProgrammes(request.keys);
}

// --- The text tools, saving and printing ---

void TChenelTab::SetPrintFileForTests(const QString& fileName) {
    // Static here and in the tools, so it can be called before any window exists.
    EditorTools::SetPrintFileForTests(fileName);
}

// This and the forwarders below are entry points for callers of the window. ConnectCommands ties
// no signal to them, and they add no Guarded of their own.
void TChenelTab::SpeedButton7Click() {
    tools_->SpeedButton7Click();
}

void TChenelTab::SpeedButton6Click() {
    tools_->SpeedButton6Click();
}

void TChenelTab::SpeedButton2Click() {
    tools_->SpeedButton2Click();
}

void TChenelTab::N15Click() {
    tools_->N15Click();
}

void TChenelTab::SpeedButton1Click() {
    tools_->SpeedButton1Click();
}

void TChenelTab::SokrStartClick() {
    tools_->SokrStartClick();
}

void TChenelTab::N14Click() {
    tools_->N14Click();
}

void TChenelTab::BtnGroupDublClick() {
    tools_->BtnGroupDublClick();
}

} // namespace orlamo
