// TForm1, the main window: owner of the store connection and its one transaction, the exchange object Http, the
// settings, the export format, the weekday and month name tables and the status log StatusBox.
#pragma once

#include "list/core/title_search.h"
#include "platform/installation_settings.h"

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace orlamo {
struct EditorContext;
class TChenelTab;
class TAutoReplace;
class TReplaceForm;
class TSokrTable;
class TProgInstall;
class TSearchForm;
class TChangesForm;
namespace store {
class Database;
class Transaction;
} // namespace store
namespace net {
class TConnectHTTP;
class Synchronisation;
class SyncHost;
} // namespace net
namespace list {
class ProgramListModel;
}
namespace ui {
class WindowUi;
}
} // namespace orlamo

namespace orlamo::app {

// The other windows, created after the main window and handed to it once they exist.
struct MainWindowPeers {
    TChenelTab* chenelTab = nullptr;
    TAutoReplace* autoReplace = nullptr;
    TReplaceForm* replaceForm = nullptr;
    TSokrTable* sokrTable = nullptr;
    TProgInstall* progInstall = nullptr;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Picks the server and opens or creates the store; when the settings key exists, reads the settings and arms
    // Timer1 (without it the start-up runs the first start instead). Store errors and a "FileFormat" that is not a
    // number propagate (the start-up shows them).
    // The store and Orlamo.ini are where `folders` says; a new version is downloaded into its program folder.
    explicit TForm1(platform::ProgramFolders folders, QWidget* parent = nullptr);
    // A program that keeps everything in `exeDir`, as one run from a folder of its own does.
    explicit TForm1(const std::string& exeDir, QWidget* parent = nullptr)
        : TForm1(platform::ProgramFolders::Beside(exeDir), parent) {}
    ~TForm1() override;

    void Attach(const MainWindowPeers& peers) { peers_ = peers; }
    const std::string& ExeDir() const { return folders_.programDir; }

    store::Database& IBDatabase1() { return *db_; }
    store::Transaction& IBTransaction1() { return *tx_; }

    // Appends a line (Windows-1251) to StatusBox and selects it; lines are never removed.
    void AddStatusLine(std::string_view line);
    // The window's caption ("Телепрограммы v. 20.0 |") with `words` after it; a build that trusts a throw-away
    // update key says so at the end.
    QString Caption(const QString& words = QString()) const;
    // The caption while a synchronisation runs: it names Http's Host (and always "порт 80.").
    void SetSyncCaption();

    // Synchronisation with the service; run by UpdateData and both timers. Ignored while a synchronisation, a
    // re-read or a new-version download runs. Virtual so that a test can stand in for a synchronisation.
    virtual void UpdateDataClick();
    // Re-reads the list's current programme from the server (the list's context menu); ignored while one of the
    // above runs. Afterwards the programme's row, found by its DATEKEY in the list as it is then, shows the status.
    void N6Click();
    // Writes the marked programmes to files in the format of FileFormat; the list keeps its current row.
    void N5Click();
    // Writes the marked table programmes into one XMLTV file chosen in the save dialog (times adapted as ShiftTime
    // says); they get the status "Выгружен в файл.".
    void XmltvExport1Click();
    // Reads an XMLTV file chosen in the open dialog into the store as programmes of its own and rebuilds the list;
    // a faulty file is refused whole with a message naming its line.
    void XmltvImport1Click();
    // The same import of a file named without the dialog (the one file the desktop opens the program with), its
    // errors shown as a handler's are.
    void ImportXmltvFile(const QString& fileName);
    // Rebuilds the programme list: the date list, the query from the kind and date filters, all rows fetched and
    // the first row current. Run when shown, on a change of either filter, after synchronisation and reset.
    void RadioGroup1Click();
    // The list's "Обновить список" (F5): rebuilt as RadioGroup1Click does, showing what the store holds now (on a
    // shared store, the other desks' work too); the current and the marked programmes stay current and marked.
    void RefreshList1Click();
    // The 1-based record number of the list's current row (0 when empty), and the way back to SavedRecNo: the
    // first row, then forward SavedRecNo - 1 rows when it is greater than 1.
    int RecNo() const;
    void GoToSavedRecNo();
    // Re-reads the current row from the store (after the editor closes or a status changed).
    void RefreshCurrentRow();
    // The progress bar of a long run (a synchronisation, with "Прервать"; a re-read and the export of marked
    // programmes, without), shown from its first step on and hidden when the run's ProgressShown ends.
    void ShowProgress(int done, int total);
    enum class Stop { Offered, NotOffered };
    struct ProgressShown {
        TForm1& form;
        ProgressShown(TForm1& f, Stop stop);
        ~ProgressShown();
    };
    bool SyncStopRequested() const { return stopRequested_; }
    // Re-reads every list row of these programmes (after a gluing or an export changed their statuses).
    void RefreshProgrammeRows(const std::vector<std::int64_t>& dateKeys);
    // Opens the list's current programme in the editor (Button4 and a double click in DBGrid1), unless it is not
    // downloaded yet or is an attached file; marks it viewed. While the editor is open for day gluing it is only
    // brought to the front, with a message.
    void Button4Click();
    // Opens the editor for day gluing of the list's date, without waiting.
    void N1Click();
    // The search window (Ctrl+F), its range starting at the list's date; a hit opened there opens its programme at
    // its row (the list switched to the hit's date, and to every variant when the filter hides it).
    void Search1Click();
    // "Что изменилось" on a list row: the report of the row's channel-day; the list's marks of the newer versions.
    void Changes1Click();
    // Reads the list's marks of the newer versions again, or keeps them when the date's state has not changed since
    // they were read (a list rebuild costs the comparison of every changed channel-day's items only once).
    void MarkChangedProgrammes();
    void OpenSearchHit(const list::SearchHit& hit);
    // What the editor reads of this window, for one opening.
    EditorContext MakeEditorContext();
    // The list's marked rows (row numbers from 0, in list order).
    std::vector<int> MarkedRows() const;
    void FindNewTvClick();
    void FindNewTvTimer1Timer();
    void Timer1Timer();
    void N4Click();
    // Deletes every programme once the user has answered Yes to a question naming how many go (default No).
    void Reset1Click();

