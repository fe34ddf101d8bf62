#pragma once
// A list of rows, each with a check box before its text, at most one row highlighted, and a
// narrow flat scroll bar in the list's palette (Button, ButtonText, BrightText).
// The user's check-box press, space bar and double click raise ClickCheck; marks set by
// the program raise nothing.
#include <QListWidget>

namespace tolvane::ui {

class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 13;
    // The vertical scroll bar's width; it shows when more rows are listed than fit.
    static constexpr int kScrollBarWidth = 8;

    explicit TCheckListBox(QWidget* parent = nullptr);

    void AddRow(const QString& text);
    void ClearRows();
    int HighlightedRow() const;
    void SetHighlightedRow(int row);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // Where a row's check box lies, in viewport coordinates.
    QRect CheckBoxRect(int row) const;

signals:
    // A check box toggled by the user (mouse or space bar), after the toggle.
    void ClickCheck();
    void DoubleClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static void NameForAssistiveTools(QListWidgetItem* item);
    bool OnCheckBox(const QPoint& viewportPoint, int* row) const;
    void ToggleByUser(int row);
};

}  // namespace tolvane::ui
