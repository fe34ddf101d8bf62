#pragma once
// Pages behind a wrapping tab strip: the strip on top, the current page in a frame below.
#include <QWidget>

class QStackedWidget;

namespace tolvane::ui {

class WrappingTabBar;

class PageControl : public QWidget {
    Q_OBJECT

public:
    // Space between the frame's edge and a page.
    static constexpr int kPageInset = 4;

    explicit PageControl(QWidget* parent = nullptr);

    // Takes ownership of the page.
    int addPage(QWidget* page, const QString& caption);
    int count() const;
    QWidget* page(int index) const;
    int currentIndex() const;
    // Shows a page from the program: no changed().
    void setCurrentIndex(int index);
    WrappingTabBar* tabBar() const { return tabBar_; }

signals:
    // The user switched to another page; raised once the new page shows.
    void changed(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect frameRect() const;
    void layoutChildren();

    WrappingTabBar* tabBar_;
    QStackedWidget* pages_;
};

}  // namespace tolvane::ui
