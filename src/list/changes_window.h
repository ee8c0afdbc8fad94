// TChangesForm: the report of what changed in a channel-day ("Что изменилось"), one line a change, under the
// heading of its channel-day; shown beside the list, not modal.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace orlamo {

class TChangesForm : public QDialog {
    Q_OBJECT
public:
    explicit TChangesForm(QWidget* parent = nullptr);
    // The report's lines (Windows-1251), the window titled "Что изменилось: " + `what`.
    void ShowReport(const std::string& what, const std::vector<std::string>& lines);

private:
    QPlainTextEdit* ChangesText;
};

} // namespace orlamo
