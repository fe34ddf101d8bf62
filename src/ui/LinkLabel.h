#pragma once
// A label that opens its HREF target (a fixed address) when the left button is pressed on it.
#include <QLabel>
#include <QString>
#include <functional>

namespace tolvane::ui {

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    using Opener = std::function<void(const QString& address)>;

    TLinkLabel(const QString& caption, QString href, QWidget* parent = nullptr);

    const QString& HREF() const { return href_; }
    // Defaults to the desktop's handler for the address; its result is ignored.
    void SetOpener(Opener opener) { opener_ = std::move(opener); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString href_;
    Opener opener_;
};

}  // namespace tolvane::ui
