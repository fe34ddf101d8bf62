#include "ui/WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace tolvane::ui {

QFont WindowFont() {
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("MS Sans Serif"))) return QFont(QStringLiteral("MS Sans Serif"), 8);
    QFont font;
    for (const char* name : {"Liberation Sans", "DejaVu Sans"}) {
        if (families.contains(QLatin1String(name))) {
            font.setFamily(QLatin1String(name));
            break;
        }
    }
    font.setPixelSize(11);
    return font;
}

}  // namespace tolvane::ui
