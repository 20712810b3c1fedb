/*
 * Carries a request to its final answer over libcurl's multi interface while the calling thread
 * waits. perform() loops over hops: transfer() makes one exchange with a fresh easy handle and
 * TransferState, and judgeRedirect() decides whether the next hop may go on and with what. Within
 * a hop the curl callbacks and runToEnd() share that state: callbacks store headers, body and the
 * time of the last activity, and note failures there, because exceptions must not pass through
 * curl. throwIfFailed() turns those notes into exceptions once the handle has left the multi. One
 * deadline spans all hops, while the idle time-out starts anew in each.
 */
#include <wirehaul/HTTP/CurlTransfer.h>

#include <base/CancellationError.h>
#include <base/CancellationRegistration.h>
#include <wirehaul/HTTP/URL.h>
#include <wirehaul/HTTP/URLError.h>

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <limits>
#include <mutex>
#include <optional>

namespace wirehaul {

namespace {

using Clock = std::chrono::steady_clock;

// Global setup has to be complete before other curl calls; call_once makes threads that start
// their first transfer together wait for it.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One multi handle per thread holds that thread's connection cache, so later
// transfers on the thread reuse open connections. A transfer started from
// inside a callback of another one gets a multi of its own.
struct ThreadMulti {
    CURLM* multi = nullptr;
    bool busy = false;
    // Runs when the thread ends and closes the connections it kept.
    ~ThreadMulti() {
        if (multi) curl_multi_cleanup(multi);
    }
};

// Lends out a multi handle for one transfer. The thread's shared one goes to the outermost
// transfer; while that is busy, a nested transfer gets a temporary one, since curl does not allow
// a multi to be driven again from inside its own callbacks.
class MultiLease {
public:
    MultiLease() {
        thread_local ThreadMulti shared;
        if (!shared.busy) {
            if (!shared.multi) shared.multi = curl_multi_init();
            shared.busy = true;
            shared_ = &shared;
            // Null when curl_multi_init() failed; transfer() checks for that.
            multi_ = shared.multi;
        } else {
            multi_ = curl_multi_init();
        }
    }
    ~MultiLease() {
        // The shared multi is only marked free, so its open connections survive for the next
        // transfer; a temporary one is closed together with its connections.
        if (shared_) shared_->busy = false;
        else if (multi_) curl_multi_cleanup(multi_);
    }
    MultiLease(const MultiLease&) = delete;
    MultiLease& operator=(const MultiLease&) = delete;
    CURLM* get() const { return multi_; }

private:
    ThreadMulti* shared_ = nullptr;
    CURLM* multi_ = nullptr;
};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What one hop's callbacks and its driving loop share. Curl holds raw pointers to it, so it must
// stay at one address until the handle is removed from the multi.
struct TransferState {
    const CurlTransfer::Options* options = nullptr;
    const base::CancellationToken* token = nullptr;
    // A view into the request's body, not a copy: the request must outlive the transfer.
    std::string_view upload;
    std::size_t uploadOffset = 0;
    std::string body;
    bool writeFailed = false;
    bool tooLarge = false;
    // Counts body bytes wherever they go, so the size limit also holds when they are written to a
    // descriptor.
    std::size_t received = 0;
    int status = 0;
    HTTP::Headers headers;
    std::size_t maxBodySize = 0;
    Clock::time_point lastActivity = Clock::now();
    // Starts outside 0 to 1, so the first report of 0 differs from it and gets through.
    float lastDownload = -1;
    float lastUpload = -1;
    // An exception from a progress handler, rethrown once curl has let go.
    std::exception_ptr handlerError;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
};

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

float fraction(curl_off_t done, curl_off_t total) {
    // Curl reports an unknown total as 0, which also must not become a divisor.
    if (total <= 0 || done <= 0) return 0.0f;
    double value = static_cast<double>(done) / static_cast<double>(total);
    if (!std::isfinite(value)) return 0.0f;
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

void report(const std::function<void(float)>& handler, float& last, float value) {
    // Curl calls the progress function far more often than bytes move; equal values are dropped so
    // the handler hears changes only.
    if (!handler || value == last) return;
    last = value;
    handler(value);
}

size_t readBody(char* buffer, size_t size, size_t count, void* userdata) {
    auto* state = static_cast<TransferState*>(userdata);
    // Curl ends the transfer with CURLE_ABORTED_BY_CALLBACK, which throwIfFailed() reads as a
    // cancellation while the token is cancelled.
    if (state->token->isCancelled()) return CURL_READFUNC_ABORT;
    std::size_t room = size * count;
    std::size_t left = state->upload.size() - state->uploadOffset;
    std::size_t n = std::min(room, left);
    if (n > 0) std::memcpy(buffer, state->upload.data() + state->uploadOffset, n);
    state->uploadOffset += n;
    state->lastActivity = Clock::now();
    // Returning 0, once nothing is left, tells curl that the upload has ended.
    return n;
}

// Curl rewinds through this when it has to send the body again, for instance after a reused
// connection turned out to be closed. An offset equal to the size is valid and leaves nothing to
// send.
int seekBody(void* userdata, curl_off_t offset, int origin) {
    auto* state = static_cast<TransferState*>(userdata);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > state->upload.size())
        return CURL_SEEKFUNC_FAIL;
    state->uploadOffset = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// Every byte of `bytes` to `descriptor`, through short and interrupted writes.
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            // Interrupted before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Returning anything but the number of bytes offered makes curl fail with CURLE_WRITE_ERROR. The
// flags in the state record why, so that throwIfFailed() can tell a size limit from a failed
// write.
size_t writeBody(char* data, size_t size, size_t count, void* userdata) {
    auto* state = static_cast<TransferState*>(userdata);
    std::size_t n = size * count;
    state->lastActivity = Clock::now();
    if (state->token->isCancelled()) return 0;
    // The body of a redirect we follow is not part of the answer.
    if (isRedirect(state->status) && state->headers.count("Location")) return n;
    state->received += n;
    // Covers answers that announce no length, which CURLOPT_MAXFILESIZE_LARGE cannot judge up
    // front. With a limit of 1000 and two pieces of 600, the second brings the count to 1200 and
    // is refused whole.
    if (state->maxBodySize > 0 && state->received > state->maxBodySize) {
        state->tooLarge = true;
        return 0;
    }
    if (state->options->bodyDescriptor >= 0) {
        if (!writeAll(state->options->bodyDescriptor, std::string_view(data, n))) {
            state->writeFailed = true;
            return 0;
        }
    } else {
        state->body.append(data, n);
    }
    return n;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Curl passes one complete header line per call. Lines that are not understood still return their
// full length, because a smaller number would end the transfer.
size_t receiveHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* state = static_cast<TransferState*>(userdata);
    std::size_t n = size * count;
    state->lastActivity = Clock::now();
    std::string_view line = trim(std::string_view(data, n));
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after a redirect or an interim answer) starts afresh.
        state->headers.clear();
        auto space = line.find(' ');
        // Takes the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404. A
        // line without a space gives 0.
        state->status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        return n;
    }
    auto colon = line.find(':');
    // The blank line that closes the headers ends up here too.
    if (colon == std::string_view::npos || colon == 0) return n;
    std::string name(trim(line.substr(0, colon)));
    std::string value(trim(line.substr(colon + 1)));
    auto [it, inserted] = state->headers.emplace(name, value);
    // Repeated fields are joined in order of arrival: Vary lines "Accept" and "Origin" become
    // "Accept, Origin".
    if (!inserted) it->second += ", " + value;
    return n;
}

// A result other than 0 aborts the transfer. lastActivity is left alone here, since curl also
// calls this while nothing moves and the idle time-out would otherwise not run out.
int transferInfo(void* userdata, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                 curl_off_t uploaded) {
    auto* state = static_cast<TransferState*>(userdata);
    if (state->token->isCancelled()) return 1;
    try {
        report(state->options->uploadProgress, state->lastUpload, fraction(uploaded, uploadTotal));
        report(state->options->downloadProgress, state->lastDownload, fraction(downloaded, downloadTotal));
    } catch (...) {
        // Exceptions must not unwind through curl's C code, so this one is kept and the transfer
        // aborted; throwIfFailed() rethrows it.
        state->handlerError = std::current_exception();
        return 1;
    }
    // Asked again because a progress handler may itself have cancelled the token.
    return state->token->isCancelled() ? 1 : 0;
}

// Reached after throwIfFailed() has dealt with size limits and failed descriptor writes, which
// curl would report under a broader code.
URLError::Code errorCode(CURLcode code) {
    switch (code) {
    case CURLE_URL_MALFORMAT: return URLError::Code::badURL;
    case CURLE_UNSUPPORTED_PROTOCOL: return URLError::Code::unsupportedURL;
    case CURLE_OPERATION_TIMEDOUT: return URLError::Code::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return URLError::Code::cannotFindHost;
    case CURLE_COULDNT_CONNECT: return URLError::Code::cannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return URLError::Code::networkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return URLError::Code::secureConnectionFailed;
    case CURLE_TOO_MANY_REDIRECTS: return URLError::Code::httpTooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY: return URLError::Code::badServerResponse;
    case CURLE_WRITE_ERROR: return URLError::Code::cannotWriteToFile;
    default: return URLError::Code::unknown;
    }
}

long timeoutMilliseconds(double seconds) {
    // Zero, negative, infinite and NaN intervals count as one minute.
    if (!std::isfinite(seconds) || seconds <= 0) return 60000;
    // Keeps the result between one millisecond and one day: 0.0001 seconds becomes 1, not 0, and
    // 86400000 still fits a 32-bit long.
    return static_cast<long>(std::clamp(seconds * 1000.0, 1.0, 24.0 * 3600 * 1000));
}


struct Origin {
    std::string scheme;
    std::string host;
    int port = 0;
    bool operator==(const Origin&) const = default;
};

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Fills in the default port and lowers the case, so an https address with ":443" equals the same
// one without it. Text that does not parse or has another scheme has no origin, which
// judgeRedirect() refuses.
std::optional<Origin> originOf(const std::string& text) {
    auto url = URL::parse(text);
    if (!url) return std::nullopt;
    Origin origin{lowered(url->scheme()), lowered(url->host()), 0};
    if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
    origin.port = url->port().value_or(origin.scheme == "https" ? 443 : 80);
    return origin;
}

// Headers that say nothing about who is asking, kept on a hop to another origin.
bool isNeutralHeader(const std::string& name) {
    static const char* const neutral[] = {"Accept", "Accept-Language", "User-Agent"};
    for (const char* candidate : neutral) {
        // Two names of which neither sorts before the other are equal, so "user-agent" matches as
        // well.
        if (!HTTP::CaseInsensitiveLess()(name, candidate) && !HTTP::CaseInsensitiveLess()(candidate, name)) return true;
    }
    return false;
}

// What is left of a request's deadline; no deadline leaves all the time there is.
long millisecondsLeft(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return std::numeric_limits<long>::max();
    // A deadline already past gives 0, and so does a remainder under one millisecond; callers take
    // 0 as expired.
    return static_cast<long>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count()));
}

