#include "ui/WindowFont.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace tolvane::ui {
namespace {

constexpr const char* kOriginal = "MS Sans Serif";

// The family to use, looked up once: the font database does not change while the program runs.
// Empty when none of the stand-ins is there either (then the default sans font serves).
const QString& Family() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {kOriginal, "Liberation Sans", "DejaVu Sans"})
            if (installed.contains(QLatin1String(name))) return QString::fromLatin1(name);
        return QString();
    }();
    return family;
}

}  // namespace

QFont WindowFont() {
    const QString& family = Family();
    if (family == QLatin1String(kOriginal)) return QFont(family, 8);
    QFont font;
    if (!family.isEmpty()) font.setFamily(family);
    font.setPixelSize(11);
    return font;
}

}  // namespace tolvane::ui
