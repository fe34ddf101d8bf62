/*
 * Draws a strip of equal-width tabs through the style, wrapped into rows, and turns presses,
 * pointer moves and arrow keys into a current tab. tabsPerRow divides the width by tabWidth_ and
 * never goes below one; tabRect, tabAt, rowCount and painting all build on it. Choices by the user
 * go through choose, which raises currentChanged, while setCurrentIndex changes the same state
 * silently. The accessible description follows the current tab's text.
 */
#include "ui/widgets/WrappingTabBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

namespace tolvane::ui {

WrappingTabBar::WrappingTabBar(QWidget* parent) : QWidget(parent) {
    // Tracking lets mouseMoveEvent see moves with no button held, which hovering needs.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int WrappingTabBar::addTab(const QString& text) {
    tabs_.append(text);
    // The first tab becomes current at once, so whenever there are tabs one of them is current.
    if (current_ < 0) {
        current_ = 0;
        setAccessibleDescription(text);
    }
    updateGeometry();
    update();
    return count() - 1;
}

void WrappingTabBar::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    setAccessibleDescription(tabText(index));
    update();
}

void WrappingTabBar::setTabWidth(int width) {
    // Kept at least 1 so that perRowForWidth never divides by zero.
    tabWidth_ = qMax(1, width);
    updateGeometry();
    update();
}

int WrappingTabBar::perRowForWidth(int width) const { return qMax(1, width / tabWidth_); }

int WrappingTabBar::tabsPerRow() const { return perRowForWidth(width()); }

int WrappingTabBar::rowCount() const { return (count() + tabsPerRow() - 1) / tabsPerRow(); }

int WrappingTabBar::heightForWidth(int width) const {
    const int perRow = perRowForWidth(width);
    // Rounds up: 3 tabs at 2 per row (width 130, tab 61) give (3 + 1) / 2 = 2 rows, 40 pixels; no
    // tabs give 0.
    return (count() + perRow - 1) / perRow * kRowHeight;
}

QSize WrappingTabBar::sizeHint() const { return {tabWidth_ * qMax(1, count()), kRowHeight}; }

QSize WrappingTabBar::minimumSizeHint() const { return {tabWidth_, kRowHeight}; }

QRect WrappingTabBar::tabRect(int index) const {
    if (index < 0 || index >= count()) return {};
    const int perRow = tabsPerRow();
    // Row by row from the top left: with 2 per row, tab 2 starts the second row at (0, 20).
    return {index % perRow * tabWidth_, index / perRow * kRowHeight, tabWidth_, kRowHeight};
}

int WrappingTabBar::tabAt(const QPoint& point) const {
    for (int i = 0; i < count(); ++i)
        if (tabRect(i).contains(point)) return i;
    return -1;
}

void WrappingTabBar::choose(int index) {
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    setAccessibleDescription(tabText(index));
    update();
    emit currentChanged(index);
}

void WrappingTabBar::stepCurrent(int delta) {
    if (count() == 0) return;
    // The second modulo brings a negative sum into range: current 0, delta -1 and 3 tabs give (-1
    // + 3) % 3 = 2, the last tab.
    choose(((current_ + delta) % count() + count()) % count());
}

void WrappingTabBar::setHovered(int index) {
    if (index == hovered_) return;
    hovered_ = index;
    update();
}

void WrappingTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int perRow = tabsPerRow();
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        option.initFrom(this);
        option.rect = tabRect(i);
        option.text = tabs_[i];
        option.shape = QTabBar::RoundedNorth;
        // initFrom sets hover and focus for the whole widget; they are cleared here and set again
        // only on the tab they belong to.
        option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
        const int column = i % perRow;
        const bool rowEnds = column == perRow - 1 || i == count() - 1;
        // A tab that both starts and ends its row is OnlyOneTab: at 2 per row with 3 tabs, tab 2
        // alone on the second row.
        option.position = column == 0 && rowEnds ? QStyleOptionTab::OnlyOneTab
                          : column == 0          ? QStyleOptionTab::Beginning
                          : rowEnds              ? QStyleOptionTab::End
                                                 : QStyleOptionTab::Middle;
        if (i == current_) {
            option.state |= QStyle::State_Selected;
            if (hasFocus()) option.state |= QStyle::State_HasFocus;
        }
        if (i == hovered_) {
            option.state |= QStyle::State_MouseOver;
            // The hovered caption is drawn in the palette's Highlight colour.
            option.palette.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
        }
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    }
}

void WrappingTabBar::mousePressEvent(QMouseEvent* event) {
    const int index = tabAt(event->position().toPoint());
    // A press that hits no tab, such as in the empty end of a short last row, goes to the base
    // handler.
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    choose(index);
}

void WrappingTabBar::mouseMoveEvent(QMouseEvent* event) {
    setHovered(tabAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void WrappingTabBar::leaveEvent(QEvent* event) {
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void WrappingTabBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Arrow moves do not wrap: a target outside the tabs, such as Left on tab 0 or Down from the
    // last row, is ignored by choose.
    case Qt::Key_Left: choose(current_ - 1); break;
    case Qt::Key_Right: choose(current_ + 1); break;
    case Qt::Key_Up: choose(current_ - tabsPerRow()); break;
    case Qt::Key_Down: choose(current_ + tabsPerRow()); break;
    default: QWidget::keyPressEvent(event); return;
    }
}

}  // namespace tolvane::ui