void setConnection(CURL* h, const URLRequest& request, const CurlTransfer::Options& options, long timeoutMs,
                   long leftMs) {
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed by perform(), which decides what each hop may carry.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its time-outs, which would affect the whole process and
    // not just this thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    // Connecting may use the smaller of idle time-out and remaining time: with 60000 and 2500 it
    // gets 2500. At least 1 is passed because curl takes 0 as its own default.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, std::min(timeoutMs, leftMs)));
    if (request.maxBodySize > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodySize));
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    if (!options.trustedCertificatesPEM.empty()) {
        // Curl copies the blob, so this local may go out of scope at once.
        curl_blob blob{const_cast<char*>(options.trustedCertificatesPEM.data()), options.trustedCertificatesPEM.size(),
                       CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }
}

// The request's headers as curl sends them; the list must outlive the transfer.
std::unique_ptr<curl_slist, SlistDeleter> setHeaders(CURL* h, const URLRequest& request) {
    // An empty value needs curl's "Name;" form; "Expect:" stops the
    // 100-continue pause before larger bodies.
    std::vector<std::string> lines;
    for (const auto& [name, value] : request.allHTTPHeaderFields) {
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;  // a line break would let a value smuggle in more headers
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    lines.emplace_back("Expect:");
    // curl would invent a form Content-Type for bodies that have none.
    if (!request.allHTTPHeaderFields.count("Content-Type")) lines.emplace_back("Content-Type:");
    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    for (const auto& line : lines) {
        // Appending copies the text, so `lines` may end with this function. It returns the head of
        // the list, which stays the same after the first round; on failure the list so far is
        // still owned by headerList and freed by it.
        curl_slist* next = curl_slist_append(headerList.get(), line.c_str());
        if (!next) throw URLError(URLError::Code::unknown, "out of memory");
        if (!headerList) headerList.reset(next);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    return headerList;
}

// Sets the method and, for one that sends a body, the body's source. Returns
// the method's name, which must outlive the transfer.
std::string setMethod(CURL* h, const URLRequest& request, TransferState& state) {
    std::string method = request.httpMethod;
    for (char& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (method.empty()) method = "GET";
    // POST, PUT and PATCH count as sending a body even when the request has none, and then
    // announce a length of 0. Other methods, such as DELETE, send one only when httpBody is set.
    const bool sendsBody = request.httpBody.has_value() || method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
        // Replacing only the method's name would leave curl waiting for a body that an answer to
        // HEAD does not have.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        // POST mode serves for every method with a body: curl pulls the bytes from readBody() and
        // announces the size set below. For PUT or PATCH, CURLOPT_CUSTOMREQUEST then changes just
        // the word on the request line.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state.upload.size()));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(h, CURLOPT_READDATA, &state);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, seekBody);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, &state);
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return method;
}

void setReceiving(CURL* h, TransferState& state) {
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    // Curl calls the progress function only while this option is off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, transferInfo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, state.errorBuffer);
}

enum class Outcome { running, finished, cancelled, timedOut, pastDeadline };

struct Ending {
    Outcome outcome = Outcome::running;
    // Tells something only when the outcome is `finished`.
    CURLcode result = CURLE_OK;
};

// Drives the transfer until it finishes, is cancelled, stays idle for
// `timeoutMs` or runs past the deadline.
Ending runToEnd(CURLM* multi, CURL* h, TransferState& state, const base::CancellationToken& token, long timeoutMs,
                const std::optional<Clock::time_point>& deadline) {
    Ending ending;
    // Wakes the poll below from whichever thread cancels.
    base::CancellationRegistration wake(token, [multi] { curl_multi_wakeup(multi); });
    // Restarts the idle time here, so that the setup before the loop does not count.
    state.lastActivity = Clock::now();
    while (true) {
        int running = 0;
        // Does what can be done without blocking; the transfer's callbacks run inside this call,
        // on this thread.
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == h) {
                ending.result = message->data.result;
                ending.outcome = Outcome::finished;
            }
        }
        // Asked before the result, so a transfer that finished in the same round as the
        // cancellation still counts as cancelled.
        if (token.isCancelled()) {
            ending.outcome = Outcome::cancelled;
            return ending;
        }
        if (ending.outcome != Outcome::running) return ending;
        auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state.lastActivity).count();
        if (idle >= timeoutMs) {
            ending.outcome = Outcome::timedOut;
            return ending;
        }
        const long left = millisecondsLeft(deadline);
        if (left <= 0) {
            ending.outcome = Outcome::pastDeadline;
            return ending;
        }
        // Sleeps until the nearest limit: with a time-out of 60000, 59900 idle and 5000 left, it
        // waits 100 ms. Socket activity or a wakeup ends the wait sooner.
        int wait = static_cast<int>(std::min<long>({timeoutMs - idle, 250, left}));
        curl_multi_poll(multi, nullptr, 0, std::max(wait, 1), nullptr);
    }
}

