// http_get with WinHTTP: the proxy WinHTTP is set to (netsh winhttp), the
// system's certificate store, timeouts. Redirects are followed here, not by
// WinHTTP, so that each next address is checked to be https. A stop closes
// the request's handles from the stopping thread, which ends WinHTTP's
// waiting call at once with ERROR_WINHTTP_OPERATION_CANCELLED.
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <vector>

#include "base/utf8.h"
#include "engine/http.h"

namespace vt {

namespace {

// The handles of one request, closed once, by whichever thread comes first.
struct Handles {
    std::mutex mutex;
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    // Closes the children before their parents: request, connection, session. Each handle is set
    // to null under the lock, so a second call, from the stopping thread or from the end of
    // http_get, finds nothing left to close.
    void close() {
        std::lock_guard<std::mutex> lock(mutex);
        for (HINTERNET* h : {&request, &connection, &session})
            if (*h) {
                WinHttpCloseHandle(*h);
                *h = nullptr;
            }
    }
};

// Codes not listed count as no_connection; while the body is read, http_get may turn that into
// cut_short.
HttpFailure failure_of(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT: return HttpFailure::timeout;
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: return HttpFailure::tls;
        case ERROR_WINHTTP_OPERATION_CANCELLED:
        // A call made after the stop has closed the handle fails with this code instead of being
        // cancelled, so it counts as a stop too.
        case ERROR_INVALID_HANDLE: return HttpFailure::stopped;
        default: return HttpFailure::no_connection;
    }
}

std::string error_detail(const char* step, DWORD error) {
    return std::string(step) + " failed, error " + std::to_string(error);
}

DWORD query_number(HINTERNET request, DWORD what, bool& found) {
    DWORD value = 0, size = sizeof value;
    found = WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &value, &size,
                                WINHTTP_NO_HEADER_INDEX);
    return value;
}

// Asks twice: the first call has no buffer and is expected to fail with the size needed, the
// second fetches the text. A missing header gives an empty string.
std::wstring query_text(HINTERNET request, DWORD what) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    // The size is in bytes and wchar_t has two of them on Windows: 20 bytes written make 10
    // characters. This also drops the spare room and the terminator.
    text.resize(size / sizeof(wchar_t));
    return text;
}

// Tests only: whether the server's certificate is the test certificate
// (its DER file beside the PEM one). WinHTTP has no per-request trust
// anchor; the request then ignores an unknown issuer and this check takes
// its place.
bool is_test_certificate(HINTERNET request, const std::filesystem::path& ca_file) {
    std::filesystem::path der = ca_file;
    der.replace_extension(".der");
    std::ifstream in(der, std::ios::binary);
    const std::vector<char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PCCERT_CONTEXT cert = nullptr;
    DWORD size = sizeof cert;
    // A missing or empty DER file ends here before the certificate is asked for, so there is no
    // context to free. Once cert is set it belongs to this function and must be freed.
    if (expected.empty() || !WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert)
        return false;
    // The lengths are compared first, so that std::equal cannot read past the end of the server's
    // certificate.
    const bool same = cert->cbCertEncoded == expected.size() &&
                      std::equal(expected.begin(), expected.end(), reinterpret_cast<const char*>(cert->pbCertEncoded));
    CertFreeCertificateContext(cert);
    return same;
}

}  // namespace

