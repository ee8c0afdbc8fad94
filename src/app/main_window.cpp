// TForm1: construction, showing and closing, the settings, the format menu, the two timers and the status log.
#include "app/main_window.h"

#include "app/account_dialog.h"
#include "app/termination.h"
#include "app/user_settings.h"
#include "editor/core/day_gluing.h"
#include "editor/core/programme_load.h"
#include "editor/editor_window.h"
#include "list/changes_window.h"
#include "list/core/changes.h"
#include "list/core/export_marked.h"
#include "list/core/list_query.h"
#include "list/core/xmltv_exchange.h"
#include "list/program_list.h"
#include "list/search_window.h"
#include "net/account_settings.h"
#include "net/connect_http.h"
#include "net/synchronisation.h"
#include "platform/civil_date.h"
#include "platform/clock.h"
#include "platform/code_signature.h"
#include "platform/exe_path.h"
#include "platform/output_file.h"
#include "platform/program_version.h"
#include "platform/settings_store.h"
#include "rules/auto_replace_window.h"
#include "rules/sokr_table_window.h"
#include "store/database.h"
#include "store/schema.h"
#include "text/documents.h"
#include "text/xmltv.h"
#include "ui/messages.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"
#include "ui/window_ui.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace orlamo::app {

namespace {

// The page cache of a desk's own store: 10,000 pages (8 KB each at the engine's default page size) hold what the list
// reads for 5,000 programmes of a date, a programme's row and the first page of its items. Pages are taken as they
// are read: at most 64 MB more than the engine's default of 2,048.
constexpr int kDeskStoreCachePages = 10000;

QString XmltvFilter() {
    return QString::fromUtf8(text::FormatRow(text::DocumentFormat::Xmltv).filter);
}

// What a synchronisation needs of the window: messages and status lines through ui::WindowUi, the caption, the
// list position and the list refresh, and the end of the program after a new version was started.
class FormSyncHost : public net::SyncHost {
public:
    FormSyncHost(TForm1& form, net::Ui& ui) : form_(form), ui_(ui) {}
    void Tell(std::string_view text, std::string_view caption) override { ui_.Tell(text, caption); }
    bool AskYesNo(std::string_view text, std::string_view caption) override { return ui_.AskYesNo(text, caption); }
    void StatusLine(std::string_view line) override { ui_.StatusLine(line); }
    void PumpMessages() override { ui_.PumpMessages(); }
    void EndProgram() override { form_.close(); }
    void SetSyncCaption() override { form_.SetSyncCaption(); }
    void RememberListRow() override { form_.SavedRecNo = form_.RecNo(); }
    void RefreshList() override {
        form_.RadioGroup1Click();
        form_.GoToSavedRecNo();
    }
    void Progress(int done, int total) override { form_.ShowProgress(done, total); }
    bool StopRequested() override { return form_.SyncStopRequested(); }

private:
    TForm1& form_;
    net::Ui& ui_;
};

// What the export needs of the window: the save dialog, the overwrite question and the refresh of a written row.
class FormExportHost : public list::ExportHost {
public:
    FormExportHost(TForm1& form, net::Ui& ui) : form_(form), ui_(ui) {}
    std::optional<std::filesystem::path> ChooseSaveFile(const std::filesystem::path& folder,
                                                        const std::filesystem::path& proposedName,
                                                        list::SaveDialogReason) override {
        const auto chosen = ui::FileDialogs::ChooseSaveFile(
            QString(), QString::fromStdString((folder / proposedName).string()), QString(), &form_);
        if (!chosen) return std::nullopt;
        return std::filesystem::path(chosen->toStdString());
    }
    bool AskYesNo(std::string_view text, std::string_view caption) override { return ui_.AskYesNo(text, caption); }
    void Written(std::int64_t, const std::filesystem::path& file, bool numbered) override {
        if (!numbered) return;
        form_.AddStatusLine(ui::ToCp1251(QStringLiteral("Программа записана в файл «%1»: под её именем выгружена "
                                                        "более новая программа.")
                                             .arg(QString::fromStdString(file.string()))));
    }
    void Exported(std::int64_t dateKey, const std::filesystem::path&) override {
        form_.RefreshProgrammeRows({dateKey});
    }
    void Progress(int done, int total) override { form_.ShowProgress(done, total); }

private:
    TForm1& form_;
    net::Ui& ui_;
};

} // namespace

template <class F> void TForm1::Guarded(F&& handler) {
    // Every handler sees the list as the user left it: a "Пояс" value still being typed is stored first.
    list::CommitOpenEditor(DBGrid1);
    ui::Messages::RunGuarded(handler, this);
}

