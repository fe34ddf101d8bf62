/*
 * Keeps a WrappingTabBar and a QStackedWidget on the same index. A user's choice in the bar moves
 * the stack and then raises changed, while setCurrentIndex moves both without a signal. The bar
 * takes the top rows for the present width, and the stack sits inside the styled frame below,
 * kPageInset pixels in from each side.
 */
#include "ui/widgets/PageControl.h"

#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include "ui/widgets/WrappingTabBar.h"

namespace tolvane::ui {

PageControl::PageControl(QWidget* parent)
    : QWidget(parent), tabBar_(new WrappingTabBar(this)), pages_(new QStackedWidget(this)) {
    connect(tabBar_, &WrappingTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        // Raised after the stack has switched, so a receiver already finds the new page current.
        emit changed(index);
    });
}

int PageControl::addPage(QWidget* page, const QString& caption) {
    pages_->addWidget(page);
    const int index = tabBar_->addTab(caption);
    // Laid out again at once, because one more tab may add a row to the bar.
    layoutChildren();
    return index;
}

int PageControl::count() const { return pages_->count(); }

QWidget* PageControl::page(int index) const { return pages_->widget(index); }

int PageControl::currentIndex() const { return pages_->currentIndex(); }

void PageControl::setCurrentIndex(int index) {
    // An index out of range leaves both bar and pages as they were.
    if (index < 0 || index >= count()) return;
    tabBar_->setCurrentIndex(index);
    pages_->setCurrentIndex(index);
}

QRect PageControl::frameRect() const {
    // The frame starts below as many rows as the width needs: 3 tabs of 61 pixels in a width of
    // 130 fit 2 per row, so 2 rows and a top of 40.
    const int top = tabBar_->heightForWidth(width());
    return {0, top, width(), height() - top};
}

void PageControl::layoutChildren() {
    tabBar_->setGeometry(0, 0, width(), tabBar_->heightForWidth(width()));
    const QRect frame = frameRect();
    pages_->setGeometry(frame.adjusted(kPageInset, kPageInset, -kPageInset, -kPageInset));
}

void PageControl::resizeEvent(QResizeEvent*) { layoutChildren(); }

void PageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.rect = frameRect();
    option.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

}  // namespace tolvane::ui
