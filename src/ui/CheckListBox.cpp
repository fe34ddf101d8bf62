/*
 * Shows a single-selection list with a fixed row height whose check marks only this class toggles,
 * since the items are not user-checkable. A left press highlights its row and, on the check
 * square, toggles the mark and emits ClickCheck. Space toggles the highlighted row the same way. A
 * left double click is handled as a press and then emits DoubleClick, so a double click on the
 * square also toggles once more.
 */
#include "ui/CheckListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

namespace tolvane::ui {
namespace {

// Keeps the style's width but forces every row to kRowHeight, which setUniformItemSizes relies on.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), TCheckListBox::kRowHeight};
    }
};

}  // namespace

// No frame, no editing, no context menu and no drag; scrolling moves whole rows.
TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    // The delegate is parented to the list, which deletes it.
    setItemDelegate(new RowDelegate(this));
    setContextMenuPolicy(Qt::PreventContextMenu);
    setDragEnabled(false);
}

void TCheckListBox::AddRow(const QString& text) {
    auto* item = new QListWidgetItem(text);
    // Not user-checkable: the list toggles marks itself, in the order the choice relies on.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Setting a check state is what makes the view draw the indicator, even without
    // ItemIsUserCheckable.
    item->setData(Qt::CheckStateRole, Qt::Unchecked);
    addItem(item);
}

void TCheckListBox::ClearRows() { clear(); }

int TCheckListBox::HighlightedRow() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    // -1 when nothing is selected; otherwise the row of the first selected item.
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TCheckListBox::SetHighlightedRow(int r) {
    // An out-of-range row, -1 included, clears the highlight instead.
    if (r < 0 || r >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(r, QItemSelectionModel::ClearAndSelect);
}

bool TCheckListBox::IsChecked(int r) const {
    const QListWidgetItem* it = item(r);
    // A missing row reads as unchecked.
    return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TCheckListBox::SetChecked(int r, bool checked) {
    // A missing row is ignored.
    if (QListWidgetItem* it = item(r)) it->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
}

// Builds the same option the view paints with, so the style places the indicator where it is
// drawn.
QRect TCheckListBox::CheckBoxRect(int r) const {
    const QListWidgetItem* it = item(r);
    if (!it) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(it);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = it->text();
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    // The whole square at the row's left end counts, as high as the row.
    return QRect(option.rect.left(), option.rect.top(), box.right() - option.rect.left() + 2, option.rect.height());
}

bool TCheckListBox::OnCheckBox(const QPoint& point, int* r) const {
    const QListWidgetItem* it = itemAt(point);
    if (!it) return false;
    *r = row(it);
    return CheckBoxRect(*r).contains(point);
}

void TCheckListBox::ToggleByUser(int r) {
    // Flips the mark before emitting, so ClickCheck handlers read the new state.
    SetChecked(r, !IsChecked(r));
    emit ClickCheck();
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    int r = -1;
    // The hit test runs before the highlight changes, against the layout the user pressed on.
    const bool onBox = event->button() == Qt::LeftButton && OnCheckBox(point, &r);
    if (event->button() == Qt::LeftButton && itemAt(point)) {
        // The press highlights its row whatever the modifiers.
        setFocus(Qt::MouseFocusReason);
        SetHighlightedRow(row(itemAt(point)));
    } else {
        // Other buttons, and presses below the last row, get QListWidget's handling.
        QListWidget::mousePressEvent(event);
    }
    // The toggle comes after the highlight, so a ClickCheck handler reading HighlightedRow finds
    // the pressed row.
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
    // Emitted after the press handling, so the highlight is already on the clicked row.
    emit DoubleClick();
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
    // Only a plain Space toggles; accepting it keeps the base class from acting on it too.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const int r = HighlightedRow();
        if (r >= 0) ToggleByUser(r);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace tolvane::ui
