// http_get with WinHTTP: the proxy as the user set it (open_session()), the
// system's certificate store (or an injected anchor, chain_failure()),
// timeouts. Redirects are followed here, not by WinHTTP, so that each next
// address is checked to be https; the Location is resolved as libcurl
// resolves it on Linux (resolve_location). The requests run in WinHTTP's
// asynchronous mode: the calling thread waits for the request's event or the
// stop's, so a stop ends even a stalled read at once (closing a handle from
// another thread does not break a synchronous read under every WinHTTP,
// wine's among them).
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cwchar>
#include <optional>
#include <vector>

#include "base/utf8.h"
#include "engine/net/http.h"

namespace vt {

namespace {

// What one request's callbacks report. Held on the heap and shared with
// WinHTTP: a read still pending when the request is closed (a stop, a
// timeout) writes into its buffer until the request's last callback,
// HANDLE_CLOSING, so whichever of the two lets go last frees it.
struct Call {
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD error = 0;
    bool failed = false;
    DWORD bytes = 0;
    std::vector<char> buffer = std::vector<char>(64 * 1024);
    std::atomic<int> holders{1};
    void release() {
        if (holders.fetch_sub(1) == 1) delete this;
    }
    ~Call() { CloseHandle(done); }
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* call = reinterpret_cast<Call*>(context);
    if (!call) return;
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: SetEvent(call->done); break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            call->bytes = length;
            SetEvent(call->done);
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            call->error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
            call->failed = true;
            SetEvent(call->done);
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: call->release(); break;
        default: break;
    }
}

// One request and its call. Closing never waits: the call goes with the
// request's last callback.
struct Request {
    HINTERNET handle = nullptr;
    Call* call = new Call;
    ~Request() {
        if (handle) WinHttpCloseHandle(handle);
        call->release();
    }
    // Once the callback is set, WinHTTP holds the call until HANDLE_CLOSING.
    bool watch() {
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(call);
        if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) return false;
        call->holders.fetch_add(1);
        if (WinHttpSetStatusCallback(handle, on_status,
                                     WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                     0) == WINHTTP_INVALID_STATUS_CALLBACK) {
            call->holders.fetch_sub(1);
            return false;
        }
        return true;
    }
};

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

std::wstring query_text(HINTERNET request, DWORD what) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    text.resize(size / sizeof(wchar_t));
    return text;
}

// The certificate of a PEM text, or null.
PCCERT_CONTEXT certificate_of_pem(const std::string& pem) {
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                              nullptr))
        return nullptr;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                              nullptr))
        return nullptr;
    return CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), size);
}

// An injected anchor: the server's chain as the system's chain engine builds
// it with `anchor` as its only root (hExclusiveRoot), then the SSL policy for
// `host` (the name, the dates, the use). WinHTTP has no per-request root, so
// such a request tells it that the issuer is not in the system's store
// (SECURITY_FLAG_IGNORE_UNKNOWN_CA, nothing else) and this check stands in
// for the store; empty when the chain holds, else what failed.
std::string chain_failure(HINTERNET request, const TrustAnchor& anchor, const std::wstring& host) {
    struct Held {
        PCCERT_CONTEXT server = nullptr, root = nullptr;
        HCERTSTORE roots = nullptr;
        HCERTCHAINENGINE engine = nullptr;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        ~Held() {
            if (chain) CertFreeCertificateChain(chain);
            if (engine) CertFreeCertificateChainEngine(engine);
            if (roots) CertCloseStore(roots, 0);
            if (root) CertFreeCertificateContext(root);
            if (server) CertFreeCertificateContext(server);
        }
    } held;
    DWORD size = sizeof held.server;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &held.server, &size) || !held.server)
        return "no server certificate";
    held.root = certificate_of_pem(anchor.certificate_pem());
    if (!held.root) return "the trust anchor is no certificate";
    held.roots = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (!held.roots || !CertAddCertificateContextToStore(held.roots, held.root, CERT_STORE_ADD_ALWAYS, nullptr))
        return error_detail("CertAddCertificateContextToStore", GetLastError());
    CERT_CHAIN_ENGINE_CONFIG config{};
    // The size of the configuration that brought hExclusiveRoot (Windows 7),
    // which every system since takes; wine refuses the later, larger one.
    config.cbSize = DWORD(offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) + sizeof(HCERTSTORE));
    config.hExclusiveRoot = held.roots;
    if (!CertCreateCertificateChainEngine(&config, &held.engine))
        return error_detail("CertCreateCertificateChainEngine", GetLastError());
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    if (!CertGetCertificateChain(held.engine, held.server, nullptr, held.server->hCertStore, &para, 0, nullptr,
                                 &held.chain))
        return error_detail("CertGetCertificateChain", GetLastError());
    std::wstring name = host;
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, held.chain, &policy, &status))
        return error_detail("CertVerifyCertificateChainPolicy", GetLastError());
    if (status.dwError != 0) return error_detail("the chain to the trust anchor", status.dwError);
    return {};
}

