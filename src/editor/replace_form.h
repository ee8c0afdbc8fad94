// TReplaceForm: the find-and-replace dialog of the editor. Created once and reused, so the find and replacement
// texts stay from one use to the next; ReplaceMode tells the editor which button closed it.
#pragma once

#include <QDialog>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orlamo {

class TReplaceForm : public QDialog {
    Q_OBJECT
public:
    explicit TReplaceForm(QWidget* parent = nullptr);

    // -1 closed without a choice (Закрыть, Esc, the close box), 0 "Заменить", 1 "Заменить все".
    int ReplaceMode = -1;
    // Shows the dialog modally and returns ReplaceMode.
    int Choose();
    // What the replacement will work on, shown in the dialog's frame: a column of the table, or the text.
    void SetScope(const QString& where);
    // The typed texts as Windows-1251 bytes.
    std::string FindText() const;
    std::string ReplacementText() const;

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn2;

    void FormShow();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace orlamo
