/*
 * Helpers for reading screenshots: a per-channel colour match within a tolerance, and a count of
 * pixels in a rectangle that pass a test.
 */
#pragma once
// Looking at screenshots: colours that match within a tolerance, and counts of matching pixels.
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>
#include <functional>

namespace tolvane::ui {

// Red, green and blue may each differ by at most the tolerance, and alpha is ignored; with 24,
// (100,100,100) matches (120,76,100).
inline bool Near(QColor a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& match) {
    int n = 0;
    // QRect's bottom and right are inclusive, so all width × height pixels are tested.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixelColor(x, y))) ++n;
    return n;
}

inline bool IsWhite(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }
inline bool IsDark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

}  // namespace tolvane::ui
