// The platform's HTTPS client (libcurl on Linux, WinHTTP under wine) against
// the loopback release server (tests/fixtures/release_server.py): redirects
// in every form a Location may take, only ever to https; one total time for
// connecting, headers and body; and a stop that leaves nothing behind
// (LeakSanitizer in a VT_SANITIZE build; the process's handle count on
// Windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "engine/net/http.h"
#include "tests/loopback_release.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vt {
namespace {

namespace fs = std::filesystem;

// RFC 3986, 5.4: the normative examples against its base, and the forms a
// server's Location takes.
TEST(ResolveLocation, FollowsTheReferenceResolutionOfTheUriStandard) {
    const std::string base = "http://a/b/c/d;p?q";
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q"},
        {"g#s", "http://a/b/c/g"},
        {";x", "http://a/b/c/;x"},
        {"", ""},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"http:g", "http:g"},
    };
    for (const auto& [ref, want] : cases) EXPECT_EQ(resolve_location(base, ref), want) << ref;

    const std::string from = "https://release.host:8443/dl/latest/yt-dlp";
    const std::pair<const char*, const char*> served[] = {
        {"https://cdn.host/x/yt-dlp", "https://cdn.host/x/yt-dlp"},
        {"//cdn.host/x/yt-dlp", "https://cdn.host/x/yt-dlp"},
        {"/x/yt-dlp", "https://release.host:8443/x/yt-dlp"},
        {"yt-dlp-2", "https://release.host:8443/dl/latest/yt-dlp-2"},
        {"../v1/yt-dlp", "https://release.host:8443/dl/v1/yt-dlp"},
        {" /x ", "https://release.host:8443/x"},
        {"http://cdn.host/x", "http://cdn.host/x"},  // resolved; refused by the client
    };
    for (const auto& [ref, want] : served) EXPECT_EQ(resolve_location(from, ref), want) << ref;
}

struct Server : test::LoopbackServer {
    std::string url(const std::string& prefix, const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(main_port) + "/" + prefix + "/releases/download/" + TAG +
               "/" + name();
    }
    // The latest release on the server, and the name of a file in it.
    static constexpr const char* TAG = "2026.08.19";
    static std::string name() {
#ifdef _WIN32
        return "yt-dlp.exe";
#else
        return "yt-dlp_linux";
#endif
    }
    HttpOptions options() const {
        HttpOptions o;
        o.trust = anchor.get();
        return o;
    }
};

// The file as the server sends it for the latest tag: each tag's file
// ends in a line that names the tag.
std::string served_file() {
    std::ifstream in(u8path_of(std::getenv("VT_RELEASE_SERVED_FILE")), std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return file.empty() ? file : file + "\n# release " + Server::TAG + "\n";
}

class Https : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.running()) GTEST_SKIP() << "VT_RELEASE_SERVER_DIR names no running release server";
    }
    Server server;
};

TEST_F(Https, RedirectsInEveryFormLeadOnlyToHttps) {
    const std::string file = served_file();
    ASSERT_FALSE(file.empty());
    struct Case {
        const char* prefix;
        HttpFailure failure;
    };
    const Case cases[] = {
        {"redirect", HttpFailure::none},           // absolute, to another port
        {"protocol-relative", HttpFailure::none},  // "//127.0.0.1:<port>/..."
        {"absolute-path", HttpFailure::none},      // "/ok/..."
        {"relative", HttpFailure::none},           // "../../../../ok/..."
        {"to-http", HttpFailure::redirect_not_https},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        HttpStop stop;
        std::string body;
        const HttpResult r = http_get(server.url(c.prefix), server.options(), stop, [&](const char* d, std::size_t n) {
            body.append(d, n);
            return true;
        });
        EXPECT_EQ(r.failure, c.failure) << r.detail;
        if (c.failure == HttpFailure::none) {
            EXPECT_EQ(r.status, 200);
            EXPECT_TRUE(body == file) << body.size() << " bytes";
        } else {
            EXPECT_TRUE(body.empty());
        }
    }
}

