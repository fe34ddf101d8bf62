/*
 * Formats error texts for the top-level handler and shows them, converted from Windows-1252, in a
 * modal box.
 */
#include "ui/ErrorBox.h"

#include "platform/Cp1252.h"
#include "ui/MessageBox.h"

namespace tolvane::ui {

std::string WithFullStop(std::string text) {
    // Example: "Disk full" ends in 'l', which is above '.', so it becomes "Disk full."; "Failed!"
    // and "x." are left as they are.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

void ShowErrorBox(const std::string& text, QWidget* parent) {
    MessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle),
                   QString::fromStdString(platform::Utf8FromCp1252(text)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace tolvane::ui