void throwIfFailed(const Ending& ending, const TransferState& state, const base::CancellationToken& token) {
    // The order matters. A handler's exception comes first, because curl sees it as a mere abort
    // by callback; cancellation follows, then the time-outs, and curl's own codes last.
    if (state.handlerError) std::rethrow_exception(state.handlerError);
    if (ending.outcome == Outcome::cancelled || (ending.result == CURLE_ABORTED_BY_CALLBACK && token.isCancelled()))
        throw base::CancellationError();
    if (ending.outcome == Outcome::timedOut) throw URLError(URLError::Code::timedOut);
    if (ending.outcome == Outcome::pastDeadline)
        throw URLError(URLError::Code::timedOut, "the request ran past its deadline");
    if (ending.result != CURLE_OK) {
        // The buffer stays empty when curl had no detail to add, so its general text for the code
        // is used.
        std::string detail = state.errorBuffer[0] ? state.errorBuffer : curl_easy_strerror(ending.result);
        if (state.tooLarge || ending.result == CURLE_FILESIZE_EXCEEDED)
            throw URLError(URLError::Code::dataLengthExceedsMaximum, detail);
        if (state.writeFailed) throw URLError(URLError::Code::cannotWriteToFile, detail);
        throw URLError(errorCode(ending.result), detail);
    }
}