HttpResult http_get(const std::string& url_utf8, const HttpOptions& options, HttpStop& stop, const HttpSink& sink,
                    const HttpProgress& progress) {
    if (!is_https_url(url_utf8)) return {HttpFailure::not_https, 0, url_utf8};
    Handles h;
    // From here on a stop closes the handles in h. If the stop came earlier, nothing has been
    // opened yet and the call ends at once.
    if (!stop.begin_transfer([&h] { h.close(); })) return {HttpFailure::stopped, 0, {}};
    struct EndTransfer {
        HttpStop& stop;
        Handles& h;
        // The order matters: end_transfer waits for the stop's lock and removes the wake function,
        // so after it no stop can reach h, which is about to go out of scope. Being a destructor,
        // it covers each return below.
        ~EndTransfer() {
            stop.end_transfer();
            h.close();
        }
    } end_transfer{stop, h};

    auto fail = [&](const char* step) -> HttpResult {
        // The error is read before anything else, as later calls may overwrite the thread's last
        // error.
        const DWORD error = GetLastError();
        // The stop goes before the error code, because handles closed in the middle of a call can
        // show up as various errors.
        if (stop.stopped()) return {HttpFailure::stopped, 0, {}};
        return {failure_of(error), 0, error_detail(step, error)};
    };
    {
        // The handle is stored under the lock that close takes, since the stopping thread may call
        // close at any moment from here on.
        std::lock_guard<std::mutex> lock(h.mutex);
        h.session = WinHttpOpen(L"Vintaro-Downloader", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (!h.session) return fail("WinHttpOpen");
    const int stall_ms = options.stall_timeout_s * 1000;
    // WinHTTP wants milliseconds, in the order resolve, connect, send, receive: a connect timeout
    // of 30 s is passed as 30000 for each of the first two.
    WinHttpSetTimeouts(h.session, options.connect_timeout_s * 1000, options.connect_timeout_s * 1000, stall_ms,
                       stall_ms);
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
#ifdef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
    protocols |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
#endif
    WinHttpSetOption(h.session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    // Counted from before the first request, so time spent on redirects uses it up too; it is
    // tested between reads of the body. The cast comes before the multiplication to keep the
    // product in 64 bits.
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(options.total_timeout_s) * 1000;

    std::wstring url = utf8_to_wide(url_utf8);
    HttpResult result;
    for (int hops = 0;; ++hops) {
        // The first request is hop 0, so ten redirects are followed and the eleventh ends here
        // with the last redirect's status.
        if (hops > 10) return {HttpFailure::no_connection, result.status, "too many redirects"};
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        // A length of -1 with a null pointer makes WinHttpCrackUrl point into url instead of
        // copying. The parts therefore have no terminator of their own, must be read with their
        // lengths, and hold only until url changes.
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
        parts.dwSchemeLength = DWORD(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return {HttpFailure::no_connection, 0, "bad address"};
        if (parts.nScheme != INTERNET_SCHEME_HTTPS)
            return {hops ? HttpFailure::redirect_not_https : HttpFailure::not_https, result.status, wide_to_utf8(url)};
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        // The extra part begins with the question mark: "/a" and "?b=1" give "/a?b=1".
        const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                  std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        {
            // The handles of the previous hop are replaced under the lock, so a stop sees either
            // the old pair or the new one. After a stop the session is null, both stay null, and
            // fail reports the stop.
            std::lock_guard<std::mutex> lock(h.mutex);
            if (h.request) WinHttpCloseHandle(h.request);
            if (h.connection) WinHttpCloseHandle(h.connection);
            h.request = nullptr;
            h.connection = h.session ? WinHttpConnect(h.session, host.c_str(), parts.nPort, 0) : nullptr;
            if (h.connection)
                h.request = WinHttpOpenRequest(h.connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                               WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
        }
        if (!h.request) return fail("WinHttpOpenRequest");
        // Has to be set before the request is sent; otherwise WinHTTP would follow the redirect
        // itself and the loop would not see the 3xx answer.
        DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(h.request, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
        if (!options.test_ca_file.empty()) {
            // Checked below against the test certificate itself, byte for byte.
            DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                          SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
            WinHttpSetOption(h.request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
        }
        if (!WinHttpSendRequest(h.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            return fail("WinHttpSendRequest");
        if (!WinHttpReceiveResponse(h.request, nullptr)) return fail("WinHttpReceiveResponse");
        // The certificate is known once the handshake is done, and it is compared before the
        // status, the Location or the body is used.
        if (!options.test_ca_file.empty() && !is_test_certificate(h.request, options.test_ca_file))
            return {HttpFailure::tls, 0, "not the test certificate"};
        bool found = false;
        result.status = int(query_number(h.request, WINHTTP_QUERY_STATUS_CODE, found));
        if (result.status >= 300 && result.status < 400) {
            std::wstring location = query_text(h.request, WINHTTP_QUERY_LOCATION);
            if (location.empty()) return {HttpFailure::http_status, result.status, "redirect without Location"};
            if (location[0] == L'/') location = L"https://" + host + L":" + std::to_wstring(parts.nPort) + location;
            url = location;
            // Back to the top, where the new address goes through the hop limit and the https
            // check before a connection is made.
            continue;
        }
        if (result.status != 200) return {HttpFailure::http_status, result.status, {}};
        break;
    }

    bool has_length = false;
    // The length header as text: a body over 4 GB does not fit the number query.
    const std::wstring length_text = query_text(h.request, WINHTTP_QUERY_CONTENT_LENGTH);
    std::uint64_t total = 0;
    if (!length_text.empty()) {
        has_length = true;
        total = std::wcstoull(length_text.c_str(), nullptr, 10);
    }
    // An announced length over the limit is refused before the sink gets a byte; without the
    // header total is 0 and the check in the loop below decides.
    if (options.max_bytes && total > options.max_bytes) return {HttpFailure::too_large, result.status, {}};
    std::vector<char> buffer(64 * 1024);
    std::uint64_t received = 0;
    for (;;) {
        if (GetTickCount64() > deadline) return {HttpFailure::timeout, result.status, "total time"};
        DWORD got = 0;
        if (!WinHttpReadData(h.request, buffer.data(), DWORD(buffer.size()), &got)) {
            HttpResult r = fail("WinHttpReadData");
            // A connection closed before the announced length.
            if (r.failure == HttpFailure::no_connection && has_length) r.failure = HttpFailure::cut_short;
            r.status = result.status;
            return r;
        }
        // A successful read of zero bytes is WinHTTP's sign that the body has ended.
        if (got == 0) break;
        // Tested before the sink is called: with a limit of 100 and 90 received, a piece of 20 is
        // refused whole and the sink has got 90.
        if (options.max_bytes && received + got > options.max_bytes) return {HttpFailure::too_large, result.status, {}};
        if (!sink(buffer.data(), got)) return {HttpFailure::write_failed, result.status, {}};
        received += got;
        if (progress) progress(received, total);
    }
    // A stop that came during the last read or callback still counts, even if the body is
    // complete.
    if (stop.stopped()) return {HttpFailure::stopped, result.status, {}};
    if (has_length && received < total) return {HttpFailure::cut_short, result.status, {}};
    return result;
}

}  // namespace vt