    // State the other windows read (texts are Windows-1251).
    std::unique_ptr<net::TConnectHTTP> Http;
    int FileFormat = 0; // 0 TXT, 1 RTF, 2 DOS
    int SavedRecNo = 0;
    std::string KeyboardLayout;
    std::array<std::string, 8> DayName;    // 1..7, Monday first
    std::array<std::string, 13> MonthName; // 1..12, genitive
    std::string VariantFilter;
    list::ProgramListModel* IBDataSet1; // the list data set, shown by DBGrid1

    // Controls, named as the components.
    QToolButton* UpdateData;
    QPushButton* Button4;
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items;
    QComboBox* ComboBox1;
    QTableView* DBGrid1;
    QComboBox* StatusBox;
    // Shown while a synchronisation downloads: the announced programmes behind ("3 из 10") and the button that
    // ends the run after the programme in hand.
    QProgressBar* SyncProgress;
    QPushButton* StopSync;
    QAction* N5;
    QMenu* Xmltv1;
    QAction* XmltvExport1;
    QAction* XmltvImport1;
    QAction* N7;
    QAction* N1;
    QAction* N8;
    QAction* Search1;
    TSearchForm* SearchForm = nullptr;
    QMenu* N2;
    QMenu* N3;
    QActionGroup* FormatGroup;
    QAction* TXT1;
    QAction* RTF1;
    QAction* DOS1;
    QAction* FindNewTv;
    QAction* ShiftTime;
    QAction* N4;
    QAction* N9;
    QAction* Reset1;
    QMenu* PopupMenu1;
    QAction* N6;
    QAction* RefreshList1;
    QAction* Changes1;
    TChangesForm* ChangesForm = nullptr;
    QTimer* Timer1;
    QTimer* FindNewTvTimer1;

signals:
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    // The settings menu's item of that "FileFormat" value; nullptr when no format has it.
    QAction* FormatItem(int setting) const;
    void ReadSettings();
    // Runs a handler; an error that escapes it is shown by the standard error display.
    template <class F> void Guarded(F&& handler);
    // The import of XmltvImport1Click from the file named.
    void ReadXmltvFile(const QString& fileName);
    bool stopRequested_ = false;
    bool stopOffered_ = false; // the running run shows "Прервать" beside its bar
    int lastDownloaded_ = 0;   // programmes the last synchronisation of this window stored
    int editorStartRow_ = 0;   // the table row the next opened programme starts at (a search hit's)
    // The marks last read of a few dates, each with the state of its date they were read in (list::ChangeMarkState).
    struct ChangeMarks {
        std::string state;
        std::set<std::int64_t> keys;
    };
    std::map<std::string, ChangeMarks> changeMarks_; // by the date's text

    platform::ProgramFolders folders_;
    platform::InstallationSettings installation_;
    std::unique_ptr<ui::WindowUi> ui_;
    std::unique_ptr<store::Database> db_;
    std::unique_ptr<store::Transaction> tx_;
    std::unique_ptr<net::SyncHost> syncHost_;
    std::unique_ptr<net::Synchronisation> sync_;
    MainWindowPeers peers_;
};

} // namespace orlamo::app

namespace orlamo {
using app::TForm1;
}