// Where a redirect answer points; none for any other answer.
std::optional<std::string> redirectLocation(CURL* h, long code) {
    if (!isRedirect(static_cast<int>(code))) return std::nullopt;
    char* location = nullptr;
    // Curl gives the target as an absolute URL, with a relative Location already resolved. The
    // string belongs to the easy handle and is therefore copied. A redirect status without a
    // target counts as an ordinary answer.
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (location && *location) return std::string(location);
    return std::nullopt;
}

std::string effectiveURL(CURL* h, const std::string& requested) {
    char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    return effective ? effective : requested;
}

constexpr int kMaxRedirects = 10;

}  // namespace

CurlTransfer::Redirect CurlTransfer::judgeRedirect(const std::string& from, const std::string& to,
                                                   RedirectPolicy policy) {
    // The same host reached first over http and then over https has another scheme and port, hence
    // another origin: sameOrigin refuses it, other policies follow it without credentials.
    const auto source = originOf(from);
    const auto target = originOf(to);
    if (!source || !target) return Redirect::refuse;
    // Never from an encrypted connection to a plain one.
    if (source->scheme == "https" && target->scheme != "https") return Redirect::refuse;
    if (*source == *target) return Redirect::follow;
    if (policy == RedirectPolicy::sameOrigin) return Redirect::refuse;
    return Redirect::followWithoutCredentials;
}

