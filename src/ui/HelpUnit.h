#pragma once
// The quick-help window: ten pages of fixed help text, one per feature of the main window.
// Created hidden, shown by Quick Help, hidden again (never destroyed) when the user closes it;
// it keeps its page and its position from one showing to the next.
#include <functional>

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

namespace tolvane::ui {

class PageControl;

class THelpForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 310;
    static constexpr int kClientHeight = 156;
    static constexpr int kPageCount = 10;

    // playClick plays the main window's button click cue.
    explicit THelpForm(std::function<void()> playClick, QWidget* parent = nullptr);

    // Quick Help: make the window visible and bring it to the front. No sound.
    void ShowQuickHelp();

    PageControl* pageControl() const { return PageControl1; }
    QPlainTextEdit* memo(int index) const;  // 0 .. kPageCount - 1

    // The tab captions and the memo lines, in tab order.
    static QStringList TabCaptions();
    static QStringList MemoLines(int index);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PageControl1Change();
    // The memos are made when the window first shows (or a memo is asked for), not at
    // start-up: the window is created before the main window shows.
    void BuildMemos() const;

    std::function<void()> playClick_;
    PageControl* PageControl1;
    bool placed_ = false;
    mutable bool memosBuilt_ = false;
};

}  // namespace tolvane::ui
