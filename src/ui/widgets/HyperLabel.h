#pragma once
// A text label that acts as a button: no frame, its background colour behind the text,
// the text recoloured to ColorEnter while the pointer is over it and to ColorLeave after.
// To the keyboard it is a button too: Tab reaches it, Space and Enter press it, and a dotted
// rectangle marks it while the keyboard is in use. To assistive tools it is a push button named
// by its text, whose press action does what a key press does.
#include <QColor>
#include <QLabel>
#include <QPoint>

namespace tolvane::ui {

class THyperLabel : public QLabel {
    Q_OBJECT
public:
    explicit THyperLabel(const QString& caption, QWidget* parent = nullptr);

    QColor ColorEnter() const { return colorEnter_; }
    QColor ColorLeave() const { return colorLeave_; }
    void SetColorEnter(const QColor& color);
    void SetColorLeave(const QColor& color);
    void SetBackground(const QColor& color);
    QColor TextColor() const;
    // Back to the ColorLeave colour while the pointer stays on the label.
    void ShowColorLeave() { SetTextColor(colorLeave_); }

    // A button that opens a menu: the Down key presses it too.
    void SetOpensMenu(bool opensMenu) { opensMenu_ = opensMenu; }
    bool OpensMenu() const { return opensMenu_; }
    // Whether the dotted focus rectangle shows: the label has the focus and the keyboard put it there.
    bool ShowsFocusMark() const { return hasFocus() && keyboardFocus_; }
    // Presses the label as a key does.
    void Press() { emit KeyPress(); }
    // The same from the event loop (assistive tools' press action).
    void PressLater();

signals:
    // A left-button press and release on the label.
    void Click();
    // Space or Enter (or Down on a menu button) while it has the focus, or an assistive tool's press.
    void KeyPress();
    // Any button pressed; the point is relative to the label.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);
    void MouseMove(Qt::KeyboardModifiers modifiers, QPoint point);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetTextColor(const QColor& color);

    QColor colorEnter_;
    QColor colorLeave_;
    bool leftPressed_ = false;
    bool opensMenu_ = false;
    bool keyboardFocus_ = false;
};

}  // namespace tolvane::ui
