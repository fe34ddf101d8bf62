#pragma once
// The colours of the main window and of the quick-help window's memos.
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace tolvane::ui {

inline const QColor kGreen{0x00, 0xEC, 0x00};
inline const QColor kNavy{0x06, 0x00, 0x42};
inline const QColor kSlate{0x37, 0x37, 0x55};
inline const QColor kLime{0x00, 0xFF, 0x00};
inline const QColor kDarkGreen{0x00, 0x80, 0x00};
inline const QColor kSilver{0xC0, 0xC0, 0xC0};
inline const QColor kGrey{0x80, 0x80, 0x80};
inline const QColor kWhite{0xFF, 0xFF, 0xFF};
inline const QColor kBlack{0x00, 0x00, 0x00};

// Sets one colour of a widget's palette.
inline void SetPaletteColor(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
    QPalette p = widget.palette();
    p.setColor(role, color);
    widget.setPalette(p);
}

}  // namespace tolvane::ui
