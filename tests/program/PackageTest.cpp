// The Debian package made from this build by cpack: what it declares, where its files land,
// that lintian finds nothing wrong with it, that its desktop entry and AppStream file pass
// their validators, and that the program installed from it starts. It is installed into a
// throwaway root with dpkg -x, which touches nothing of the machine's own.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <sstream>
#include <string>

#include "RunProgram.h"
#include "TempPrefix.h"

namespace fs = std::filesystem;
using tolvane::test::EnvironmentWithoutDisplay;
using tolvane::test::ProgramRun;
using tolvane::test::RunProgram;

namespace {

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

ProgramRun RunTool(const QString& program, const QStringList& args) {
    return RunProgram(program, args, EnvironmentWithoutDisplay(), {}, 300000);
}

// The package is made once for all the tests here, in a folder of its own.
class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new fs::path(tolvane::test::MakeTempDir("package"));
        made = new ProgramRun(
            RunTool(QStringLiteral(TOLVANE_CPACK),
                    {"-G", "DEB", "--config", TOLVANE_BUILD_DIR "/CPackConfig.cmake", "-B", Q(*folder / "out")}));
        for (const auto& entry : fs::directory_iterator(*folder / "out"))
            if (entry.path().extension() == ".deb") deb = new fs::path(entry.path());
        if (deb) installed = new ProgramRun(RunTool(QStringLiteral("dpkg"), {"-x", Q(*deb), Q(Root())}));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder);
        delete folder;
        delete made;
        delete deb;
        delete installed;
    }
    void SetUp() override {
        ASSERT_EQ(made->status, 0) << made->out << made->err;
        ASSERT_NE(deb, nullptr) << "cpack made no .deb: " << made->out;
        ASSERT_EQ(installed->status, 0) << installed->err;
    }

    static fs::path Root() { return *folder / "root"; }
    static std::string Field(const char* name) {
        std::string value = RunTool(QStringLiteral("dpkg-deb"), {"-f", Q(*deb), QLatin1String(name)}).out;
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    static inline fs::path* folder = nullptr;
    static inline ProgramRun* made = nullptr;
    static inline fs::path* deb = nullptr;
    static inline ProgramRun* installed = nullptr;
};

TEST_F(DebianPackage, DeclaresWhatTheProgramNeeds) {
    EXPECT_EQ(Field("Package"), "tolvane");
    EXPECT_EQ(Field("Version"), TOLVANE_VERSION);
    // Read by dpkg-shlibdeps from what the program and its audio module link, and the
    // toolkit's platform plugins, which nothing links.
    const std::string depends = Field("Depends");
    for (const char* package : {"libc6", "libqt6widgets6", "libqt6network6", "libpulse0", "libxcb1", "qt6-qpa-plugins"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
    // Wine, and on PCs its 32-bit loader from the i386 architecture, which the description
    // tells how to add.
    EXPECT_NE(Field("Recommends").find("wine"), std::string::npos) << Field("Recommends");
    EXPECT_EQ(Field("Section"), "games");
    const std::string description = Field("Description");
    for (const char* step : {"dpkg --add-architecture i386", "wine32:i386"})
        EXPECT_NE(description.find(step), std::string::npos) << step << " in " << description;
}

// Debian's own checks of a package: no error, no warning (information and experimental tags
// pass). The hardening of the build (fortify, stack protector, relro, bindnow), the copyright
// file, the changelog and the manual page are among what lintian checks.
TEST_F(DebianPackage, LintianFindsNoErrorNorWarning) {
    const ProgramRun lintian = RunTool(QStringLiteral("lintian"), {"--fail-on", "error,warning", "--tag-display-limit",
                                                                   "0", "--display-info", Q(*deb)});
    EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
    std::istringstream lines(lintian.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << line;
    // A private module is no shared library of the system's: no ldconfig calls, no scripts.
    const std::string control = RunTool(QStringLiteral("dpkg-deb"), {"--info", Q(*deb)}).out;
    for (const char* script : {"postinst", "postrm", "triggers"})
        EXPECT_EQ(control.find(script), std::string::npos) << control;
}

TEST_F(DebianPackage, PutsItsFilesInTheStandardPlaces) {
    const fs::path usr = Root() / "usr";
    // The command is a link to the program, which has its audio module beside it.
    ASSERT_TRUE(fs::is_symlink(usr / "games/tolvane"));
    const fs::path program = fs::canonical(usr / "games/tolvane");
    EXPECT_EQ(program, fs::canonical(usr / "lib/games/tolvane/tolvane"));
    EXPECT_TRUE(fs::is_regular_file(program.parent_path() / "tolvane-audio.so"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/applications/tolvane.desktop"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/metainfo/org.tolvane.tolvane.metainfo.xml"));
    for (const char* document :
         {"share/doc/tolvane/copyright", "share/doc/tolvane/changelog.gz", "share/man/man6/tolvane.6.gz"})
        EXPECT_TRUE(fs::is_regular_file(usr / document)) << document;
}

// The icon at each size the desktop asks for: square, that size, with a transparent ground
// around an opaque picture.
TEST_F(DebianPackage, HasItsIconAtEverySizeWithTransparency) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        SCOPED_TRACE(folder);
        const QImage icon(Q(Root() / "usr/share/icons/hicolor" / folder / "apps/tolvane.png"));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(icon.pixelColor(size - 1, size - 1).alpha(), 0);
        EXPECT_EQ(icon.pixelColor(size / 2, size / 4).alpha(), 255);
    }
}

TEST_F(DebianPackage, DesktopEntryAndMetainfoPassTheirValidators) {
    const ProgramRun desktop =
        RunTool(QStringLiteral("desktop-file-validate"), {Q(Root() / "usr/share/applications/tolvane.desktop")});
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    EXPECT_EQ(desktop.out.find("error"), std::string::npos) << desktop.out;
    const ProgramRun metainfo =
        RunTool(QStringLiteral("appstreamcli"),
                {"validate", "--no-net", Q(Root() / "usr/share/metainfo/org.tolvane.tolvane.metainfo.xml")});
    EXPECT_EQ(metainfo.status, 0) << metainfo.out << metainfo.err;
}

TEST_F(DebianPackage, TheInstalledProgramStarts) {
    const ProgramRun version = RunTool(Q(Root() / "usr/games/tolvane"), {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "Tolvane II " TOLVANE_VERSION "\n");
    // Without a display it says so and ends, as the built program does; installed, it has no
    // set-up script to point to.
    const ProgramRun window = RunTool(Q(Root() / "usr/games/tolvane"), {});
    EXPECT_FALSE(window.crashed);
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.err.rfind("tolvane: a display is needed", 0), 0u) << window.err;
    EXPECT_EQ(window.err.find("setup.sh"), std::string::npos) << window.err;
    EXPECT_NE(window.err.find("desktop session"), std::string::npos) << window.err;
}

}  // namespace
