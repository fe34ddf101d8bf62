#include "ui/ErrorBox.h"

#include <QMessageBox>

#include "platform/Cp1252.h"

namespace tolvane::ui {

std::string WithFullStop(std::string text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

void ShowErrorBox(const std::string& text, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle),
                    QString::fromStdString(platform::Utf8FromCp1252(text)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace tolvane::ui
