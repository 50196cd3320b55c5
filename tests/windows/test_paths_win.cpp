// Windows forms of the fixed paths and of finding yt-dlp.exe.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/ytdlp/locate.h"
#include "jobs/program_paths.h"
#include "base/utf8.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Each row is one executable path with the two folders expected from it: base holds the executable
// and root is the parent of base. The settings file and the download folder hang off root, the
// sound file off base, so C:/Vintaro/programm holds the sound and C:/Vintaro the settings.
TEST(WindowsPaths, FixedPathsFromTheExecutable) {
    struct Case {
        const wchar_t* exe;
        const wchar_t* base;
        const wchar_t* root;
    };
    const Case cases[] = {
        {L"C:\\Programme\\Vintaro\\programm\\vintaro-downloader.exe", L"C:\\Programme\\Vintaro\\programm",
         L"C:\\Programme\\Vintaro"},
        {L"C:/Vintaro/programm/vintaro-downloader.exe", L"C:/Vintaro/programm", L"C:/Vintaro"},
        {L"\\\\server\\freigabe\\VT\\programm\\vintaro-downloader.exe", L"\\\\server\\freigabe\\VT\\programm",
         L"\\\\server\\freigabe\\VT"},
        // In a drive's root the root is its own parent.
        {L"D:\\vintaro-downloader.exe", L"D:\\", L"D:\\"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(u8string_of(c.exe));
        AppPaths p = compute_paths(c.exe);
        EXPECT_EQ(p.BASE_DIR, fs::path(c.base));
        EXPECT_EQ(p.ROOT_DIR, fs::path(c.root));
        EXPECT_EQ(p.CONFIG_FILE, fs::path(c.root) / L"VT-Config.ini");
        EXPECT_EQ(p.DEFAULT_DOWNLOAD_DIR, fs::path(c.root) / L"downloads");
        EXPECT_EQ(p.SOUND_FILE, fs::path(c.base) / L"fertig.wav");
    }
}

TEST(WindowsPaths, EngineBesideTheProgramThenOnThePath) {
    const test::TempFolder folder;
    const fs::path& d = folder.path;
    const fs::path programm = d / u8"J\u00fcrgen" / "programm";
    for (const fs::path& sub : {programm, d / "bin1", d / "bin2"}) fs::create_directories(sub);
    std::ofstream(d / "bin1" / "yt-dlp") << "ohne Endung";  // not what Windows runs
    std::ofstream(d / "bin2" / "yt-dlp.exe") << "MZ";
    // bin1 stands before bin2, so a lookup that accepted the bare name "yt-dlp" would stop there
    // and fail the test. The empty and relative elements must be passed over.
    const std::string path_var = ";relativ\\bin;" + u8string_of(d / "bin1") + ";" + u8string_of(d / "bin2") + ";";

    EXPECT_EQ(locate_engine(programm, path_var), d / "bin2" / "yt-dlp.exe");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next lookup. With path_var unchanged, only this file can move the result from bin2 to
    // programm.
    std::ofstream(programm / "yt-dlp.exe") << "MZ";
    EXPECT_EQ(locate_engine(programm, path_var), programm / "yt-dlp.exe");
    // "leer" is never created: a program folder that does not exist gives an empty path.
    EXPECT_EQ(locate_engine(d / "leer", ";relativ\\bin;;"), fs::path()) << "relative and empty elements";
}

}  // namespace
}  // namespace vt
