#pragma once
// A one-line text box. What the user types or pastes is limited to MaxLength characters;
// text the program puts in with setText is kept whole.
#include <QColor>
#include <QLineEdit>

namespace tolvane::ui {

class THyperTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit THyperTextBox(QWidget* parent = nullptr);

    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = length; }

    QColor ColorEnter() const { return colorEnter_; }
    QColor ColorLeave() const { return colorLeave_; }
    void SetColorEnter(const QColor& color) { colorEnter_ = color; }
    void SetColorLeave(const QColor& color);
    // The entry field's own background and selection colours, set with the text's so that the
    // box reads the same whatever the desktop's palette.
    void SetEntryColors(const QColor& base, const QColor& highlight, const QColor& highlightedText);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void KeepWithinLimit(const QString& edited);
    void SetTextColor(const QColor& color);

    int maxLength_ = 32767;
    QString accepted_;  // the text before the user's latest edit
    QColor colorEnter_{Qt::black};
    QColor colorLeave_{Qt::black};
};

}  // namespace tolvane::ui
