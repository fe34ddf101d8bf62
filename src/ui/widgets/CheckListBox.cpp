#include "ui/widgets/CheckListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <array>

namespace tolvane::ui {
namespace {

constexpr int kBoxSize = 11;
constexpr int kBoxLeft = 1;
// Close to the box, so that a name of 20 characters keeps its room beside the scroll bar.
constexpr int kTextLeft = kBoxLeft + kBoxSize + 2;

// Paints a row: a small check box at its left end, then the text, highlighted when selected.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.fontMetrics.horizontalAdvance(index.data().toString()) + kTextLeft + 2,
                TCheckListBox::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect row = option.rect;
        const QPalette& palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        const QRect box(row.left() + kBoxLeft, row.top() + (row.height() - kBoxSize) / 2, kBoxSize, kBoxSize);
        painter->fillRect(box, Qt::white);
        painter->setPen(QColor(0x80, 0x80, 0x80));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            painter->setPen(QPen(Qt::black, 1.6));
            painter->setRenderHint(QPainter::Antialiasing);
            const QPointF a(box.left() + 2.5, box.top() + 5.5), b(box.left() + 4.5, box.top() + 7.8),
                c(box.left() + 8.5, box.top() + 2.8);
            painter->drawPolyline(std::array<QPointF, 3>{a, b, c}.data(), 3);
            painter->setRenderHint(QPainter::Antialiasing, false);
        }
        const QRect textArea = row.adjusted(kTextLeft, 0, 0, 0);
        const QString text = index.data().toString();
        const QRect textBox(textArea.left(), row.top(),
                            std::min(textArea.width(), option.fontMetrics.horizontalAdvance(text) + 2), row.height());
        if (selected) painter->fillRect(textBox, palette.color(QPalette::Highlight));
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(textArea.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(palette.color(QPalette::Text), 1, Qt::DotLine));
            painter->drawRect(textBox.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};

// The vertical scroll bar, narrow so that the names keep their room, drawn flat in the list's
// palette: the groove and the arrow buttons in Button, the arrows and the thumb in ButtonText
// (an arrow turns to BrightText while pressed). Its parts lie where the style puts them, so
// that the style's own hit-testing meets what is drawn.
class ListScrollBar : public QScrollBar {
public:
    explicit ListScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

    QSize sizeHint() const override { return {TCheckListBox::kScrollBarWidth, QScrollBar::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const auto part = [&](QStyle::SubControl control) {
            return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
        };
        const QPalette& colours = palette();
        QPainter painter(this);
        painter.fillRect(rect(), colours.color(QPalette::Button));
        const bool sunken = option.state & QStyle::State_Sunken;
        DrawArrow(painter, part(QStyle::SC_ScrollBarSubLine), true,
                  colours.color(sunken && option.activeSubControls == QStyle::SC_ScrollBarSubLine
                                    ? QPalette::BrightText
                                    : QPalette::ButtonText));
        DrawArrow(painter, part(QStyle::SC_ScrollBarAddLine), false,
                  colours.color(sunken && option.activeSubControls == QStyle::SC_ScrollBarAddLine
                                    ? QPalette::BrightText
                                    : QPalette::ButtonText));
        // The thumb, one pixel in from each side of the groove.
        painter.fillRect(part(QStyle::SC_ScrollBarSlider).adjusted(1, 0, -1, 0), colours.color(QPalette::ButtonText));
    }

private:
    static void DrawArrow(QPainter& painter, const QRect& button, bool up, const QColor& colour) {
        if (button.isEmpty()) return;
        const int half = button.width() / 2;  // the arrow's half width: as wide as the bar
        const QPointF tip(button.left() + button.width() / 2.0, button.center().y() + (up ? -half / 2.0 : half / 2.0));
        const qreal base = tip.y() + (up ? half : -half);
        QPainterPath arrow;
        arrow.moveTo(tip);
        arrow.lineTo(tip.x() - half, base);
        arrow.lineTo(tip.x() + half, base);
        arrow.closeSubpath();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(arrow, colour);
        painter.restore();
    }
};

}  // namespace

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new ListScrollBar(this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    setItemDelegate(new RowDelegate(this));
    setContextMenuPolicy(Qt::PreventContextMenu);
    setDragEnabled(false);
}

void TCheckListBox::AddRow(const QString& text) {
    auto* item = new QListWidgetItem(text);
    // Not user-checkable: the list toggles marks itself, in the order the choice relies on.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(Qt::CheckStateRole, Qt::Unchecked);
    addItem(item);
    NameForAssistiveTools(item);
}

void TCheckListBox::NameForAssistiveTools(QListWidgetItem* item) {
    // The row says its server, and whether it is the current one (the check mark).
    const bool checked = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    item->setData(Qt::AccessibleTextRole, checked ? item->text() + QStringLiteral(", current server") : item->text());
    item->setData(Qt::AccessibleDescriptionRole, checked ? QStringLiteral("Current server") : QString());
}

void TCheckListBox::ClearRows() { clear(); }

int TCheckListBox::HighlightedRow() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TCheckListBox::SetHighlightedRow(int r) {
    if (r < 0 || r >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(r, QItemSelectionModel::ClearAndSelect);
}

bool TCheckListBox::IsChecked(int r) const {
    const QListWidgetItem* it = item(r);
    return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TCheckListBox::SetChecked(int r, bool checked) {
    if (QListWidgetItem* it = item(r)) {
        it->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
        NameForAssistiveTools(it);
    }
}

QRect TCheckListBox::CheckBoxRect(int r) const {
    const QListWidgetItem* it = item(r);
    if (!it) return {};
    // The whole square at the row's left end, as high as the row.
    const QRect row = visualItemRect(it);
    return QRect(row.left(), row.top(), kTextLeft - 1, row.height());
}

bool TCheckListBox::OnCheckBox(const QPoint& point, int* r) const {
    const QListWidgetItem* it = itemAt(point);
    if (!it) return false;
    *r = row(it);
    return CheckBoxRect(*r).contains(point);
}

void TCheckListBox::ToggleByUser(int r) {
    SetChecked(r, !IsChecked(r));
    emit ClickCheck();
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    int r = -1;
    const bool onBox = event->button() == Qt::LeftButton && OnCheckBox(point, &r);
    if (event->button() == Qt::LeftButton && itemAt(point)) {
        // The press highlights its row whatever the modifiers.
        setFocus(Qt::MouseFocusReason);
        SetHighlightedRow(row(itemAt(point)));
    } else {
        QListWidget::mousePressEvent(event);
    }
    if (onBox) ToggleByUser(r);
}

void TCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QListWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt delivers the second press of a double click as this event alone: it acts as a press
    // first, then as the double click.
    mousePressEvent(event);
    emit DoubleClick();
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const int r = HighlightedRow();
        if (r >= 0) ToggleByUser(r);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace tolvane::ui