// The proxy as the user set it in Windows' settings, a PAC script included:
// WinHTTP's automatic proxy (Windows 8.1 and newer). Older systems refuse
// that access type; there the user's own settings (Internet Options) are
// read once: a proxy named there is used, else WinHTTP's default (netsh).
HINTERNET open_session() {
#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif
    if (HINTERNET h = WinHttpOpen(L"Vintaro-Downloader", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC))
        return h;
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    HINTERNET h = nullptr;
    if (WinHttpGetIEProxyConfigForCurrentUser(&user) && user.lpszProxy && *user.lpszProxy)
        h = WinHttpOpen(L"Vintaro-Downloader", WINHTTP_ACCESS_TYPE_NAMED_PROXY, user.lpszProxy,
                        user.lpszProxyBypass ? user.lpszProxyBypass : WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    for (LPWSTR text : {user.lpszAutoConfigUrl, user.lpszProxy, user.lpszProxyBypass})
        if (text) GlobalFree(text);
    if (h) return h;
    return WinHttpOpen(L"Vintaro-Downloader", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
}

}  // namespace

HttpResult http_get(const std::string& url_utf8, const HttpOptions& options, HttpStop& stop, const HttpSink& sink,
                    const HttpProgress& progress) {
    if (!is_https_url(url_utf8)) return {HttpFailure::not_https, 0, url_utf8};
    HANDLE stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_event) return {HttpFailure::no_connection, 0, "CreateEvent failed"};
    struct Closer {
        HttpStop& stop;
        HANDLE event;
        ~Closer() {
            stop.end_transfer();
            CloseHandle(event);
        }
    };
    if (!stop.begin_transfer([stop_event] { SetEvent(stop_event); })) {
        CloseHandle(stop_event);
        return {HttpFailure::stopped, 0, {}};
    }
    Closer closer{stop, stop_event};

    struct Internet {
        HINTERNET h = nullptr;
        ~Internet() {
            if (h) WinHttpCloseHandle(h);
        }
    } session;
    session.h = open_session();
    if (!session.h) return {HttpFailure::no_connection, 0, error_detail("WinHttpOpen", GetLastError())};
    const int stall_ms = options.stall_timeout_s * 1000;
    WinHttpSetTimeouts(session.h, options.connect_timeout_s * 1000, options.connect_timeout_s * 1000, stall_ms,
                       stall_ms);
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
#ifdef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
    protocols |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
#endif
    WinHttpSetOption(session.h, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    // One total time for the whole transfer: connecting, every redirect,
    // the headers and the body.
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(options.total_timeout_s) * 1000;

    // Waits for the request's next callback, the stop, the stall time
    // (WinHTTP's own timeouts normally come first) or the total time, which
    // a server that trickles its headers byte by byte would never reach in
    // WinHTTP's timeouts.
    enum class Waited { done, stopped, timeout, total_time };
    auto wait = [&](Call& call) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return Waited::total_time;
        const ULONGLONG stall = ULONGLONG(stall_ms) + 5000;
        const bool total_first = deadline - now < stall;
        HANDLE events[2] = {stop_event, call.done};
        const DWORD r = WaitForMultipleObjects(2, events, FALSE, DWORD(total_first ? deadline - now : stall));
        if (r == WAIT_OBJECT_0) return Waited::stopped;
        if (r == WAIT_OBJECT_0 + 1) return Waited::done;
        return total_first ? Waited::total_time : Waited::timeout;
    };
    // The outcome of an asynchronous step: none when it went well.
    auto step = [&](Request& request, BOOL started, const char* name, int status) -> std::optional<HttpResult> {
        if (!started) {
            const DWORD error = GetLastError();
            return HttpResult{failure_of(error), status, error_detail(name, error)};
        }
        switch (wait(*request.call)) {
            case Waited::stopped: return HttpResult{HttpFailure::stopped, status, {}};
            case Waited::timeout: return HttpResult{HttpFailure::timeout, status, name};
            case Waited::total_time: return HttpResult{HttpFailure::timeout, status, "total time"};
            case Waited::done: break;
        }
        if (request.call->failed)
            return HttpResult{failure_of(request.call->error), status, error_detail(name, request.call->error)};
        return std::nullopt;
    };

    std::wstring url = utf8_to_wide(url_utf8);
    int status = 0;
    for (int hops = 0;; ++hops) {
        if (hops > 10) return {HttpFailure::no_connection, status, "too many redirects"};
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
        parts.dwSchemeLength = DWORD(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return {HttpFailure::no_connection, 0, "bad address"};
        if (parts.nScheme != INTERNET_SCHEME_HTTPS)
            return {hops ? HttpFailure::redirect_not_https : HttpFailure::not_https, status, wide_to_utf8(url)};
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                  std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        Internet connection;
        connection.h = WinHttpConnect(session.h, host.c_str(), parts.nPort, 0);
        if (!connection.h) return {HttpFailure::no_connection, 0, error_detail("WinHttpConnect", GetLastError())};
        Request request;
        request.handle = WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
        if (!request.handle)
            return {HttpFailure::no_connection, 0, error_detail("WinHttpOpenRequest", GetLastError())};
        if (!request.watch())
            return {HttpFailure::no_connection, 0, error_detail("WinHttpSetStatusCallback", GetLastError())};
        const DWORD_PTR context = reinterpret_cast<DWORD_PTR>(request.call);
        // An anchored request's connection is never kept for another: one
        // whose trust this program decided must not serve a later request
        // that trusts the system's store (wine shares its pool between
        // sessions and does not check a reused connection again).
        DWORD disabled = WINHTTP_DISABLE_REDIRECTS | (options.trust ? WINHTTP_DISABLE_KEEP_ALIVE : 0);
        WinHttpSetOption(request.handle, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
        if (options.trust) {
            // Its root is not in the system's store; chain_failure() checks
            // the chain against the anchor before the answer is read.
            DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
            WinHttpSetOption(request.handle, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
        }
        if (auto r = step(request,
                          WinHttpSendRequest(request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                                             0, 0, context),
                          "WinHttpSendRequest", 0))
            return *r;
        if (options.trust)
            if (std::string failure = chain_failure(request.handle, *options.trust, host); !failure.empty())
                return {HttpFailure::tls, 0, failure};
        if (auto r = step(request, WinHttpReceiveResponse(request.handle, nullptr), "WinHttpReceiveResponse", 0))
            return *r;
        bool found = false;
        status = int(query_number(request.handle, WINHTTP_QUERY_STATUS_CODE, found));
        if (status >= 300 && status < 400) {
            const std::string location =
                resolve_location(wide_to_utf8(url), wide_to_utf8(query_text(request.handle, WINHTTP_QUERY_LOCATION)));
            if (location.empty()) return {HttpFailure::http_status, status, "redirect without Location"};
            url = utf8_to_wide(location);
            continue;
        }
        if (status != 200) return {HttpFailure::http_status, status, {}};

        // The length header as text: a body over 4 GB does not fit the number query.
        const std::wstring length_text = query_text(request.handle, WINHTTP_QUERY_CONTENT_LENGTH);
        const bool has_length = !length_text.empty();
        const std::uint64_t total = has_length ? std::wcstoull(length_text.c_str(), nullptr, 10) : 0;
        if (options.max_bytes && total > options.max_bytes) return {HttpFailure::too_large, status, {}};
        std::uint64_t received = 0;
        Call& call = *request.call;
        for (;;) {
            if (auto r = step(request,
                              WinHttpReadData(request.handle, call.buffer.data(), DWORD(call.buffer.size()), nullptr),
                              "WinHttpReadData", status)) {
                // A connection closed before the announced length.
                if (r->failure == HttpFailure::no_connection && has_length) r->failure = HttpFailure::cut_short;
                return *r;
            }
            const DWORD got = call.bytes;
            if (got == 0) break;
            if (options.max_bytes && received + got > options.max_bytes) return {HttpFailure::too_large, status, {}};
            if (!sink(call.buffer.data(), got)) return {HttpFailure::write_failed, status, {}};
            received += got;
            if (progress) progress(received, total);
        }
        if (has_length && received < total) return {HttpFailure::cut_short, status, {}};
        if (options.final_url) *options.final_url = wide_to_utf8(url);
        return {HttpFailure::none, status, {}};
    }
}

}  // namespace vt
