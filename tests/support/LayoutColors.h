#pragma once
// The colours as the window layout gives them (RGB), written out for tests to compare the
// widgets and the screen with: a test that took them from the program would pass with a
// wrong colour.
#include <QColor>

namespace tolvane::test::layout {

inline const QColor kGreen = QColor::fromRgb(0x00EC00);
inline const QColor kNavy = QColor::fromRgb(0x060042);
inline const QColor kSlate = QColor::fromRgb(0x373755);
inline const QColor kLime = QColor::fromRgb(0x00FF00);
inline const QColor kSilver = QColor::fromRgb(0xC0C0C0);
inline const QColor kGrey = QColor::fromRgb(0x808080);
inline const QColor kWhite = QColor::fromRgb(0xFFFFFF);
inline const QColor kBlack = QColor::fromRgb(0x000000);

}  // namespace tolvane::test::layout
