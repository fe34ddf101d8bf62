// One QApplication for every widget test of this executable, on the offscreen platform
// unless the caller chose another (the screenshot tests run under Xvfb).
#include <QApplication>
#include <gtest/gtest.h>

#include "LeakCheck.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    tolvane::test::CheckLeaksNow();
    return result;
}
