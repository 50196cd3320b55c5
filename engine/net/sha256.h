// SHA-256 of a stream, from the platform's crypto library (OpenSSL's
// libcrypto, which libcurl loads anyway, on Linux; BCrypt on Windows).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vt {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const char* data, std::size_t size);
    // The digest as 64 lower-case hex digits; empty when the library failed.
    std::string hex_digest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vt
