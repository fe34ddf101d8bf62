// The reference for the start-up benchmark: an empty Qt window of the main window's size.
//   startup_empty_window          the empty window
//   startup_empty_window label    the same with one text label (what the first text costs)
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "FirstPaint.h"

int main(int argc, char** argv) {
    const bool label = argc > 1 && std::strcmp(argv[1], "label") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(300, 126);
    if (label) new QLabel(QStringLiteral("Current Server"), &window);
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
