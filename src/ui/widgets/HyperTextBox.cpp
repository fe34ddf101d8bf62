#include "ui/widgets/HyperTextBox.h"

#include "ui/Colors.h"

#include <QEnterEvent>
#include <QSignalBlocker>
#include <algorithm>

namespace tolvane::ui {

THyperTextBox::THyperTextBox(QWidget* parent) : QLineEdit(parent) {
    setFrame(true);
    SetTextColor(colorLeave_);
    connect(this, &QLineEdit::textEdited, this, &THyperTextBox::KeepWithinLimit);
    // textChanged comes before textEdited; programmatic changes only raise textChanged.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!isModified() || text.size() <= maxLength_) accepted_ = text;
    });
}

void THyperTextBox::SetColorLeave(const QColor& color) {
    colorLeave_ = color;
    if (!underMouse()) SetTextColor(color);
}

void THyperTextBox::SetEntryColors(const QColor& base, const QColor& highlight, const QColor& highlightedText) {
    QPalette p = palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, highlightedText);
    // The text colour of a box the program leaves empty stands in for a hint; none is shown.
    p.setColor(QPalette::PlaceholderText, colorLeave_);
    setPalette(p);
}

void THyperTextBox::SetTextColor(const QColor& color) { SetPaletteColor(*this, QPalette::Text, color); }

void THyperTextBox::enterEvent(QEnterEvent* event) {
    SetTextColor(colorEnter_);
    QLineEdit::enterEvent(event);
}

void THyperTextBox::leaveEvent(QEvent* event) {
    SetTextColor(colorLeave_);
    QLineEdit::leaveEvent(event);
}

// Like a limited edit box: an insertion that would pass the limit keeps only the characters
// that fit; deletions, and edits that do not lengthen the text, always go through.
void THyperTextBox::KeepWithinLimit(const QString& edited) {
    const QString before = accepted_;
    if (edited.size() <= maxLength_ || edited.size() <= before.size()) {
        accepted_ = edited;
        return;
    }
    const qsizetype shorter = std::min(before.size(), edited.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == edited[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    const qsizetype removed = before.size() - prefix - suffix;
    const QString inserted = edited.mid(prefix, edited.size() - prefix - suffix);
    const qsizetype room = std::max<qsizetype>(0, maxLength_ - (before.size() - removed));
    const QString kept = inserted.left(room);
    const QString result = before.left(prefix) + kept + before.mid(prefix + removed);
    accepted_ = result;
    {
        const QSignalBlocker block(this);
        setText(result);
        setModified(true);
    }
    setCursorPosition(static_cast<int>(prefix + kept.size()));
}

}  // namespace tolvane::ui
