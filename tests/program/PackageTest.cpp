// The Debian package made from this build by cpack: what it declares, where its files land,
// that its desktop entry and AppStream file pass their validators, and that the program
// installed from it starts. It is installed into a throwaway root with dpkg -x, which touches
// nothing of the machine's own.
#include <gtest/gtest.h>

#include <filesystem>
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
    EXPECT_NE(Field("Recommends").find("wine"), std::string::npos) << Field("Recommends");
}

TEST_F(DebianPackage, PutsItsFilesInTheStandardPlaces) {
    const fs::path usr = Root() / "usr";
    // The command is a link to the program, which has its audio module beside it.
    ASSERT_TRUE(fs::is_symlink(usr / "bin/tolvane"));
    const fs::path program = fs::canonical(usr / "bin/tolvane");
    EXPECT_EQ(program, fs::canonical(usr / "lib/tolvane/tolvane"));
    EXPECT_TRUE(fs::is_regular_file(program.parent_path() / "tolvane-audio.so"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/applications/tolvane.desktop"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/icons/hicolor/32x32/apps/tolvane.png"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/metainfo/org.tolvane.tolvane.metainfo.xml"));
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
    const ProgramRun version = RunTool(Q(Root() / "usr/bin/tolvane"), {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "Tolvane II " TOLVANE_VERSION "\n");
    // Without a display it says so and ends, as the built program does.
    const ProgramRun window = RunTool(Q(Root() / "usr/bin/tolvane"), {});
    EXPECT_FALSE(window.crashed);
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.err.rfind("tolvane: a display is needed", 0), 0u) << window.err;
}

}  // namespace
