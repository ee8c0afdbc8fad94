// TChenelTab: the editor window of one programme or a day gluing. Two views of the same content, the text view
// RichMemo and the table view StringGrid1 with its in-place editor Memo1; exactly one of them is visible. The window
// lays out its parts (the gluing panel, the commands, the two views) and coordinates them: it loads at every show,
// releases at every close, switches the views and runs the commands that span them. What it needs of the main
// window comes in an EditorContext.
#pragma once

#include "editor/editor_context.h"
#include "text/editor_table.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QGroupBox;
class QKeyEvent;

namespace orlamo {

class EditorGluingPanel;
class EditorGrid;
class EditorTextView;
class EditorTools;
namespace ui {
class EditorTableModel;
}

class TChenelTab : public QDialog {
    Q_OBJECT
public:
    explicit TChenelTab(QWidget* parent = nullptr);
    ~TChenelTab() override;

    void SetContext(EditorContext context);
    const EditorContext& Context() const { return context_; }

    // Prepares a show: the mode (Panel1 shown for day gluing), the caption and the save dialog's default name.
    void Prepare(bool gluing, const std::string& title);
    // Opens the list's current programme and waits until the window closes.
    void OpenProgramme(const std::string& title);
    // Opens day gluing without waiting; an editor already open is only brought to the front.
    void OpenGluing(const std::string& title);
    bool GluingMode() const { return gluing_; }
    QString SaveDialogName() const;

    // The table view's content.
    ui::EditorTableModel& Table();
    // The text view's content as bytes (CR LF between lines).
    std::string RichMemoText() const;
    bool TableViewShown() const;

    // Prints to this PDF file instead of the default printer (tests); an empty name prints normally.
    static void SetPrintFileForTests(const QString& fileName);

    // Handlers, named as the window's own.
    void FormShow();
    void FormClose();
    void N7Click();
    void N12Click();
    void N13Click();
    void XML1Click();
    void SpeedButton8Click();
    void SysButtonClick();
    void N4Click();
    void ChangeCaseClick(int change); // text::CaseChange
    void N8Click();
    void N10Click();
    void N11Click();
    void SpeedButton9Click();
    void SpeedButton10Click();
    void CheckBox3Click();
    void SpeedButton3Click();
    // A page chosen in the gluing panel ticks and orders its channels; the ticked channels saved as a page.
    void PageChosen(const std::string& name);
    void PageSaveClick();
    // The text tools, saving and printing, run by the commands' part.
    void SpeedButton7Click();
    void SpeedButton6Click();
    void SpeedButton2Click();
    void N15Click();
    void SpeedButton1Click();
    void SokrStartClick();
    void N14Click();
    void BtnGroupDublClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Esc does not close the window (its close button does): the controls keep the key for themselves.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void ConnectCommands();
    // Runs a handler; an error that escapes it is shown by the standard error display.
    void Guarded(const std::function<void()>& handler);

    // View switching: the table view with SokrStart and BtnGroupDubl, or the text view without them.
    void ShowTableView();
    void ShowTextView();
    // The text view showing lines built from the table (after an edit in progress has gone into it).
    void ShowTableAsText(const std::function<std::vector<std::string>(const text::EditorTable&)>& linesOf);
    // Both undo copies, the table's and the text's, belong to one load.
    void ForgetUndoCopies();
    void FillGluingChoices();
    void FillPageChoice();

    EditorContext context_;
    bool gluing_ = false;

    // The parts, named as the components they are.
    EditorGluingPanel* Panel1;
    QGroupBox* GroupBox1;
    EditorTools* tools_;
    EditorTextView* RichMemo;
    EditorGrid* StringGrid1;
};

} // namespace orlamo
