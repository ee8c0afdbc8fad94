// EditorTools: the commands of the editor window. It holds the main menu MainMenu1, the pop-up menu PopupMenu1
// and the toolbar TextBar, and runs the text tools itself: the auto-replace run of the toolbar's category, the
// category editor, find and replace on one column, the abbreviated variant with its rules, the gathering of
// repeated broadcasts, saving and printing. The view and editing commands are passed on to the window as signals.
#pragma once

#include "editor/editor_context.h"
#include "text/abbreviation.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QMenu;
class QMenuBar;
class QPoint;
class QToolBar;
class QToolButton;
class QWidget;

namespace orlamo {

class EditorGrid;
class EditorTextView;

class EditorTools : public QObject {
    Q_OBJECT
public:
    // The menus belong to the window, the toolbar to toolBarParent; the context is the window's own.
    EditorTools(QWidget* window, QWidget* toolBarParent, const EditorContext& context);
    // The views the tools work on; set once, before any tool runs.
    void SetViews(EditorGrid& grid, EditorTextView& textView);

    QMenuBar* MainMenu() const { return MainMenu1; }
    QToolBar* ToolBar() const { return TextBar; }
    // The toolbar's controls in the order Tab walks them, left to right.
    std::vector<QWidget*> TabChain() const;
    void PopUp(const QPoint& at);

    // At every show: the blank marks button raised, the abbreviation rules and the categories read again.
    void Load();
    // SokrStart and BtnGroupDubl with their separators belong to the table view.
    void ShowTableTools(bool shown);
    void EnableGathering();
    bool WrapChecked() const;
    bool MarksChecked() const;
    // Whether the window shows a day gluing (the times of each channel are shown in its own zone) or one programme.
    void SetGluing(bool gluing) { gluing_ = gluing; }
    // The default name of the save dialog.
    void SetSaveDialogName(const QString& name) { saveDialogName_ = name; }
    QString SaveDialogName() const { return saveDialogName_; }
    // Prints to this PDF file instead of the default printer (tests); an empty name prints normally.
    static void SetPrintFileForTests(const QString& fileName);

    // The tools, named as the window's handlers.
    void SpeedButton7Click();
    // "XMLTV в файл": the table as an XMLTV file, asked for with the save dialog.
    void XmltvFileClick();
    void SpeedButton6Click();
    void SpeedButton2Click();
    void N15Click();
    void SpeedButton1Click();
    void ReplaceInText(); // "Найти и заменить" in the text view
    void SokrStartClick();
    void N14Click();
    void BtnGroupDublClick();

    // The abbreviation rules of this load: SP_TYPE, FIND_TYPE, DEYSTVIE, ZONE_FIND in ascending PRIOR.
    int SokrCount = 0;
    std::vector<text::AbbrevRule> SokrRules;
    void ForgetRules();

signals:
    void N7Triggered();
    void N12Triggered();
    void N13Triggered();
    void XML1Triggered();
    void N8Triggered();
    void N4Triggered();
    void N10Triggered();
    void N11Triggered();
    void CaseChangeTriggered(int change); // text::CaseChange
    void SpeedButton9Clicked();
    void SpeedButton10Clicked();
    void SpeedButton8Clicked();
    void SysButtonClicked();

private:
    void BuildMenus();
    void BuildToolBar(QWidget* parent);
    // Runs a tool; an error that escapes it is shown by the standard error display.
    void Guarded(const std::function<void()>& tool);
    void ReadRules();
    void ReadCategories();
    // Writes the table as XMLTV to `fileName` (".xml" appended unless it ends so); tells the user when the table
    // holds no item with a time.
    void WriteXmltvFile(const QString& fileName);

    QWidget* window_;
    const EditorContext& context_;
    EditorGrid* grid_ = nullptr;
    EditorTextView* text_ = nullptr;
    QString saveDialogName_;
    bool gluing_ = false;

    QMenu* PopupMenu1;
    QAction* N8;
    QAction* N4;
    QAction* N10;
    QAction* N11;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N5;
    QMenuBar* MainMenu1;
    QAction* N7;
    QAction* N12;
    QAction* N13;
    QAction* XML1;
    QAction* XmltvFile1;
    QAction* N15;
    QAction* N14;
    QToolBar* TextBar;
    QToolButton* SpeedButton7;
    QToolButton* SpeedButton6;
    QToolButton* SpeedButton9;
    QToolButton* SpeedButton10;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton8;
    QToolButton* SysButton;
    QComboBox* ComboBox1;
    QToolButton* SpeedButton2;
    QFrame* ToolButton10; // the separators before BtnGroupDubl and SokrStart, shown and hidden with them
    QToolButton* BtnGroupDubl;
    QFrame* ToolButton13;
    QToolButton* SokrStart;
};

} // namespace orlamo
