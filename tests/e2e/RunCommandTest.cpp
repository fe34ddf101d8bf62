// The run command on a machine without a display: it starts the real program on a virtual
// display, saves a screenshot of its window, says where, and stops it.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "TempPrefix.h"

namespace {

// What DISPLAY holds: unset, or a display nobody serves.
class RunCommand : public ::testing::TestWithParam<const char*> {};

TEST_P(RunCommand, WithoutADisplaySavesAScreenshotOfTheWindow) {
    const std::filesystem::path build = TOLVANE_BUILD_DIR;
    const std::filesystem::path shot = build / "tolvane-screenshot.png";
    std::filesystem::remove(shot);
    const std::filesystem::path home = tolvane::test::MakeTempDir("home");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WINEPREFIX", "XDG_DATA_HOME", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    if (GetParam()) env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(GetParam()));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(TOLVANE_SOURCE_DIR "/scripts/run-tolvane"), {QString::fromStdString(build.string())});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromStdString(shot.string()))) << output.toStdString();

    const QImage image(QString::fromStdString(shot.string()));
    EXPECT_EQ(image.size(), QSize(300, 126));
    // The program ran on its own prefix under the temporary home and created the server file.
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/tolvane/prefix/drive_c/windows/TL.dat"));
    std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(Displays, RunCommand, ::testing::Values(nullptr, ":4071"),
                         [](const auto& info) { return std::string(info.param ? "Unreachable" : "Unset"); });

}  // namespace
