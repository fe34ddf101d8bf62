#include "ui/WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace tolvane::ui {

QFont WindowFont() {
    // Worked out once: the font database does not change while the program runs.
    static const QFont font = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))) return QFont(QStringLiteral("MS Sans Serif"), 8);
        QFont standIn;
        for (const char* name : {"Liberation Sans", "DejaVu Sans"}) {
            if (QFontDatabase::hasFamily(QLatin1String(name))) {
                standIn.setFamily(QLatin1String(name));
                break;
            }
        }
        standIn.setPixelSize(11);
        return standIn;
    }();
    return font;
}

}  // namespace tolvane::ui