TForm1::TForm1(platform::ProgramFolders folders, QWidget* parent)
    : QMainWindow(parent), folders_(std::move(folders)), installation_(platform::ReadInstallationSettings(folders_)) {
    platform::ProtectPlainDatabasePassword(folders_); // a password typed into the user's own Orlamo.ini
    setObjectName(QStringLiteral("Form1"));
    setFont(ui::WindowFont());
    BuildControls();
    BuildMenu();
    resize(1017, 502);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    DayName = platform::DefaultDayNames();
    MonthName = platform::DefaultMonthNames();
    VariantFilter.clear();

    ui_ = std::make_unique<ui::WindowUi>(this, [this](std::string_view line) { AddStatusLine(line); });
    Http = std::make_unique<net::TConnectHTTP>(*ui_);
    Http->Prog = platform::kProgVersion;
    Http->ExchangeTimeoutMs = installation_.exchangeTimeoutSeconds * 1000;

    // One draw of a generator seeded with the time: odd picks the main server, even the backup.
    std::mt19937 random(static_cast<std::uint32_t>(platform::NowSeconds()));
    Http->Host = (random() % 2 == 1) ? installation_.primaryHost : installation_.backupHost;

    setWindowTitle(Caption());

    // From here until our handlers replace the engine's, a termination request waits.
    std::optional<TerminationSignalsHeld> signalsHeld(std::in_place);
    // A desk fills its list again and again from the same programmes of a date; with a newsroom's thousands of
    // programmes the engine's own cache of 2,048 pages cannot keep the pages of one fill for the next.
    store::SetLocalStoreCachePages(kDeskStoreCachePages);
    store::SetExchangeDeadline(std::chrono::seconds(installation_.exchangeTimeoutSeconds));
    db_ = std::make_unique<store::Database>(store::OpenOrCreateStore(
        installation_.databaseLocation, store::StoreLogin{installation_.databaseUser, installation_.databasePassword}));
    tx_ = std::make_unique<store::Transaction>(*db_);
    IBDataSet1->SetTransaction(tx_.get());
    syncHost_ = std::make_unique<FormSyncHost>(*this, *ui_);
    sync_ = std::make_unique<net::Synchronisation>(*db_, *tx_, *Http, *syncHost_,
                                                   net::SyncOptions{installation_.primaryHost, installation_.backupHost,
                                                                    folders_.programDir, true,
                                                                    folders_.installedByPackage});
    // Now that the engine is loaded, a termination request closes the window like the user would.
    QuitOnTerminationSignals([self = QPointer<TForm1>(this)] {
        if (self) self->close();
    });
    signalsHeld.reset();

    Http->ProxyHost.clear();
    Http->ProxyPort.clear();

    // Without the key this is the first start of the installation: the start-up runs the account dialog instead.
    if (platform::Settings::KeyExists()) ReadSettings();
}

TForm1::~TForm1() {
    sync_.reset();
    IBDataSet1->Close();
    tx_.reset();
    db_.reset(); // pending work is committed as the connection closes
    Http.reset();
}

QString TForm1::Caption(const QString& words) const {
    const QString caption =
        QStringLiteral("Телепрограммы v. ") + ui::FromCp1251(Http->Prog) + QStringLiteral(".0 |") + words;
    // A build that trusts a throw-away update key instead of the maker's says so at the end of every caption.
    return platform::IsUnofficialBuild() ? caption + QStringLiteral(" (неофициальная сборка)") : caption;
}

void TForm1::SetSyncCaption() {
    setWindowTitle(
        Caption(QStringLiteral(" Используется сервер: ") + ui::FromCp1251(Http->Host) + QStringLiteral(" порт 80.")));
}

