#pragma once
// A text label that acts as a button: no frame, its background colour behind the text,
// the text recoloured to ColorEnter while the pointer is over it and to ColorLeave after.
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

signals:
    // A left-button press and release on the label.
    void Click();
    // Any button pressed; the point is relative to the label.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);
    void MouseMove(Qt::KeyboardModifiers modifiers, QPoint point);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void SetTextColor(const QColor& color);

    QColor colorEnter_;
    QColor colorLeave_;
    bool leftPressed_ = false;
};

}  // namespace tolvane::ui
