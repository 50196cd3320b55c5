// One HTTPS download at a time through the platform's own HTTP library
// (libcurl on Linux, WinHTTP on Windows; engine/net/http_curl.cpp and
// engine/net/http_winhttp.cpp): the system's certificates and proxy settings,
// redirects followed only to https, timeouts and a size limit, and a stop
// that ends the transfer at once from any thread. Typed results only; what
// the user reads about them is made in the jobs layer.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vt {

// A root certificate a transfer trusts instead of the system's store: the
// server's chain must lead to it, and only to it. The program itself trusts
// the system's store alone and never makes one; tests implement it for their
// loopback server's own certificate.
class TrustAnchor {
public:
    virtual ~TrustAnchor() = default;
    // The certificate in PEM ("-----BEGIN CERTIFICATE-----" ...).
    virtual std::string certificate_pem() const = 0;
};

struct HttpOptions {
    std::uint64_t max_bytes = 0;  // the body may not be larger; 0: no limit
    int connect_timeout_s = 30;
    // No data for this long ends the transfer; a whole transfer may take at
    // most total_timeout_s.
    int stall_timeout_s = 60;
    int total_timeout_s = 3600;
    // Null: the system's certificate store, which nothing outside the
    // program (a file, a variable of the environment) replaces.
    const TrustAnchor* trust = nullptr;
    // When set: a 200 answer's own address, after the redirects to it.
    std::string* final_url = nullptr;
};

enum class HttpFailure {
    none,
    not_https,           // the address is not an https address
    redirect_not_https,  // the server sent us on to a plain http (or other) address
    no_connection,       // name not found, connection refused or lost, proxy unreachable
    tls,                 // the certificate or the TLS handshake failed
    timeout,             // the server stopped answering
    http_status,         // an answer other than 200 (HttpResult::status)
    too_large,           // more than HttpOptions::max_bytes
    cut_short,           // the body ended before its announced length
    write_failed,        // the body's receiver refused it
    stopped,             // HttpStop::stop()
};

struct HttpResult {
    HttpFailure failure = HttpFailure::none;
    int status = 0;      // the last HTTP status seen
    std::string detail;  // the library's own words, for the record (English)
    bool ok() const { return failure == HttpFailure::none; }
};

// Ends a transfer from another thread. Once stopped it stays stopped: a
// transfer started afterwards ends before it connects.
class HttpStop {
public:
    void stop();
    bool stopped() const;

    // For the platform files: `wake` is called (under the stop's lock) when
    // stop() comes while the transfer runs, to break its wait at once.
    // Returns false when the stop came already.
    bool begin_transfer(std::function<void()> wake);
    void end_transfer();

private:
    mutable std::mutex mutex_;
    bool stopped_ = false;
    std::function<void()> wake_;
};

// Receives the body in pieces; false ends the transfer (write_failed).
using HttpSink = std::function<bool(const char* data, std::size_t size)>;
// The bytes received so far and the announced length (0: unknown).
using HttpProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// GET `url` (https only); the body of a 200 answer goes to `sink`.
HttpResult http_get(const std::string& url, const HttpOptions& options, HttpStop& stop, const HttpSink& sink,
                    const HttpProgress& progress = {});

// The shared part of the platform files: whether `url` is an https address
// (case-insensitive scheme).
bool is_https_url(const std::string& url);

// Where a redirect leads: the Location header's reference resolved against
// the address that was asked for, as RFC 9110 (10.2.2) asks and RFC 3986
// (5.2) says how: absolute ("https://host/x"), protocol-relative
// ("//host/x"), absolute-path ("/x") and relative ("x", "../x", "?q"),
// dot segments removed; a fragment is dropped (it is never sent). Empty for
// an empty header. Whether the result is https is the caller's check.
std::string resolve_location(const std::string& base, const std::string& location);

}  // namespace vt