void TForm1::BuildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);

    UpdateData = ui::Named(new QToolButton(central), "UpdateData");
    UpdateData->setText(QStringLiteral("&Обновить"));
    UpdateData->setMinimumSize(100, 40);
    Button4 = ui::Named(new QPushButton(QStringLiteral("&Просмотреть программу"), central), "Button4");
    Button4->setMinimumHeight(40);

    RadioGroup1 = ui::Named(new QGroupBox(QStringLiteral("Показывать"), central), "RadioGroup1");
    RadioGroup1Items = ui::Named(new QButtonGroup(RadioGroup1), "RadioGroup1Items");
    auto* radios = new QGridLayout(RadioGroup1);
    const QString items[] = {QStringLiteral("Все программы"), QStringLiteral("Расписание"), QStringLiteral("Правки"),
                             QStringLiteral("Анонсы")};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(items[i], RadioGroup1);
        RadioGroup1Items->addButton(b, i);
        radios->addWidget(b, 0, i); // four columns
    }
    RadioGroup1Items->button(0)->setChecked(true);

    ComboBox1 = ui::Named(new QComboBox(central), "ComboBox1");
    ComboBox1->setFont(ui::WindowFont(16));
    ComboBox1->setMinimumWidth(140);

    DBGrid1 = ui::Named(new QTableView(central), "DBGrid1");
    DBGrid1->setToolTip(QStringLiteral("Нажав на ПРОГРАММЕ другую клавишу мышки, Вы сможете ее переполучить (если "
                                       "программа загружена не полностью)."));
    DBGrid1->setFont(ui::WindowFont(11));
    QPalette gridPalette = DBGrid1->palette();
    gridPalette.setColor(QPalette::Text, gridPalette.color(QPalette::Highlight)); // the highlighted-menu colour
    DBGrid1->setPalette(gridPalette);
    IBDataSet1 = new list::ProgramListModel(DBGrid1);
    list::SetUpProgramGrid(DBGrid1, IBDataSet1);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = ui::Named(new QMenu(this), "PopupMenu1");
    N6 = ui::Named(PopupMenu1->addAction(QStringLiteral("&Перечитать эту программу")), "N6");
    // The list as the store holds it now (another desk's work on a shared store among it); F5 anywhere in the window.
    RefreshList1 = ui::Named(PopupMenu1->addAction(QStringLiteral("&Обновить список")), "RefreshList1");
    RefreshList1->setShortcut(QKeySequence(Qt::Key_F5));
    RefreshList1->setShortcutContext(Qt::WindowShortcut);
    addAction(RefreshList1);
    Changes1 = ui::Named(PopupMenu1->addAction(QStringLiteral("&Что изменилось")), "Changes1");
    connect(Changes1, &QAction::triggered, this, [this] { Guarded([this] { Changes1Click(); }); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    StatusBox = ui::Named(new QComboBox(central), "StatusBox");
    StatusBox->setFont(ui::WindowFont(0, true));
    StatusBox->setMaxVisibleItems(15);
    StatusBox->installEventFilter(this); // drops down when typed into
    DBGrid1->installEventFilter(this);   // Enter opens the current programme

    auto* top = new QHBoxLayout;
    top->addWidget(UpdateData);
    top->addWidget(Button4);
    top->addWidget(RadioGroup1);
    top->addWidget(ComboBox1);
    top->addStretch();

    SyncProgress = ui::ProgressBar(central, "SyncProgress");
    StopSync = ui::Named(new QPushButton(QStringLiteral("П&рервать"), central), "StopSync");
    StopSync->setToolTip(QStringLiteral("Закончить обновление после программы, которая загружается сейчас"));
    StopSync->hide();
    auto* progress = new QHBoxLayout;
    progress->addWidget(SyncProgress, 1);
    progress->addWidget(StopSync);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(progress);
    layout->addWidget(StatusBox);

    // Tab walks the window as it reads: the two buttons, the list choice and its date, the list, the stop button of
    // a running synchronisation, the status log. The menu bar is Alt's (or F10's).
    std::vector<QWidget*> order{UpdateData, Button4};
    for (QAbstractButton* b : RadioGroup1Items->buttons())
        order.push_back(b);
    order.insert(order.end(), {ComboBox1, DBGrid1, StopSync, StatusBox});
    ui::SetTabOrder(order);

    Timer1 = ui::Named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    FindNewTvTimer1 = ui::Named(new QTimer(this), "FindNewTvTimer1");
    FindNewTvTimer1->setInterval(300'000);

    connect(UpdateData, &QToolButton::clicked, this, [this] { Guarded([this] { UpdateDataClick(); }); });
    connect(RadioGroup1Items, &QButtonGroup::idClicked, this, [this] { Guarded([this] { RadioGroup1Click(); }); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { Guarded([this] { RadioGroup1Click(); }); });
    connect(N6, &QAction::triggered, this, [this] { Guarded([this] { N6Click(); }); });
    connect(RefreshList1, &QAction::triggered, this, [this] { Guarded([this] { RefreshList1Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { Button4Click(); }); });
    connect(StopSync, &QPushButton::clicked, this, [this] {
        stopRequested_ = true;
        StopSync->setEnabled(false); // taken: the run ends after the programme in hand
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Guarded([this] { Button4Click(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(FindNewTvTimer1, &QTimer::timeout, this, [this] { FindNewTvTimer1Timer(); });
}

void TForm1::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    N5 = ui::Named(bar->addAction(QStringLiteral("&Выгрузить отмеченные программы в файлы")), "N5");
    N7 = ui::Named(bar->addAction(QStringLiteral("|")), "N7");
    N7->setEnabled(false);
    N1 = ui::Named(bar->addAction(QStringLiteral("&Склейка по дням")), "N1");
    N8 = ui::Named(bar->addAction(QStringLiteral("|")), "N8");
    N8->setEnabled(false);

    N2 = ui::Named(bar->addMenu(QStringLiteral("&Настройки")), "N2");
    N3 = ui::Named(N2->addMenu(QStringLiteral("&Формат сохранения документов")), "N3");
    FormatGroup = ui::Named(new QActionGroup(this), "FormatGroup");
    FormatGroup->setExclusive(true);
    // An item for each format the setting chooses: "в формате &TXT", named TXT1, holding its setting value.
    for (const text::OutputFormat& format : text::kOutputFormats) {
        if (format.setting == text::kNoSetting) continue;
        const QString name = QString::fromUtf8(format.name).toUpper();
        QAction* item = ui::Named(N3->addAction(QStringLiteral("в формате &") + name),
                                  (name + QStringLiteral("1")).toUtf8().constData());
        item->setCheckable(true);
        item->setData(format.setting);
        FormatGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, setting = format.setting] { FileFormat = setting; });
    }
    TXT1 = FormatItem(text::FormatRow(text::DocumentFormat::Txt).setting);
    RTF1 = FormatItem(text::FormatRow(text::DocumentFormat::Rtf).setting);
    DOS1 = FormatItem(text::FormatRow(text::DocumentFormat::Dos).setting);
    TXT1->setChecked(true);

    FindNewTv = ui::Named(N2->addAction(QStringLiteral("&Проверять новые программы каждые 5 минут")), "FindNewTv");
    FindNewTv->setCheckable(true);
    FindNewTv->setChecked(true);
    ShiftTime = ui::Named(N2->addAction(QStringLiteral("&Автоматически адаптировать часовой пояс (платная услуга)")),
                          "ShiftTime");
    ShiftTime->setCheckable(true);
    ShiftTime->setChecked(true);
    N4 = ui::Named(N2->addAction(QStringLiteral("&Регистрация")), "N4");
    N9 = ui::Named(N2->addSeparator(), "N9");
    Reset1 = ui::Named(N2->addAction(QStringLiteral("&Удалить все программы. (Reset!)")), "Reset1");

    Xmltv1 = ui::Named(bar->addMenu(QStringLiteral("&XMLTV")), "Xmltv1");
    XmltvExport1 =
        ui::Named(Xmltv1->addAction(QStringLiteral("&Выгрузить отмеченные программы в файл XMLTV")), "XmltvExport1");
    XmltvImport1 = ui::Named(Xmltv1->addAction(QStringLiteral("&Загрузить программы из файла XMLTV")), "XmltvImport1");
    Search1 = ui::Named(bar->addAction(QStringLiteral("По&иск")), "Search1");
    Search1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(Search1);
    connect(Search1, &QAction::triggered, this, [this] { Guarded([this] { Search1Click(); }); });

    connect(XmltvExport1, &QAction::triggered, this, [this] { Guarded([this] { XmltvExport1Click(); }); });
    connect(XmltvImport1, &QAction::triggered, this, [this] { Guarded([this] { XmltvImport1Click(); }); });

    connect(N5, &QAction::triggered, this, [this] { Guarded([this] { N5Click(); }); });
    connect(N1, &QAction::triggered, this, [this] { Guarded([this] { N1Click(); }); });
    connect(FindNewTv, &QAction::triggered, this, [this] { FindNewTvClick(); });
    connect(N4, &QAction::triggered, this, [this] { Guarded([this] { N4Click(); }); });
    connect(Reset1, &QAction::triggered, this, [this] { Guarded([this] { Reset1Click(); }); });
}

QAction* TForm1::FormatItem(int setting) const {
    for (QAction* item : FormatGroup->actions())
        if (item->data().toInt() == setting) return item;
    return nullptr;
}

void TForm1::ReadSettings() {
    const net::AccountSettings account = net::ReadAccountSettings();
    const UserSettings s = ReadUserSettings();
    Http->ProxyHost = account.proxyHost;
    Http->ProxyPort = account.proxyPort;
    Http->ProxyUser = account.proxyUser;
    Http->ProxyPassword = account.proxyPassword;
    FileFormat = s.fileFormat;
    ShiftTime->setChecked(s.shiftTimeAuto);
    FindNewTv->setChecked(s.findNewTv);

    if (QAction* item = FormatItem(FileFormat)) item->setChecked(true); // another number checks none: TXT1 stays
    Http->Login = account.credential;

    Timer1->start();
    if (FindNewTv->isChecked()) FindNewTvTimer1->start();
}

void TForm1::AddStatusLine(std::string_view line) {
    StatusBox->addItem(ui::FromCp1251(line));
    StatusBox->setCurrentIndex(StatusBox->count() - 1);
}

void TForm1::UpdateDataClick() {
    if (sync_->Running()) return; // a click or a tick during the synchronisation's own PumpMessages
    stopRequested_ = false;
    const ProgressShown progress(*this, Stop::Offered);
    lastDownloaded_ = sync_->UpdateData().downloaded;
}

void TForm1::ShowProgress(int done, int total) {
    if (ui::StartProgress(SyncProgress, total)) {
        StopSync->setEnabled(true);
        StopSync->setVisible(stopOffered_);
    }
    ui::SetProgress(SyncProgress, done, total);
}

TForm1::ProgressShown::ProgressShown(TForm1& f, Stop stop) : form(f) {
    form.stopOffered_ = stop == Stop::Offered;
}

TForm1::ProgressShown::~ProgressShown() {
    form.SyncProgress->hide();
    form.StopSync->hide();
}

void TForm1::N6Click() {
    // Asked for from a synchronisation's PumpMessages: the re-read would be refused, and the bar is that run's.
    if (sync_->Running()) return;
    const int recNo = RecNo();
    if (recNo == 0) return;
    // Copies of the row's values: the list may be rebuilt while the exchange waits (a server message runs an event
    // loop), so neither a reference into it nor the row number outlives the exchange.
    const std::int64_t dateKey = IBDataSet1->Row(recNo - 1).dateKey;
    const std::string types = IBDataSet1->Row(recNo - 1).types;
    const ProgressShown progress(*this, Stop::NotOffered); // one programme: "1 из 1" once its answer is in
    const net::RereadResult result = sync_->Reread(std::to_string(dateKey), types);
    if (!result.rowStatus) return;
    // The content is stored; the status shows on the programme's row only (if the list still holds it), the stored
    // one comes back at the next rebuild.
    for (int row = 0; row < IBDataSet1->RowCount(); ++row) {
        if (IBDataSet1->Row(row).dateKey != dateKey) continue;
        IBDataSet1->RefreshRow(row);
        IBDataSet1->SetRowStatus(row, *result.rowStatus);
        break;
    }
}

void TForm1::N5Click() {
    SavedRecNo = RecNo();
    std::vector<std::int64_t> keys;
    for (int row : MarkedRows())
        keys.push_back(IBDataSet1->Row(row).dateKey);
    if (keys.empty()) return;
    DBGrid1->setUpdatesEnabled(false); // the walk and the row refreshes do not redraw the grid
    struct Resume {
        TForm1& form;
        ~Resume() {
            form.GoToSavedRecNo();
            form.DBGrid1->setUpdatesEnabled(true);
        }
    } resume{*this};
    const ProgressShown progress(*this, Stop::NotOffered);
    FormExportHost host(*this, *ui_);
    list::ExportOptions options;
    options.fileFormat = FileFormat;
    options.shiftTime = ShiftTime->isChecked();
    options.folder = ui::FileDialogs::LastFolder().toStdString(); // shared with the editor's save dialog
    const std::filesystem::path folder = list::ExportMarked(*tx_, keys, options, host).folder;
    ui::FileDialogs::SetLastFolder(QString::fromStdString(folder.string()));
}

void TForm1::XmltvExport1Click() {
    std::vector<std::int64_t> keys;
    for (int row : MarkedRows())
        keys.push_back(IBDataSet1->Row(row).dateKey);
    if (keys.empty()) return;
    const list::XmltvExport exported = list::ReadXmltvExport(*tx_, keys, ShiftTime->isChecked());
    if (exported.keys.empty()) {
        ui::Messages::ShowQ(QStringLiteral("Среди отмеченных нет программ-таблиц: выгружать в XMLTV нечего."),
                            QStringLiteral("Выгрузка в XMLTV"), ui::Buttons::Ok, ui::Icon::Information, this);
        return;
    }
    const QString defaultName = QStringLiteral("XMLTV ") + ComboBox1->currentText() + QStringLiteral(".xml");
    const std::optional<QString> chosen =
        ui::FileDialogs::ChooseSaveFile(QStringLiteral("Выгрузка в XMLTV"), defaultName, XmltvFilter(), this);
    if (!chosen) return;
    platform::WriteOutputFile(chosen->toStdString(), list::XmltvDocument(exported));
    list::MarkXmltvExported(*tx_, exported.keys);
    RefreshProgrammeRows(exported.keys);
}

void TForm1::XmltvImport1Click() {
    const std::optional<QString> chosen = ui::FileDialogs::ChooseOpenFile(
        QStringLiteral("Загрузка из XMLTV"), XmltvFilter() + QStringLiteral(";;Все файлы (*)"), this);
    if (!chosen) return;
    ReadXmltvFile(*chosen);
}

void TForm1::ImportXmltvFile(const QString& fileName) {
    Guarded([&] { ReadXmltvFile(fileName); });
}

void TForm1::ReadXmltvFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + fileName.toStdString());
    list::XmltvImport result;
    std::size_t replacedCharacters = 0;
    {
        // Stored part by part as it is read: a file of any size takes the memory of one part.
        list::XmltvImporter importer(*tx_);
        try {
            replacedCharacters = text::ReadXmltvParts(
                [&](char* buffer, std::size_t size) -> std::size_t {
                    const qint64 n = file.read(buffer, static_cast<qint64>(size));
                    if (n < 0) throw std::runtime_error("cannot read " + fileName.toStdString());
                    return static_cast<std::size_t>(n);
                },
                [&](std::vector<text::XmltvChannel>&& part) { importer.Add(part); }, list::XmltvImporter::kPartItems);
        } catch (const text::XmltvError& e) {
            ui::Messages::ShowQ(
                QStringLiteral("Файл не загружен: ошибка в строке %1 (%2). Ничего из него не сохранено.")
                    .arg(e.Line())
                    .arg(QString::fromStdString(e.what())),
                QStringLiteral("Загрузка из XMLTV"), ui::Buttons::Ok, ui::Icon::Warning, this);
            return;
        }
        result = importer.Finish();
    }
    RadioGroup1Click();
    QString told = QStringLiteral("Каналов: %1, дней: %2. Новых программ: %3, обновлено: %4, без изменений: %5. "
                                  "Передач добавлено: %6, заменено: %7, оставлено: %8.")
                       .arg(result.channels)
                       .arg(result.days)
                       .arg(result.added)
                       .arg(result.replaced)
                       .arg(result.unchanged)
                       .arg(result.itemsAdded)
                       .arg(result.itemsReplaced)
                       .arg(result.itemsKept);
    if (replacedCharacters > 0)
        told += QStringLiteral(" Знаков, которых нет в кодировке Windows-1251, заменено ближайшими: %1.")
                    .arg(replacedCharacters);
    ui::Messages::ShowQ(told, QStringLiteral("Загрузка из XMLTV"), ui::Buttons::Ok, ui::Icon::Information, this);
}

void TForm1::RadioGroup1Click() {
    const std::string remembered = ui::ToCp1251(ComboBox1->currentText());
    const std::vector<std::string> dates = list::ReadDateList(*tx_);
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->clear();
        for (const std::string& d : dates)
            ComboBox1->addItem(ui::FromCp1251(d));
        ComboBox1->setCurrentIndex(list::ChooseDateIndex(dates, remembered));
    }
    VariantFilter = list::VariantCondition(RadioGroup1Items->checkedId());
    IBDataSet1->Open(list::ListQuery(list::DateCondition(ui::ToCp1251(ComboBox1->currentText())), VariantFilter));
    MarkChangedProgrammes();
    list::GoToRecNo(DBGrid1, 1);
}

void TForm1::MarkChangedProgrammes() {
    const auto date = platform::ParseDate(ui::ToCp1251(ComboBox1->currentText()));
    if (!date) {
        IBDataSet1->SetChangedProgrammes({});
        return;
    }
    constexpr std::size_t kDatesKept = 8;
    const std::string day = platform::FormatDate(*date);
    std::optional<std::string> state = list::ChangeMarkState(*tx_, *date);
    const auto kept = changeMarks_.find(day);
    if (state && kept != changeMarks_.end() && kept->second.state == *state) {
        IBDataSet1->SetChangedProgrammes(kept->second.keys);
        return;
    }
    std::set<std::int64_t> keys = list::ChangedProgrammes(*tx_, *date);
    if (state) {
        if (kept == changeMarks_.end() && changeMarks_.size() >= kDatesKept) changeMarks_.clear();
        changeMarks_[day] = {std::move(*state), keys};
    } else if (kept != changeMarks_.end()) {
        changeMarks_.erase(kept);
    }
    IBDataSet1->SetChangedProgrammes(std::move(keys));
}

void TForm1::Changes1Click() {
    const int recNo = RecNo();
    if (recNo == 0) return;
    const list::ProgramRow& row = IBDataSet1->Row(recNo - 1);
    const auto changes = list::ReadProgrammeChanges(*tx_, row.dateKey);
    std::vector<list::ChannelDayChanges> report;
    if (changes) report.push_back(*changes);
    if (!ChangesForm) ChangesForm = new TChangesForm(this);
    ChangesForm->ShowReport(row.chenelId + " (" + row.variant + ")", list::ChangeReportLines(report));
}

void TForm1::RefreshList1Click() {
    // The current programme and the marked ones are found again by their keys in the list as it is now.
    std::optional<std::int64_t> current;
    if (const int recNo = RecNo()) current = IBDataSet1->Row(recNo - 1).dateKey;
    std::set<std::int64_t> marked;
    for (const int row : list::MarkedRows(DBGrid1))
        marked.insert(IBDataSet1->Row(row).dateKey);
    RadioGroup1Click();
    QItemSelection marks;
    for (int row = 0; row < IBDataSet1->RowCount(); ++row) {
        const std::int64_t key = IBDataSet1->Row(row).dateKey;
        if (marked.count(key))
            marks.select(IBDataSet1->index(row, 0), IBDataSet1->index(row, list::kListColumnCount - 1));
        if (current && key == *current) list::GoToRecNo(DBGrid1, row + 1);
    }
    DBGrid1->selectionModel()->select(marks, QItemSelectionModel::ClearAndSelect);
}

int TForm1::RecNo() const {
    return list::CurrentRecNo(DBGrid1);
}

void TForm1::GoToSavedRecNo() {
    list::GoToRecNo(DBGrid1, SavedRecNo);
}

void TForm1::RefreshCurrentRow() {
    if (const int recNo = RecNo()) IBDataSet1->RefreshRow(recNo - 1);
}

void TForm1::RefreshProgrammeRows(const std::vector<std::int64_t>& dateKeys) {
    for (int row = 0; row < IBDataSet1->RowCount(); ++row)
        if (std::find(dateKeys.begin(), dateKeys.end(), IBDataSet1->Row(row).dateKey) != dateKeys.end())
            IBDataSet1->RefreshRow(row);
    MarkChangedProgrammes(); // a gluing or an export may have caught up with a newer version
}

EditorContext TForm1::MakeEditorContext() {
    EditorContext c;
    c.tx = tx_.get();
    c.currentProgramme = [this] {
        editor::CurrentProgramme p;
        if (const int recNo = RecNo()) {
            const list::ProgramRow& row = IBDataSet1->Row(recNo - 1);
            p.dateKey = row.dateKey;
            p.types = row.types;
            p.text = row.text.value_or(std::string());
            p.chenelId = row.chenelId;
            p.shiftTime = row.shiftTime.value_or(0);
        }
        return p;
    };
    c.listDateText = [this] { return ui::ToCp1251(ComboBox1->currentText()); };
    c.shiftTime = [this] { return ShiftTime->isChecked(); };
    c.dayName = DayName;
    c.monthName = MonthName;
    c.fileFormat = [this] { return FileFormat; };
    c.keyboardLayout = &KeyboardLayout;
    c.refreshListRow = [this] { RefreshCurrentRow(); };
    c.refreshListProgrammes = [this](const std::vector<std::int64_t>& dateKeys) { RefreshProgrammeRows(dateKeys); };
    c.statusLine = [this](std::string_view line) { AddStatusLine(line); };
    c.startRow = editorStartRow_;
    c.centreOn = this;
    c.replaceForm = peers_.replaceForm;
    c.editCategories = [this] {
        if (!peers_.autoReplace) return;
        peers_.autoReplace->SetContext({db_.get(), tx_.get(), platform::ExePath(), this});
        peers_.autoReplace->exec();
    };
    c.editAbbrevRules = [this] {
        if (!peers_.sokrTable) return;
        peers_.sokrTable->SetContext({db_.get(), tx_.get(), Http.get(), platform::ExePath(), this});
        peers_.sokrTable->exec();
    };
    return c;
}

void TForm1::Button4Click() {
    TChenelTab* editor = peers_.chenelTab;
    std::optional<std::string> status;
    std::string types;
    const int recNo = RecNo();
    if (recNo > 0) {
        status = IBDataSet1->Row(recNo - 1).status;
        types = IBDataSet1->Row(recNo - 1).types;
    }
    switch (editor::CheckOpen(status, types)) {
    case editor::OpenRefusal::NotLoaded:
        ui::Messages::Show(std::string(editor::kNotLoadedText), std::string(editor::kCannotViewCaption),
                           ui::Buttons::Ok, ui::Icon::None, this);
        return;
    case editor::OpenRefusal::AttachedFile:
        ui::Messages::Show(std::string(editor::kAttachedFileText), std::string(editor::kCannotViewCaption),
                           ui::Buttons::Ok, ui::Icon::None, this);
        return;
    case editor::OpenRefusal::None:
        break;
    }
    if (!editor) return;
    if (editor->isVisible()) { // open for day gluing: a visible window cannot be shown modally
        editor->raise();
        editor->activateWindow();
        ui::Messages::ShowQ(
            QStringLiteral("Окно склейки по дням уже открыто. Закройте его, чтобы просмотреть программу."),
            QStringLiteral("Просмотреть программу"), ui::Buttons::Ok, ui::Icon::Information, editor);
        return;
    }
    const list::ProgramRow row = IBDataSet1->Row(recNo - 1);
    editor::MarkViewed(*tx_, row.dateKey);
    editor->SetContext(MakeEditorContext());
    editor->OpenProgramme(editor::ProgrammeTitle(row.variant, row.chenelId));
    RefreshCurrentRow();
}

void TForm1::Search1Click() {
    if (!SearchForm) SearchForm = ui::Named(new TSearchForm(this), "SearchForm");
    SearchContext c;
    c.tx = tx_.get();
    // An empty list has no date: the range starts today.
    c.listDate = platform::ParseDate(ui::ToCp1251(ComboBox1->currentText()))
                     .value_or(platform::CivilFromDays(platform::CurrentClock().NowSeconds() / 86400));
    c.openHit = [this](const list::SearchHit& hit) { OpenSearchHit(hit); };
    SearchForm->SetContext(std::move(c));
    SearchForm->show();
    SearchForm->raise();
    SearchForm->activateWindow();
}

void TForm1::OpenSearchHit(const list::SearchHit& hit) {
    // The list shows the hit's programme date, with every variant when the filter hides the programme.
    const QString date = ui::FromCp1251(platform::FormatDate(hit.programmeDate));
    auto rowOf = [&]() -> int {
        for (int row = 0; row < IBDataSet1->RowCount(); ++row)
            if (IBDataSet1->Row(row).dateKey == hit.dateKey) return row;
        return -1;
    };
    if (ComboBox1->currentText() != date || rowOf() < 0) {
        if (rowOf() < 0 && RadioGroup1Items->checkedId() != 0) RadioGroup1Items->button(0)->setChecked(true);
        ComboBox1->setCurrentIndex(ComboBox1->findText(date));
        RadioGroup1Click();
    }
    const int row = rowOf();
    if (row < 0) return; // gone from the store meanwhile
    list::GoToRecNo(DBGrid1, row + 1);
    editorStartRow_ = list::ItemTableRow(*tx_, hit.dateKey, hit.itemId);
    struct Reset {
        int& row;
        ~Reset() { row = 0; }
    } reset{editorStartRow_};
    Button4Click();
}

void TForm1::N1Click() {
    TChenelTab* editor = peers_.chenelTab;
    if (!editor) return;
    if (!editor->isVisible()) editor->SetContext(MakeEditorContext());
    editor->OpenGluing(editor::GluingTitle(ui::ToCp1251(ComboBox1->currentText())));
}

std::vector<int> TForm1::MarkedRows() const {
    return list::MarkedRows(DBGrid1);
}

void TForm1::FindNewTvClick() {
    // The item has toggled itself; the timer follows its check mark, so a click during an automatic check's own
    // run (while its timer is paused) still turns the checks off.
    if (FindNewTv->isChecked()) {
        FindNewTvTimer1->start();
        ui::Messages::ShowQ(QStringLiteral("Автообновление включено."), ui::kApplicationTitle, ui::Buttons::Ok,
                            ui::Icon::None, this);
    } else {
        FindNewTvTimer1->stop();
        ui::Messages::ShowQ(QStringLiteral("Автообновление отключено."), ui::kApplicationTitle, ui::Buttons::Ok,
                            ui::Icon::None, this);
    }
}

void TForm1::FindNewTvTimer1Timer() {
    FindNewTvTimer1->stop(); // ticks never overlap: the next check comes 5 minutes after this one ends
    lastDownloaded_ = 0;
    Guarded([this] { UpdateDataClick(); });
    // New programmes found while the user is elsewhere: the desktop says so, and a click brings the list back.
    if (lastDownloaded_ > 0 && (isMinimized() || !isActiveWindow()))
        ui::Notifications::Show(ui::kApplicationTitle,
                                QStringLiteral("Загружено новых программ: %1").arg(lastDownloaded_), [this] {
                                    showNormal();
                                    raise();
                                    activateWindow();
                                });
    if (FindNewTv->isChecked()) FindNewTvTimer1->start();
}

void TForm1::Timer1Timer() {
    Timer1->stop();
    const ui::Answer a = ui::Messages::ShowQ(
        QStringLiteral("Проверить наличие и загрузить все новые поступления\n(процедура займет больше времени при "
                       "низкоскоростном Интернет)?"),
        QStringLiteral("Обновление данных"), ui::Buttons::YesNo, ui::Icon::Question, this);
    if (a == ui::Answer::Yes) Guarded([this] { UpdateDataClick(); });
}

void TForm1::N4Click() {
    TProgInstall* dialog = peers_.progInstall;
    if (!dialog) return;
    dialog->SetFirstStart(false);
    dialog->SetHttp(Http.get());
    dialog->adjustSize();
    dialog->move(geometry().center() - dialog->rect().center());
    dialog->exec();
    if (dialog->ExitOnClose()) close(); // saved: the program ends through the window's normal closing
}

void TForm1::Reset1Click() {
    // Nothing goes without the user's word: the question says how much, and that imported days are gone for good.
    const store::ResetCounts counts = store::CountResetProgrammes(*tx_);
    if (counts.programmes > 0) {
        QString text =
            QStringLiteral("Удалить все программы из базы?\n\nБудет удалено программ: %1.").arg(counts.programmes);
        if (counts.imported > 0)
            text += QStringLiteral("\nИз них импортировано из файлов XMLTV: %1. Их нельзя загрузить с сервера снова.")
                        .arg(counts.imported);
        if (store::IsRemoteLocation(installation_.databaseLocation))
            text += QStringLiteral("\nБаза общая: программы будут удалены у всех рабочих мест, работающих с ней.");
        text += QStringLiteral("\n\nПравила сокращений и автозамены останутся.");
        if (ui::Messages::ShowQ(text, QStringLiteral("Удалить все программы"), ui::Buttons::YesNo, ui::Icon::Warning,
                                this, ui::Answer::No) != ui::Answer::Yes)
            return;
    }
    store::ResetStore(*tx_);
    RadioGroup1Click();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return; // restored from minimised, not shown anew
    Guarded([this] {
        db_->Connect();
        tx_->Start();
        RadioGroup1Click();
    });
    DBGrid1->setFocus(); // the keys work on the list from the start
}

void TForm1::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    Timer1->stop();
    FindNewTvTimer1->stop();
    Guarded([this] {
        IBDataSet1->Close();
        db_->Detach();
        WriteWindowSettings(FileFormat, ShiftTime->isChecked(), FindNewTv->isChecked());
    });
    emit Closed();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StatusBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty()) StatusBox->showPopup();
    }
    // Enter on the list opens the current programme; Enter in an open "Пояс" editor too, once the value typed
    // there is stored (Guarded stores it before the handler runs).
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            Guarded([this] { Button4Click(); }); // as a double click
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace orlamo::app
