// The loopback release server (tests/fixtures/release_server.py, started by
// CTest and named by VT_RELEASE_SERVER_DIR) as the program's interfaces see
// it: its self-signed certificate as the one trust anchor, and a release
// host at one of its cases with its throw-away signing key.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/utf8.h"
#include "engine/net/http.h"
#include "jobs/engine_setup/engine_fetch.h"

namespace vt::test {

inline std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A certificate read once from a PEM file.
class PemAnchor final : public TrustAnchor {
public:
    explicit PemAnchor(const std::filesystem::path& pem) : pem_(file_text(pem)) {}
    std::string certificate_pem() const override { return pem_; }

private:
    std::string pem_;
};

// A release host: its address, its key, the anchor its certificate leads to
// (null: the system's store, which does not know the server's).
class TestReleaseHost final : public ReleaseHost {
public:
    TestReleaseHost(std::string url, std::string key, std::shared_ptr<const TrustAnchor> trust)
        : url_(std::move(url)), key_(std::move(key)), trust_(std::move(trust)) {}
    std::string releases_url() const override { return url_; }
    std::string signing_key() const override { return key_; }
    const TrustAnchor* trust() const override { return trust_.get(); }

private:
    std::string url_, key_;
    std::shared_ptr<const TrustAnchor> trust_;
};

struct LoopbackServer {
    std::filesystem::path state;
    int main_port = 0, second_port = 0, plain_port = 0;
    std::shared_ptr<const TrustAnchor> anchor;
    LoopbackServer() {
        const char* dir = std::getenv("VT_RELEASE_SERVER_DIR");
        if (!dir) return;
        state = u8path_of(dir);
        std::ifstream(state / "ports") >> main_port >> second_port >> plain_port;
        anchor = std::make_shared<PemAnchor>(state / "cert.pem");
    }
    bool running() const { return main_port != 0; }
    // The server's case `prefix` ("ok", "redirect", ...) on the main port,
    // checked with the key in `key_file` of its state.
    EngineRelease release(const std::string& prefix, bool trusted = true,
                          const std::string& key_file = "signing.gpg") const {
        EngineRelease r = official_release();
        r.host = std::make_shared<TestReleaseHost>(
            "https://127.0.0.1:" + std::to_string(main_port) + "/" + prefix + "/releases/",
            file_text(state / key_file), trusted ? anchor : nullptr);
        return r;
    }
};

}  // namespace vt::test