CurlTransfer::Result CurlTransfer::perform(const URLRequest& request, const Options& options,
                                           const base::CancellationToken& token) {
    const auto started = Clock::now();
    std::optional<Clock::time_point> deadline;
    // Zero, negative and non-finite intervals mean no deadline; longer ones are cut to one day. It
    // is counted from the start of the call, so each hop gets what the earlier ones left.
    if (std::isfinite(request.deadlineInterval) && request.deadlineInterval > 0) {
        deadline = started + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(std::min(request.deadlineInterval, 24.0 * 3600)));
    }

    // A copy that changes from hop to hop. What is removed for one hop stays removed, even if a
    // later redirect leads back to the first origin.
    URLRequest current = request;
    for (int hop = 0;; ++hop) {
        Hop answer = transfer(current, options, token, deadline);
        if (!answer.redirectURL) return std::move(answer.result);
        // Hops count from 0, so ten redirects are followed and an eleventh throws.
        if (hop >= kMaxRedirects) throw URLError(URLError::Code::httpTooManyRedirects);

        const Redirect decision = judgeRedirect(current.url, *answer.redirectURL, options.redirects);
        if (decision == Redirect::refuse)
            throw URLError(URLError::Code::redirectRefused, "redirect from " + current.url + " to " + *answer.redirectURL);

        const int status = answer.result.response.statusCode;
        // Taken before the changes below, so both steps judge the method this hop was sent with.
        // 307 and 308 keep method and body within one origin.
        std::string method = lowered(current.httpMethod);
        // As browsers do: 303 always, and 301 and 302 after a POST, go on as GET.
        if ((status == 303 && method != "head") || ((status == 301 || status == 302) && method == "post")) {
            current.httpMethod = "get";
            current.httpBody.reset();
            // It described the body that was just dropped.
            current.allHTTPHeaderFields.erase("Content-Type");
        }
        if (decision == Redirect::followWithoutCredentials) {
            // Another server gets neither the body nor any header that might carry a secret.
            if (method != "head") current.httpMethod = "get";
            current.httpBody.reset();
            // erase() returns the next entry, so only the branch that keeps a header advances by
            // itself.
            for (auto it = current.allHTTPHeaderFields.begin(); it != current.allHTTPHeaderFields.end();) {
                if (isNeutralHeader(it->first)) ++it;
                else it = current.allHTTPHeaderFields.erase(it);
            }
        }
        current.url = *answer.redirectURL;
    }
}