// The server's certificate counts only where its anchor is given and only
// for the name it was made for; a stranger's certificate of the same name as
// the anchor does not do, nor the system's store, which does not know it and
// which no variable of the environment changes.
TEST_F(Https, OnlyTheGivenAnchorVouchesAndOnlyForItsName) {
    const test::PemAnchor stranger(server.state / "stranger.pem");
    struct Case {
        const char* why;
        const TrustAnchor* trust;
        const char* host;
        HttpFailure failure;
        bool environment = false;
    } cases[] = {
        {"the server's own certificate as the anchor", server.anchor.get(), "127.0.0.1", HttpFailure::none},
        {"the system's store", nullptr, "127.0.0.1", HttpFailure::tls},
        {"a stranger's certificate as the anchor", &stranger, "127.0.0.1", HttpFailure::tls},
        {"a name the certificate is not for", server.anchor.get(), "localhost", HttpFailure::tls},
        {"the system's store, with the variables that name certificate files for libcurl's and OpenSSL's tools "
         "pointing at the server's",
         nullptr, "127.0.0.1", HttpFailure::tls, true},
    };
    const std::string pem = u8string_of(server.state / "cert.pem");
    static constexpr const char* CERTIFICATE_VARIABLES[] = {"CURL_CA_BUNDLE", "SSL_CERT_FILE"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const char* name : CERTIFICATE_VARIABLES) {
#ifdef _WIN32
            _putenv_s(name, c.environment ? pem.c_str() : "");
#else
            if (c.environment) setenv(name, pem.c_str(), 1);
            else unsetenv(name);
#endif
        }
        HttpOptions o;
        o.trust = c.trust;
        HttpStop stop;
        std::string body;
        const HttpResult r = http_get(server.url("ok", c.host), o, stop, [&](const char* d, std::size_t n) {
            body.append(d, n);
            return true;
        });
        EXPECT_EQ(r.failure, c.failure) << r.detail;
        EXPECT_EQ(body.empty(), c.failure != HttpFailure::none) << body.size() << " bytes";
    }
    for (const char* name : CERTIFICATE_VARIABLES) {
#ifdef _WIN32
        _putenv_s(name, "");
#else
        unsetenv(name);
#endif
    }
}

TEST_F(Https, TheTotalTimeCoversHeadersThatTrickle) {
    // One byte of a header every 0.2 s: no single wait ever stalls.
    HttpOptions o = server.options();
    o.total_timeout_s = 2;
    HttpStop stop;
    const auto began = std::chrono::steady_clock::now();
    const HttpResult r = http_get(server.url("trickle"), o, stop, [](const char*, std::size_t) { return true; });
    EXPECT_EQ(r.failure, HttpFailure::timeout) << r.detail;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << "the total time was not kept";
}

#ifdef _WIN32
// The handles this process holds, from the system's list of all handles
// (wine answers GetProcessHandleCount() with 0; this list it keeps).
std::size_t handle_count() {
    struct Entry {
        ULONG process;
        BYTE type;
        BYTE flags;
        USHORT value;
        PVOID object;
        ULONG access;
    };
    struct List {
        ULONG count;
        Entry entries[1];
    };
    using Query = LONG(NTAPI*)(int, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    constexpr int kSystemHandleInformation = 16;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), ULONG(buffer.size()), &needed);
        if (status == LONG(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
            continue;
        }
        if (status != 0) return 0;
        const auto* list = reinterpret_cast<const List*>(buffer.data());
        std::size_t n = 0;
        for (ULONG i = 0; i < list->count; ++i)
            if (list->entries[i].process == ::GetCurrentProcessId()) ++n;
        return n;
    }
}
#endif

TEST_F(Https, AStopMidBodyEndsAtOnceAndLeavesNothingBehind) {
    // The server sends a third of the body, then nothing for ten minutes.
    auto stopped_transfer = [&] {
        HttpStop stop;
        std::promise<void> arrived;
        bool told = false;
        auto get = std::async(std::launch::async, [&] {
            return http_get(server.url("stall"), server.options(), stop, [&](const char*, std::size_t) {
                if (!told) {
                    told = true;
                    arrived.set_value();
                }
                return true;
            });
        });
        EXPECT_EQ(arrived.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        stop.stop();
        EXPECT_EQ(get.wait_for(std::chrono::seconds(15)), std::future_status::ready) << "the stop did not end it";
        EXPECT_EQ(get.get().failure, HttpFailure::stopped);
    };
    stopped_transfer();  // whatever the library keeps for good is taken now
#ifdef _WIN32
    const std::size_t before = handle_count();
    ASSERT_GT(before, 0u);
#endif
    constexpr int kStops = 20;
    for (int i = 0; i < kStops; ++i) stopped_transfer();
#ifdef _WIN32
    // A request's last callback may come a little after the stop returned.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (handle_count() > before + 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(handle_count(), before + 4) << "handles left behind by " << kStops << " stopped requests, from "
                                          << before;
#endif
}

}  // namespace
}  // namespace vt
