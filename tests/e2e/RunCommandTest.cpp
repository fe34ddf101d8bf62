// The run command on a machine without a display: it starts the real program on a virtual
// display, saves a screenshot of what shows first, says where, and stops it. What shows first
// is the window, or the message box of an error at start, which opens before the window (as
// "Unable to get ping handle." does for a user whom the system does not let send ICMP).
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <ostream>
#include <string>

#include "Pixels.h"
#include "RunProgram.h"
#include "TempPrefix.h"
#include "ping/IcmpEcho.h"

namespace fs = std::filesystem;

namespace {

enum class PrefixOption { None, MissingFolder, NotAPrefix };

struct RunCase {
    const char* name;
    const char* display;  // what DISPLAY holds: nullptr for unset, or a display nobody serves
    PrefixOption prefix;  // what --prefix names, if given
};

// Named in test output by its name alone.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunCommand : public ::testing::TestWithParam<RunCase> {
protected:
    void TearDown() override { fs::remove_all(home); }
    const fs::path home = tolvane::test::MakeTempDir("home");
};

TEST_P(RunCommand, WithoutADisplaySavesAScreenshotOfWhatShowsFirst) {
    const RunCase& c = GetParam();
    const fs::path build = TOLVANE_BUILD_DIR;
    const fs::path shot = build / "tolvane-screenshot.png";
    fs::remove(shot);

    QProcessEnvironment env = tolvane::test::EnvironmentWithoutDisplay();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    if (c.display) env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
    QStringList args{QString::fromStdString(build.string())};
    fs::path prefix = home / ".local/share/tolvane/prefix";
    if (c.prefix != PrefixOption::None) {
        // A game manager's prefix not made yet, or a folder that holds no prefix.
        prefix = home / (c.prefix == PrefixOption::MissingFolder ? "games/new prefix" : "not a prefix");
        if (c.prefix == PrefixOption::NotAPrefix) fs::create_directories(prefix);
        args << QStringLiteral("--prefix") << QString::fromStdString(prefix.string());
    }
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(TOLVANE_SOURCE_DIR "/scripts/run-tolvane"), args);
    ASSERT_TRUE(run.waitForFinished(120000));
    const std::string output = QString::fromUtf8(run.readAll()).toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output;
    EXPECT_NE(output.find(shot.string()), std::string::npos) << output;

    // A folder with no drive C: cannot hold the server file: that error's box opens at start.
    // Otherwise the window shows, unless this user may not send ICMP (then the ping's box).
    const bool box = c.prefix == PrefixOption::NotAPrefix || !tolvane::IcmpEcho().Available();
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull()) << output;
    if (box) {
        EXPECT_NE(output.find("message box"), std::string::npos) << output;
        EXPECT_NE(image.size(), QSize(300, 126));
        // A light box with dark text and the red error icon.
        const QRect all = image.rect();
        const int area = all.width() * all.height();
        EXPECT_GT(tolvane::ui::CountPixels(image, all, [](QColor p) { return p.lightness() > 200; }), area / 2);
        EXPECT_GT(tolvane::ui::CountPixels(image, all, tolvane::ui::IsDark), 30);
        EXPECT_GT(tolvane::ui::CountPixels(image, all, [](QColor p) { return p.red() > 150 && p.green() < 90; }), 20);
    } else {
        EXPECT_NE(output.find("Screenshot of the window"), std::string::npos) << output;
        EXPECT_EQ(image.size(), QSize(300, 126));
    }
    // The program ran on the prefix it was given, or on its own under the temporary home, and
    // made it with the server file; a folder that is no prefix stays as it was.
    EXPECT_EQ(fs::exists(prefix / "drive_c/windows/TL.dat"), c.prefix != PrefixOption::NotAPrefix);
    if (c.prefix == PrefixOption::NotAPrefix) {
        EXPECT_TRUE(fs::is_empty(prefix));
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, RunCommand,
                         ::testing::Values(RunCase{"DisplayUnset", nullptr, PrefixOption::None},
                                           RunCase{"DisplayUnreachable", ":4071", PrefixOption::None},
                                           RunCase{"PrefixNotThereYet", nullptr, PrefixOption::MissingFolder},
                                           RunCase{"PrefixWithoutDriveC", nullptr, PrefixOption::NotAPrefix}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
