// HttpStop and http_get with libcurl. libcurl reads the proxy from
// https_proxy / no_proxy itself and uses the system's certificate store
// (Debian: /etc/ssl/certs). The transfer runs in a multi handle so that a
// stop wakes its wait at once (curl_multi_wakeup) instead of at the next
// progress call.
#include <curl/curl.h>

#include <mutex>

#include "engine/net/http.h"

namespace vt {

namespace {

// The state both callbacks share through their user pointer. The two flags keep why on_body() cut
// the transfer, since curl reports either case as the same CURLE_WRITE_ERROR.
struct Transfer {
    const HttpOptions* options = nullptr;
    const HttpSink* sink = nullptr;
    const HttpProgress* progress = nullptr;
    std::uint64_t received = 0;
    bool too_large = false;
    bool refused = false;
};

// Any return value other than n makes curl abort the transfer, so returning 0 for a non-empty
// chunk is how a body is refused.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A max_bytes of 0 means no limit. The check comes before the sink, so a chunk that crosses
    // the limit is dropped whole: with a limit of 100 and 90 received, 10 more bytes pass and 11
    // do not.
    if (t->options->max_bytes && t->received + n > t->options->max_bytes) {
        t->too_large = true;
        return 0;
    }
    if (!(*t->sink)(data, n)) {
        t->refused = true;
        return 0;
    }
    t->received += n;
    return n;
}

int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // The total is 0 as long as curl knows no length for the body, so a progress function must not
    // divide by it unchecked.
    if (*t->progress && now > 0) (*t->progress)(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total));
    return 0;
}

HttpFailure failure_of(CURLcode code) {
    switch (code) {
        case CURLE_OK: return HttpFailure::none;
        // http_get() has already checked that the first address is https, so a refused protocol is
        // put down to a redirect.
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpFailure::redirect_not_https;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_TOO_MANY_REDIRECTS: return HttpFailure::no_connection;
        case CURLE_OPERATION_TIMEDOUT: return HttpFailure::timeout;
        case CURLE_PARTIAL_FILE: return HttpFailure::cut_short;
        case CURLE_FILESIZE_EXCEEDED: return HttpFailure::too_large;
        case CURLE_HTTP_RETURNED_ERROR: return HttpFailure::http_status;
        case CURLE_WRITE_ERROR: return HttpFailure::write_failed;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR: return HttpFailure::tls;
        default: return HttpFailure::no_connection;
    }
}

// Transfers may start on several threads: call_once makes the others wait until the first has
// finished the setup.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpResult http_get(const std::string& url, const HttpOptions& options, HttpStop& stop, const HttpSink& sink,
                    const HttpProgress& progress) {
    if (!is_https_url(url)) return {HttpFailure::not_https, 0, url};
    global_init();
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        return {HttpFailure::no_connection, 0, "curl could not start"};
    }
    Transfer t{&options, &sink, &progress};
    // curl writes here until the handle is cleaned up. Still empty after a failure means curl had
    // no text of its own.
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // A status of 400 or above fails the transfer, so the body of an error page never reaches the
    // sink.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(options.connect_timeout_s));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, long(options.total_timeout_s));
    // Less than one byte a second for the stall time: the server has stopped.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(options.stall_timeout_s));
    // Refuses a body whose announced length is too large before any of it arrives; on_body()
    // covers a body that comes without a length.
    if (options.max_bytes)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Vintaro-Downloader");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // An injected anchor replaces the store, the checks stay as they are:
    // the chain must lead to it and the name must be the server's.
    std::string anchor;
    if (options.trust) {
        anchor = options.trust->certificate_pem();
        // With NOCOPY curl reads the bytes of `anchor` itself, so that string is declared outside
        // this block and must stay unchanged until the transfer is over.
        curl_blob blob{anchor.data(), anchor.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        // Clears the default certificate paths, which could otherwise still supply roots beside
        // the anchor.
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl_multi_add_handle(multi, easy);

    HttpResult result;
    CURLcode code = CURLE_OK;
    bool done = false;
    // When the stop came first, the loop is skipped and no request goes out, but the cleanup below
    // still runs.
    if (!stop.begin_transfer([multi] { curl_multi_wakeup(multi); })) {
        result.failure = HttpFailure::stopped;
        done = true;
    }
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                done = true;
            }
        // Completion is looked at before the stop, so a transfer that finished in this round keeps
        // its own result.
        if (done || running == 0) break;
        if (stop.stopped()) {
            result.failure = HttpFailure::stopped;
            break;
        }
        // A wakeup sent between the check above and this call is not lost: it makes this poll
        // return at once. The second check then sees the stop without another round of perform.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        if (stop.stopped()) {
            result.failure = HttpFailure::stopped;
            break;
        }
    }
    // The stop's callback uses `multi`, so it has to be withdrawn before that handle is cleaned up
    // below.
    stop.end_transfer();

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    if (result.failure != HttpFailure::stopped) {
        // too_large goes first: on_body() cutting the body gives CURLE_WRITE_ERROR, which would
        // otherwise read as write_failed.
        result.failure = t.too_large ? HttpFailure::too_large : failure_of(code);
        // write_failed is kept for a sink that returned false; a write error from elsewhere counts
        // as a lost connection.
        if (result.failure == HttpFailure::write_failed && !t.refused) result.failure = HttpFailure::no_connection;
        // Only 200 is a success: a 204, for example, is no error to curl and arrives here with
        // CURLE_OK.
        if (result.failure == HttpFailure::none && status != 200) result.failure = HttpFailure::http_status;
        result.detail = error[0] ? error : curl_easy_strerror(code);
        char* final_url = nullptr;
        // The address belongs to the easy handle, so it is copied out before the cleanup. On
        // failure the caller's string stays untouched.
        if (options.final_url && result.failure == HttpFailure::none &&
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &final_url) == CURLE_OK && final_url)
            *options.final_url = final_url;
    }
    // The easy handle leaves the multi handle before either is freed, the order that libcurl asks
    // for.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    return result;
}

}  // namespace vt