// Makes one exchange and follows nothing. A cancelled token or a spent deadline ends it before a
// handle is created.
CurlTransfer::Hop CurlTransfer::transfer(const URLRequest& request, const Options& options,
                                         const base::CancellationToken& token,
                                         std::optional<std::chrono::steady_clock::time_point> deadline) {
    token.throwIfCancelled();
    initialiseCurlOnce();
    if (millisecondsLeft(deadline) <= 0) throw URLError(URLError::Code::timedOut, "the request ran past its deadline");

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw URLError(URLError::Code::unknown, "curl_easy_init failed");
    CURL* h = easy.get();

    TransferState state;
    state.options = &options;
    state.token = &token;
    state.maxBodySize = request.maxBodySize;
    if (request.httpBody) state.upload = *request.httpBody;

    const long timeoutMs = timeoutMilliseconds(request.timeoutInterval);
    setConnection(h, request, options, timeoutMs, millisecondsLeft(deadline));
    const auto headerList = setHeaders(h, request);
    const std::string method = setMethod(h, request, state);
    setReceiving(h, state);

    // The state is new for each hop, so both handlers hear 0 again after a redirect.
    report(options.uploadProgress, state.lastUpload, 0.0f);
    report(options.downloadProgress, state.lastDownload, 0.0f);

    MultiLease lease;
    CURLM* multi = lease.get();
    if (!multi || curl_multi_add_handle(multi, h) != CURLM_OK)
        throw URLError(URLError::Code::unknown, "curl_multi_add_handle failed");
    const Ending ending = runToEnd(multi, h, state, token, timeoutMs, deadline);
    // Must come before throwIfFailed() can throw: the easy handle is freed on the way out, while
    // the thread's multi lives on and must not keep it.
    curl_multi_remove_handle(multi, h);
    throwIfFailed(ending, state, token);

    Hop out;
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    out.redirectURL = redirectLocation(h, code);
    if (!out.redirectURL) {
        // Brings transfers of unknown size, which reported 0 so far, to their end. A handler that
        // has already heard 1 is not called again, and a redirect does not count as an end.
        report(options.uploadProgress, state.lastUpload, 1.0f);
        report(options.downloadProgress, state.lastDownload, 1.0f);
    }
    out.result.response.url = effectiveURL(h, request.url);
    // Error statuses such as 404 are returned like any other answer; only failures of the transfer
    // itself throw.
    out.result.response.statusCode = code > 0 ? static_cast<int>(code) : state.status;
    out.result.response.headers = std::move(state.headers);
    // Empty when the bytes went to a descriptor.
    out.result.body = std::move(state.body);
    return out;
}

}  // namespace wirehaul
