#pragma once
// A label that opens its HREF target (a fixed address) when the left button is pressed on it.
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

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString href_;
    LinkOpener& opener_;
};

}  // namespace tolvane::ui
