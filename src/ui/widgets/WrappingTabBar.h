#pragma once
// A strip of fixed-width tabs that wraps onto as many rows as the width needs, the first
// row at the top. A tab's caption lights up while the pointer is over it.
#include <QStringList>
#include <QWidget>

namespace tolvane::ui {

class WrappingTabBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDefaultTabWidth = 61;
    static constexpr int kRowHeight = 20;

    explicit WrappingTabBar(QWidget* parent = nullptr);

    int addTab(const QString& text);
    int count() const { return static_cast<int>(tabs_.size()); }
    QString tabText(int index) const { return tabs_.value(index); }

    int currentIndex() const { return current_; }
    // Selects a tab from the program: no currentChanged.
    void setCurrentIndex(int index);

    // Moves to the tab that many places on, round from the last to the first and back, as the
    // user's choice (Ctrl+Tab).
    void stepCurrent(int delta);

    int tabWidth() const { return tabWidth_; }
    void setTabWidth(int width);

    int tabsPerRow() const;
    int rowCount() const;
    QRect tabRect(int index) const;
    int tabAt(const QPoint& point) const;  // -1 where there is no tab
    int hoveredIndex() const { return hovered_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose another tab (mouse or keyboard); not raised for the tab already current.
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int perRowForWidth(int width) const;
    void choose(int index);
    void setHovered(int index);

    QStringList tabs_;
    int current_ = -1;
    int hovered_ = -1;
    int tabWidth_ = kDefaultTabWidth;
};

}  // namespace tolvane::ui
