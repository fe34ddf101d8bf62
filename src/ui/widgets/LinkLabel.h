#pragma once
// A label that opens its HREF target (a fixed address) when the left button is pressed on it,
// or Space or Enter while it has the focus. Assistive tools see a link named by its caption.
#include <QLabel>
#include <QString>

#include "ui/LinkOpener.h"

namespace tolvane::ui {

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    // The opener must outlive the label; its result is ignored.
    TLinkLabel(const QString& caption, QString href, LinkOpener& opener, QWidget* parent = nullptr);

    const QString& HREF() const { return href_; }
    // Opens the target, as a press does.
    void Open();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString href_;
    LinkOpener& opener_;
    bool keyboardFocus_ = false;
};

}  // namespace tolvane::ui
