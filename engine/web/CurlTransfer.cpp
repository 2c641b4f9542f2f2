/*
 * Sets up a curl easy handle for one web request, receives its response and settles the outcome.
 * BeginTransfer opens the target file if there is one and registers callbacks that all share the
 * Transfer passed as user data. While curl runs, these collect headers, store the body in memory
 * or on disk, and record progress. A callback that refuses data leaves its reason in io.dataError,
 * which EndTransfer prefers to curl's own code. A fresh download goes to a temporary file that
 * PlaceDownloadedFile later renames, while a resumed one appends to the target itself under a
 * lock.
 */
#include "engine/web/detail/CurlTransfer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/web/detail/Transfer.h"

namespace zorvan::engine::detail {

namespace {

// curl reads the body in chunks of this size; a larger one costs nothing and halves the
// callbacks on fast links.
constexpr long ReceiveBufferBytes = 128 * 1024;
// Going beyond this ends the transfer with CURLE_TOO_MANY_REDIRECTS, which Describe puts into
// words.
constexpr long MaxRedirects = 10;
// A server cannot make us hold endless header lines.
constexpr size_t MaxHeaderBytes = 256 * 1024;

// The pointer is the one BeginTransfer hands to curl, so a Transfer must stay at its address until
// its handle is released.
Transfer& Of(void* userdata) { return *static_cast<Transfer*>(userdata); }

// The result is a view into the same characters and is valid only as long as they are. Line ends
// are removed only at the back, where a raw header line carries them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Reads errno, so call it before any other system call can change the value.
std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// A failed operation on the target file: the text, and errno for callers that must tell a
// full disk from a bad download.
bool FileFailure(Transfer& t, const std::string& what, const std::string& path) {
    // Saved first, because building the text below may change errno. The constant false lets
    // callers fail and return in one statement.
    t.io.fileErrno = errno;
    t.io.dataError = ErrnoText(what, path);
    return false;
}

// "bytes S-E/T" or "bytes */T": S (or -1 for the second form) and T (or -1 when unknown).
std::pair<int64_t, int64_t> ContentRange(const Transfer& t) {
    const auto value = FindHeader(t.outcome.headers, "Content-Range");
    if (!value || !value->starts_with("bytes ")) return {-1, -1};
    const std::string_view range = std::string_view(*value).substr(6);
    const size_t slash = range.find('/');
    auto number = [](std::string_view digits) -> int64_t {
        // Eighteen digits always fit an int64_t, so stoll cannot throw for overflow. Signs, spaces
        // and the "*" of an unknown total end up as -1 as well.
        if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return -1;
        return std::stoll(std::string(digits));
    };
    if (slash == std::string_view::npos) return {-1, -1};
    const size_t dash = range.find('-');
    const int64_t start = dash < slash ? number(range.substr(0, dash)) : -1;
    return {start, number(range.substr(slash + 1))};
}

// Empties the partial file so the next request starts from byte 0.
bool StartOver(Transfer& t) {
    // Both calls are needed: truncating does not move the file offset, and a write at the old
    // offset would leave a gap of zero bytes at the start.
    if (::ftruncate(t.io.fd, 0) != 0 || ::lseek(t.io.fd, 0, SEEK_SET) != 0)
        return FileFailure(t, "Cannot truncate", t.targetPath);
    t.resumedFrom.store(0, std::memory_order_relaxed);
    return true;
}

// The first body bytes of a resumed transfer: a 206 must continue where the file ends, a
// 200 replaces what the file holds, an error page is no part of it.
bool StartResumedBody(Transfer& t) {
    long status = 0;
    curl_easy_getinfo(t.io.easy, CURLINFO_RESPONSE_CODE, &status);
    // This is the file's length when it was opened, and so the first byte the request asked for.
    const int64_t have = static_cast<int64_t>(t.resumedFrom.load(std::memory_order_relaxed));
    if (status == 206) {
        const int64_t start = ContentRange(t).first;
        if (start == have) return true;
        // Appending here would corrupt the file. If it holds 500 bytes and the server starts at
        // 400, then 100 bytes would appear twice. The file is emptied so that a later attempt can
        // begin cleanly, and false makes curl stop.
        t.io.dataError = "Server sent a range from byte " + std::to_string(start) + ", asked for byte " +
                         std::to_string(have) + " of " + t.targetPath;
        StartOver(t);
        return false;
    }
    if (status >= 300) {
        // The transfer still runs to its end, so EndTransfer sees the status. The partial file
        // stays as it is, and received stays 0, which EndTransfer's check of a 416 depends on.
        t.io.discardBody = true;
        return true;
    }
    // A full response begins at byte 0, so whatever the file already holds has to go first.
    return have == 0 || StartOver(t);
}

// The announced body length, known once the final response's headers are in.
void NoteLength(Transfer& t) {
    curl_off_t length = -1;
    // Curl reports -1 while the length is unknown, and that value is not stored.
    if (curl_easy_getinfo(t.io.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        t.expected.store(length, std::memory_order_relaxed);
    long status = 0;
    if (curl_easy_getinfo(t.io.easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        t.status.store(status, std::memory_order_relaxed);
}

// Curl calls this once per header line. Returning anything but the line's length makes curl abort
// the transfer, which is how the size limit takes effect.
size_t OnHeader(char* data, size_t size, size_t count, void* userdata) {
    Transfer& t = Of(userdata);
    const size_t len = size * count;
    t.io.lastActivity = std::chrono::steady_clock::now();
    // The count is not reset when a new response begins, so the limit covers the headers of a
    // whole redirect chain.
    t.io.headerBytes += len;
    if (t.io.headerBytes > MaxHeaderBytes) {
        t.io.dataError = "Response headers exceed " + std::to_string(MaxHeaderBytes) + " bytes";
        return 0;
    }
    std::string_view line = Trim(std::string_view(data, len));
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or a 100 Continue): forget the previous one.
        t.outcome.headers.clear();
        t.io.reason.clear();
        // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 delimit the code, leaving "Not
        // Found". "HTTP/2 200" has no second space, so the reason stays empty.
        size_t code = line.find(' ');
        size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (reason != std::string_view::npos) t.io.reason = Trim(line.substr(reason + 1));
    } else if (line.empty()) {
        // The blank line ends a header block, so curl now knows this response's status and any
        // announced length.
        NoteLength(t);
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string name(Trim(line.substr(0, colon)));
        std::string_view value = Trim(line.substr(colon + 1));
        auto [it, added] = t.outcome.headers.try_emplace(std::move(name), value);
        // A repeated header is joined into one value: "a" followed by "b" is kept as "a, b".
        if (!added) (it->second += ", ") += value;
    }
    return len;
}

// First body bytes: the length is known now (local files announce none in headers).
bool CheckLength(Transfer& t) {
    NoteLength(t);
    const int64_t expected = t.expected.load(std::memory_order_relaxed);
    // The limit protects memory only, so a body written to a file is not held to it.
    if (t.targetPath.empty() && expected > 0) {
        if (static_cast<uint64_t>(expected) > t.maxBodyBytes) {
            t.io.dataError = "Response body of " + std::to_string(expected) + " bytes exceeds the limit of " +
                             std::to_string(t.maxBodyBytes) + " bytes";
            return false;
        }
        // Reserving once avoids regrowing the string chunk by chunk. It must follow the limit
        // check, or a huge announced length would be allocated.
        t.outcome.body.reserve(static_cast<size_t>(expected));
    }
    return true;
}

size_t WriteMemory(char* data, size_t size, size_t count, void* userdata) {
    Transfer& t = Of(userdata);
    const size_t len = size * count;
    std::string& body = t.outcome.body;
    if (t.received.load(std::memory_order_relaxed) == 0 && !CheckLength(t)) return 0;
    // Checked for each chunk as well, because a server may announce no length, and a decoded body
    // can be longer than the announced one.
    if (body.size() + len > t.maxBodyBytes) {
        t.io.dataError = "Response body exceeds the limit of " + std::to_string(t.maxBodyBytes) + " bytes";
        return 0;
    }
    body.append(data, len);
    t.received.store(body.size(), std::memory_order_relaxed);
    t.io.lastActivity = std::chrono::steady_clock::now();
    return len;
}

size_t WriteFile(char* data, size_t size, size_t count, void* userdata) {
    Transfer& t = Of(userdata);
    const size_t len = size * count;
    const uint64_t before = t.received.load(std::memory_order_relaxed);
    if (before == 0) NoteLength(t);
    // The test uses its own flag because received stays 0 while an error page is being discarded,
    // and the decision must be made only once per transfer.
    if (t.resume && !t.io.bodyStarted) {
        t.io.bodyStarted = true;
        if (!StartResumedBody(t)) return 0;
    }
    // Reporting the chunk as consumed keeps curl going, although nothing is written or counted.
    if (t.io.discardBody) return len;
    for (size_t done = 0; done < len;) {
        ssize_t n = ::write(t.io.fd, data + done, len - done);
        // A signal can interrupt the call before anything is written, in which case the same bytes
        // are tried again. A short write simply advances done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the message and for
            // fileErrno.
            if (n == 0) errno = ENOSPC;
            FileFailure(t, "Cannot write", t.resume ? t.targetPath : t.io.tempPath);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    // Counts the bytes of this request only. What the file held before is in resumedFrom.
    t.received.store(before + len, std::memory_order_relaxed);
    t.io.lastActivity = std::chrono::steady_clock::now();
    return len;
}

int OnProgress(void* userdata, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    Transfer& t = Of(userdata);
    // Curl calls this on an idle connection too, so activity is noted only when a byte count has
    // changed. Otherwise a stalled transfer would look alive.
    if (down != t.io.lastDown || up != t.io.lastUp) {
        t.io.lastDown = down;
        t.io.lastUp = up;
        t.io.lastActivity = std::chrono::steady_clock::now();
    }
    // A nonzero result makes curl abort, so cancellation takes effect at the next progress call.
    return t.cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

bool OpenTemporary(Transfer& t) {
    // Placed beside the target so that the final rename stays within one directory. mkostemp
    // replaces the X's in this string, which then holds the real name.
    t.io.tempPath = t.targetPath + ".part-XXXXXX";
    t.io.fd = mkostemp(t.io.tempPath.data(), O_CLOEXEC);
    if (t.io.fd < 0) {
        FileFailure(t, "Cannot create", t.io.tempPath);
        // Cleared so that later cleanup does not try to delete a file that was not created.
        t.io.tempPath.clear();
        return false;
    }
    // mkostemp creates files that only the owner can read, and the rename would keep that mode on
    // the finished download.
    fchmod(t.io.fd, 0644);
    return true;
}

// The partial file of a resumed transfer, locked and positioned at its end. Local files are
// read whole: there is nothing to save by resuming them.
bool OpenPartial(Transfer& t) {
    t.io.fd = ::open(t.targetPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (t.io.fd < 0) return FileFailure(t, "Cannot open", t.targetPath);
    // Does not wait: two downloads appending to one file would mix their bytes, so the second
    // fails at once. The lock belongs to the open descriptor and ends when that is closed.
    if (::flock(t.io.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return FileFailure(t, "Cannot lock", t.targetPath);
        t.io.dataError = "Partial file " + t.targetPath + " is being written by another download";
        return false;
    }
    struct stat st {};
    // The size is read after locking, so another download that takes the same lock cannot still be
    // extending the file.
    if (::fstat(t.io.fd, &st) != 0 || ::lseek(t.io.fd, 0, SEEK_END) < 0) return FileFailure(t, "Cannot read", t.targetPath);
    t.resumedFrom.store(static_cast<uint64_t>(st.st_size), std::memory_order_relaxed);
    if (t.scheme != Transfer::Scheme::Http) return StartOver(t);
    // A file of 500 bytes asks for "500-", everything from byte 500 on. An empty file sends no
    // range and gets an ordinary full response.
    if (st.st_size > 0) t.io.range = std::to_string(st.st_size) + "-";
    return true;
}

std::string StatusText(long status, const std::string& reason) {
    std::string text = "HTTP " + std::to_string(status);
    if (!reason.empty()) text += " " + reason;
    return text;
}

// Gives " after 300 of 1000 bytes", or " after 300 bytes" when the length is unknown. The leading
// space lets it follow a message directly.
std::string Bytes(const Transfer& t) {
    std::string text = " after " + std::to_string(t.received.load(std::memory_order_relaxed));
    const int64_t expected = t.expected.load(std::memory_order_relaxed);
    if (expected >= 0) text += " of " + std::to_string(expected);
    return text + " bytes";
}

// Which check the server's certificate failed, from the TLS library's own words.
const char* CertificateFault(const char* detail) {
    // The wording differs between TLS libraries, so several spellings are matched and the first
    // hit decides. Text that matches none gets the general message at the end.
    if (std::strstr(detail, "expired")) return "Server certificate expired";
    if (std::strstr(detail, "not yet valid")) return "Server certificate not yet valid";
    if (std::strstr(detail, "subject name") || std::strstr(detail, "host name") || std::strstr(detail, "hostname"))
        return "Server certificate does not match the host name";
    if (std::strstr(detail, "issuer") || std::strstr(detail, "self-signed") || std::strstr(detail, "self signed"))
        return "Server certificate issued by an unknown authority";
    return "Server certificate not trusted";
}

// One clear text per kind of failure; curl's own detail names the host, port or file.
std::string Describe(const Transfer& t, CURLcode code) {
    std::string kind;
    // Set for failures that can strike partway through a body, where the byte count tells how far
    // it got.
    bool midBody = false;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            kind = "Cannot resolve host";
            break;
        case CURLE_COULDNT_CONNECT:
            kind = "Cannot connect to destination host";
            break;
        case CURLE_OPERATION_TIMEDOUT:
            kind = "Request timeout";
            break;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            kind = "Connection lost";
            midBody = true;
            break;
        case CURLE_PARTIAL_FILE:
            kind = "Response body shorter than announced";
            midBody = true;
            break;
        case CURLE_GOT_NOTHING:
            kind = "Server closed the connection without a reply";
            break;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING:
            kind = "Malformed response";
            break;
        case CURLE_SSL_CONNECT_ERROR:
            kind = "TLS handshake failed";
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            kind = CertificateFault(t.io.errorBuffer);
            break;
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            kind = "Server public key does not match the pinned key";
            break;
        case CURLE_FILE_COULDNT_READ_FILE:
        case CURLE_READ_ERROR:
            kind = "Cannot read file";
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            kind = "Too many redirects";
            break;
        case CURLE_URL_MALFORMAT:
            kind = "Malformed address";
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // curlUrl is the address first requested. If it is https and curl complains about
            // "http", the refusal came from the redirect limits set in BeginTransfer, not from the
            // caller's address.
            kind = t.curlUrl.starts_with("https://") && std::strstr(t.io.errorBuffer, "\"http\"")
                       ? "Redirect from https:// to http:// refused"
                       : "Unsupported protocol";
            break;
        default:
            kind = curl_easy_strerror(code);
            break;
    }
    std::string text = kind;
    if (t.io.errorBuffer[0] != '\0') text += std::string(": ") + t.io.errorBuffer;
    if (midBody) text += Bytes(t);
    return text;
}

// Resetting each member makes a second call harmless. The handle goes before the header list
// because it still refers to that list. The temporary file is left alone, since a finished
// download has to outlive its handle.
void ReleaseHandle(Transfer& t) {
    if (t.io.fd >= 0) ::close(t.io.fd);
    t.io.fd = -1;
    if (t.io.easy) curl_easy_cleanup(t.io.easy);
    t.io.easy = nullptr;
    curl_slist_free_all(t.io.headerList);
    t.io.headerList = nullptr;
}

void RemoveTemporary(Transfer& t) {
    // An empty path means there is nothing to delete: the body went to memory or to a resumed
    // file, or the download has already been renamed into place.
    if (!t.io.tempPath.empty()) ::unlink(t.io.tempPath.c_str());
    t.io.tempPath.clear();
}

}  // namespace

// On false the outcome is already filled in and nothing stays open. On true the handle and any
// open file belong to the Transfer until EndTransfer or DropTransfer releases them.
bool BeginTransfer(Transfer& t) {
    t.io.lastActivity = std::chrono::steady_clock::now();
    CURL* easy = curl_easy_init();
    if (!easy) {
        t.outcome.result = WebResult::ConnectionError;
        t.outcome.error = "Cannot start request: out of memory";
        return false;
    }
    t.io.easy = easy;
    // A HEAD request has no body, so it opens no file even when a target is set.
    if (!t.targetPath.empty() && !t.head && !(t.resume ? OpenPartial(t) : OpenTemporary(t))) {
        t.outcome.result = WebResult::DataError;
        t.outcome.error = t.io.dataError;
        ReleaseHandle(t);
        return false;
    }
    const bool http = t.scheme == Transfer::Scheme::Http;
    curl_easy_setopt(easy, CURLOPT_URL, t.curlUrl.c_str());
    // Lets code that holds only the curl handle find its way back to this Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Curl writes into this buffer and does not copy it, so it must live as long as the handle.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.io.errorBuffer);
    // A server must not redirect us into the local file system.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, http ? "http,https" : "file");
    const bool secure = t.curlUrl.starts_with("https://");
    // A request that began on https stays on https unless the settings allow the step down to
    // http.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     secure && !t.tls->AllowHttpsToHttpRedirect ? "https" : "http,https");
    if (!t.tls->CaFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, t.tls->CaFile.c_str());
    if (!t.tls->PinnedPublicKey.empty())
        curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, t.tls->PinnedPublicKey.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, http ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, ReceiveBufferBytes);
    // Curl leaves progress calls off by default. Without this line OnProgress would not run, and
    // cancelling would have no effect.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, t.targetPath.empty() ? &WriteMemory : &WriteFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    if (t.head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (!t.io.range.empty()) curl_easy_setopt(easy, CURLOPT_RANGE, t.io.range.c_str());
    if (t.post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
        // Curl keeps the pointer without copying, so postBody must not change during the transfer.
        // The explicit size above lets it contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.postBody.data());
        // Small forms: waiting for "100 Continue" would only add a round trip.
        t.io.headerList = curl_slist_append(t.io.headerList, "Expect:");
    }
    // Each header must end in a newline, because the loop steps past the one it finds: "A: 1\nB:
    // 2\n" yields two entries. Curl copies each string, so the temporaries may go.
    for (size_t start = 0; start < t.requestHeaders.size();) {
        size_t end = t.requestHeaders.find('\n', start);
        t.io.headerList = curl_slist_append(t.io.headerList, t.requestHeaders.substr(start, end - start).c_str());
        start = end + 1;
    }
    if (t.io.headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.io.headerList);
    return true;
}

void EndTransfer(Transfer& t, CURLcode code) {
    Outcome& o = t.outcome;
    long status = 0;
    curl_easy_getinfo(t.io.easy, CURLINFO_RESPONSE_CODE, &status);
    // Keeps the server's own code. The local status may be changed to 200 below when a partial
    // file proves complete, and only the choice of result follows that.
    o.status = status;
    t.status.store(status, std::memory_order_relaxed);
    const bool http = t.scheme == Transfer::Scheme::Http;
    if (code == CURLE_OK && t.resume && t.received.load(std::memory_order_relaxed) == 0 && t.io.fd >= 0) {
        // Nothing written by a resumed request. A 416, or an empty 206 (a server that echoes a
        // range it cannot satisfy), means the partial file is complete when its length is the
        // server's, and is no start otherwise. An empty 200 replaces the file with nothing.
        const int64_t have = static_cast<int64_t>(t.resumedFrom.load(std::memory_order_relaxed));
        const bool complete = have > 0 && ContentRange(t).second == have;
        if ((status == 416 || status == 206) && complete) {
            status = 200;
        } else if (status == 416) {
            // The 416 still ends as a protocol error, but its text now says that a retry will
            // fetch the file from the beginning.
            if (StartOver(t)) t.io.reason += "; the partial file starts over";
        } else if (status == 206) {
            t.io.dataError = "Server sent an empty range for " + t.targetPath;
            // Curl itself saw no error, so the code is replaced to lead the chain below to the
            // data error branch.
            code = CURLE_WRITE_ERROR;
            StartOver(t);
        } else if (status < 300) {
            StartOver(t);
        }
    }
    // Tested first because stopping a stalled transfer also leaves some curl code behind, which
    // would hide the real cause.
    if (t.io.timedOut) {
        o.result = WebResult::ConnectionError;
        o.error = "Request timeout: no data for " + std::to_string(t.timeoutSeconds) + " s" + Bytes(t);
    } else if (code == CURLE_OK && http && status >= 400) {
        o.result = WebResult::ProtocolError;
        o.error = StatusText(status, t.io.reason);
    } else if (code == CURLE_OK && t.scheme == Transfer::Scheme::Http && status >= 300 && status != 304) {
        // curl follows every redirect it can; one left over has no place to go.
        o.result = WebResult::ProtocolError;
        o.error = StatusText(status, t.io.reason) + ": a redirect without a Location cannot be followed";
    } else if (code == CURLE_OK) {
        o.result = WebResult::Success;
    } else if (!t.io.dataError.empty()) {
        o.result = WebResult::DataError;
        o.error = t.io.dataError;
        o.fileErrorCode = t.io.fileErrno;
    } else {
        o.result = WebResult::ConnectionError;
        o.error = Describe(t, code);
    }
    const int fd = t.io.fd;
    // Taken out of the Transfer so that ReleaseHandle does not close the descriptor a second time.
    t.io.fd = -1;
    // A failure that left nothing to continue leaves no file either (the lock is still ours).
    struct stat st {};
    if (t.resume && fd >= 0 && o.result != WebResult::Success && ::fstat(fd, &st) == 0 && st.st_size == 0)
        ::unlink(t.targetPath.c_str());
    // Some file systems report a failed write only on close, so a download is not a success until
    // this has returned 0.
    if (fd >= 0 && ::close(fd) != 0 && o.result == WebResult::Success) {
        o.result = WebResult::DataError;
        o.fileErrorCode = errno;
        o.error = ErrnoText("Cannot write", t.resume ? t.targetPath : t.io.tempPath);
    }
    // A complete file waits beside its target until the main thread takes the outcome, so an
    // abort that comes first still leaves the target untouched.
    if (o.result != WebResult::Success) RemoveTemporary(t);
    ReleaseHandle(t);
}

void PlaceDownloadedFile(Transfer& t) {
    // A resumed download was written straight into its target and a body in memory has no file, so
    // neither has anything to move.
    if (t.io.tempPath.empty() || t.outcome.result != WebResult::Success) return;
    // rename replaces an existing target in one step, so readers see either the old file or the
    // whole new one.
    if (std::rename(t.io.tempPath.c_str(), t.targetPath.c_str()) == 0) {
        t.io.tempPath.clear();
        return;
    }
    // The outcome can still turn from success to failure here, so read it only after this call.
    t.outcome.result = WebResult::DataError;
    t.outcome.error = ErrnoText("Cannot rename " + t.io.tempPath + " to", t.targetPath);
    RemoveTemporary(t);
}

// For a finished download whose result is no longer wanted; the target keeps its earlier content.
void DiscardDownloadedFile(Transfer& t) { RemoveTemporary(t); }

// Catches a finished download that was neither placed nor discarded, so no temporary file stays
// behind.
Transfer::~Transfer() { RemoveTemporary(*this); }

// Ends a transfer without filling in an outcome. The temporary file goes, but the partial file of
// a resumed transfer stays on disk, unlocked, for a later attempt to continue.
void DropTransfer(Transfer& t) {
    ReleaseHandle(t);
    RemoveTemporary(t);
}

}  // namespace zorvan::engine::detail
