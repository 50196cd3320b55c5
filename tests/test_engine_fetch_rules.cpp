// The rules of fetching the engine that need no server: which way Alt+M
// goes, the release's checksum lines, the Python the release build needs,
// and the texts each outcome gives.
#include <gtest/gtest.h>

#include <fstream>

#include "jobs/engine_setup/engine_fetch.h"
#include "jobs/keys.h"
#include "jobs/texts/engine_fetch_texts.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

TEST(EngineFetchRules, OnlyAnEngineInTheProgramsFolderUpdatesItself) {
    const fs::path base = fs::temp_directory_path() / "vt-fetch-way";
    fs::create_directories(base / "sub");
    struct Case {
        const char* why;
        fs::path engine;
        UpdateWay way;
    } cases[] = {
        {"beside the program", base / "yt-dlp", UpdateWay::engine_update},
        {"beside the program, named with a dot step", base / "sub" / ".." / "yt-dlp", UpdateWay::engine_update},
        {"a system package", "/usr/bin/yt-dlp", UpdateWay::fetch},
        {"a folder below the program's", base / "sub" / "yt-dlp", UpdateWay::fetch},
        {"none at all", {}, UpdateWay::fetch},
    };
    for (const Case& c : cases) EXPECT_EQ(update_way(c.engine, base), c.way) << c.why;
    fs::remove_all(base);
}

TEST(EngineFetchRules, TheChecksumIsTheLineOfTheFilesOwnName) {
    // SHA2-256SUMS of a release (2025.09.05), shortened: "<sha256>  <name>".
    const std::string sums =
        "2f3ef0a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e  yt-dlp\n"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA  yt-dlp.exe\r\n"
        "1111111111111111111111111111111111111111111111111111111111111111  yt-dlp.exe.zip\n"
        "2222222222222222222222222222222222222222222222222222222222222222 *yt-dlp_x86.exe\n"
        "nothex00000000000000000000000000000000000000000000000000000000000  yt-dlp_linux\n"
        "333  yt-dlp_macos\n";
    struct Case {
        const char* name;
        std::optional<std::string> digest;
    } cases[] = {
        {"yt-dlp", "2f3ef0a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e"},
        {"yt-dlp.exe", std::string(64, 'a')},  // upper case and CR LF taken
        {"yt-dlp_x86.exe", std::string(64, '2')},  // sha256sum's binary mark
        {"yt-dlp.ex", std::nullopt},               // no prefix match
        {"yt-dlp_linux", std::nullopt},            // not hex
        {"yt-dlp_macos", std::nullopt},            // too short
    };
    for (const Case& c : cases) EXPECT_EQ(checksum_for(sums, c.name), c.digest) << c.name;
}

TEST(EngineFetchRules, TheReleaseBuildNeedsPythonThreeNine) {
    struct Case {
        const char* output;
        RuntimeCheck::Kind kind;
        const char* found;
    } cases[] = {
        {"Python 3.11.2\n", RuntimeCheck::ok, "3.11.2"},  // Debian 12
        {"Python 3.9.0\n", RuntimeCheck::ok, "3.9.0"},
        {"Python 3.8.10\n", RuntimeCheck::too_old, "3.8.10"},
        {"Python 2.7.18\n", RuntimeCheck::too_old, "2.7.18"},
        {"Python 4.0\n", RuntimeCheck::ok, "4.0"},
        {"bash: python3: command not found\n", RuntimeCheck::missing, ""},
    };
    for (const Case& c : cases) {
        const RuntimeCheck r = python_version_check(c.output);
        EXPECT_EQ(r.kind, c.kind) << c.output;
        EXPECT_EQ(r.found, c.found) << c.output;
    }
}

TEST(EngineFetchRules, EveryFailureSaysWhatToDoNext) {
    const std::string key = alt_key(Key::Update);
    EngineFetchResult base;
    base.folder = "/opt/Vintaro Downloader/programm";
    base.engine = base.folder / "yt-dlp";
    base.max_bytes = 200ull * 1024 * 1024;
    base.http.status = 404;
    for (FetchFailure f : {FetchFailure::runtime_missing, FetchFailure::runtime_too_old,
                           FetchFailure::folder_not_writable, FetchFailure::not_in_sums,
                           FetchFailure::checksum_mismatch, FetchFailure::place_failed, FetchFailure::no_version}) {
        EngineFetchResult r = base;
        r.failure = f;
        EXPECT_NE(engine_fetch_outcome_text(r).find(key), std::string::npos) << engine_fetch_outcome_text(r);
    }
    for (HttpFailure h : {HttpFailure::not_https, HttpFailure::redirect_not_https, HttpFailure::no_connection,
                          HttpFailure::tls, HttpFailure::timeout, HttpFailure::http_status, HttpFailure::too_large,
                          HttpFailure::cut_short, HttpFailure::write_failed}) {
        EngineFetchResult r = base;
        r.failure = FetchFailure::download;
        r.http.failure = h;
        EXPECT_NE(engine_fetch_outcome_text(r).find(key), std::string::npos) << engine_fetch_outcome_text(r);
    }

    EngineFetchResult r = base;
    r.failure = FetchFailure::folder_not_writable;
    EXPECT_EQ(engine_fetch_outcome_text(r),
              "Das Modul kann nicht in den Ordner '/opt/Vintaro Downloader/programm' gelegt werden: Das Programm "
              "darf dort nicht schreiben. Bitte den Ordner des Programms an einen Ort verschieben, an dem es "
              "schreiben darf (zum Beispiel unter Dokumente). Danach " + key + " erneut drücken.");
    r = base;
    r.failure = FetchFailure::download;
    r.http.failure = HttpFailure::http_status;
    EXPECT_EQ(engine_fetch_outcome_text(r),
              "Das Modul yt-dlp konnte nicht geladen werden: der Server meldet für die Datei den Fehler 404. Es "
              "wurde nichts abgelegt. Bitte später mit " + key + " erneut versuchen.");
    r.http.failure = HttpFailure::too_large;
    EXPECT_NE(engine_fetch_outcome_text(r).find("größer als 200 MB"), std::string::npos);
    r = base;
    r.version = "2026.01.02";
    EXPECT_EQ(engine_fetch_outcome_text(r), "Modul geladen: yt-dlp 2026.01.02.");
    EXPECT_NE(engine_missing_text().find(key), std::string::npos);
}

}  // namespace
}  // namespace vt
