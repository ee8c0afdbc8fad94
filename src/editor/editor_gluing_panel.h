// EditorGluingPanel: the day gluing panel Panel1 of the editor window, shown only for day gluing. The channels of
// the list's date with check boxes (CheckListBox1, with CheckBox3 to check or clear them all), the choice of one
// day or the whole week (RadioGroup1) and the button "Показать" (SpeedButton3), whose work is the window's, with the
// bar of its progress under it; above the channels, the choice of a page ("Полоса") that ticks and orders them, and
// the button that saves the ticked channels as the page named there.
#pragma once

#include "editor/core/day_gluing.h"

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QProgressBar;
class QToolButton;

namespace orlamo {

class EditorGluingPanel : public QWidget {
    Q_OBJECT
public:
    explicit EditorGluingPanel(QWidget* parent);

    // New choices for the list's date: every channel unchecked, the whole week chosen.
    void Fill(std::string dateText, const std::vector<editor::GlueChannel>& channels,
              const std::vector<std::string>& days);
    // The programme keys of the channel list, in its order.
    const std::vector<std::int64_t>& GlueKeys() const { return GlueKeys_; }
    void ForgetGlueKeys() { GlueKeys_.clear(); }
    // The date the choices were filled for, the chosen day (none for the whole week) and the checked programmes.
    editor::GlueRequest Request() const;

    // The pages to choose from (Windows-1251 names); the choice goes back to none.
    void SetPages(const std::vector<std::string>& names);
    // A page was chosen: its programmes (keys of the channel list) come first, in its order, ticked; the others
    // follow unticked, and the gluing follows the list's order.
    void ApplyPage(const std::vector<std::int64_t>& keys);
    // The page name typed or chosen (Windows-1251, as typed), and the CHENELID of each ticked line in list order.
    std::string PageName() const;
    std::vector<std::string> CheckedChannels() const;

    void CheckBox3Click();
    // The gluing's progress by days ("3 из 7") under "Показать": shown from its first step, hidden by HideProgress.
    void ShowProgress(int done, int total);
    void HideProgress();
    // The panel's controls in the order Tab walks them: the channels, "all", the days, "Показать".
    std::vector<QWidget*> TabChain() const;

signals:
    void SpeedButton3Clicked();
    void PageChosen(const std::string& name);
    void PageSaveClicked();

private:
    QListWidget* CheckListBox1;
    QCheckBox* CheckBox3;
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items;
    QToolButton* SpeedButton3;
    QProgressBar* GlueProgress;
    QComboBox* PageChoice;
    QToolButton* PageSave;
    std::vector<std::int64_t> GlueKeys_;
    std::vector<std::string> chenelIds_; // of each line, as GlueKeys_
    bool pageOrder_ = false;             // the lines stand in a page's order
    std::string gluingDate_;             // the list's date the channel and day choices were filled for
};

} // namespace orlamo
