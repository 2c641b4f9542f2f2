#pragma once
// One HTTP request (or a read of a local file). All transfers run on one I/O thread; what a
// request shows here (progress, completion, body) changes only when the main thread pumps
// web results, once per frame in EarlyUpdate or by Web::Poll(). Main thread only.
//
//   WebRequest r = WebRequest::Get("http://host/file.txt");
//   r.SetTimeout(45);
//   r.Send();
//   co_await r;                 // or poll IsDone(), or SetCompleted(...) before Send
//   if (r.Result() == WebResult::Success) use(r.Text()); else log(r.Error());
//
// Addresses: "http://", "https://", "file://" and plain paths (read from disk). "jar:"
// addresses and other schemes fail with a clear error. Destroying a request disposes it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/web/HeaderMap.h"
#include "engine/web/WebForm.h"
#include "engine/web/WebResult.h"

namespace zorvan::engine {

namespace detail {
struct Transfer;
}

class WebRequest {
public:
    // (error text, the request); an empty error means success. Called once, on the main
    // thread, from the web pump; also after Abort, never after Dispose.
    using Completion = std::function<void(const std::string& error, WebRequest& request)>;

    // Bodies kept in memory are capped; a longer one fails with DataError.
    static constexpr uint64_t DefaultMaxBodyBytes = 512ull << 20;

    static WebRequest Get(std::string url);
    // Streams the body into a temporary file beside path, renamed to path on success only;
    // memory holds only a fixed buffer.
    static WebRequest GetToFile(std::string url, std::filesystem::path path);
    // Streams the body into partialFile itself, continuing what it already holds with a range
    // request ("Range: bytes=N-"); a server that answers 200 instead of 206 makes it start over
    // from byte 0, one that cannot satisfy the range (416) leaves it empty for the next try.
    // The file is kept when the transfer fails or is aborted, so a later request continues
    // it; once succeeded it holds the whole body. One request at a time writes a file (a lock
    // on it): a second one fails with DataError.
    static WebRequest GetResuming(std::string url, std::filesystem::path partialFile);
    static WebRequest Head(std::string url);
    static WebRequest Post(std::string url, const WebForm& form);

    // An empty request: done, ConnectionError, nothing to send.
    WebRequest();
    ~WebRequest();
    WebRequest(WebRequest&& other) noexcept;
    WebRequest& operator=(WebRequest&& other) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Before Send. Setters throw std::logic_error once the request was sent.
    // Seconds without a byte moving (connecting included) before the request fails; 0 = none.
    // Enforced by us on the I/O thread, to the tens of milliseconds.
    void SetTimeout(int seconds);
    int Timeout() const { return timeout; }
    // Throws std::invalid_argument for names or values that would break the header block.
    void SetRequestHeader(std::string_view name, std::string_view value);
    void SetMaxBodyBytes(uint64_t bytes);
    void SetCompleted(Completion callback);
    // Starts the transfer; throws std::logic_error when sent twice or empty. Failures of the
    // address itself arrive like every other failure, with the next pump.
    void Send();

    // Ends the transfer now: IsDone, ConnectionError "Request aborted"; a file target is left
    // untouched. The completion callback runs with the next pump.
    void Abort();
    // Aborts without a callback and frees the body. Status values stay readable.
    void Dispose();

    const std::string& Url() const { return url; }
    bool IsSent() const { return sent; }
    bool IsDone() const { return done; }
    WebResult Result() const { return result; }
    // Empty unless the request failed.
    const std::string& Error() const { return error; }
    // The final HTTP status; 0 before the headers arrive and for local files.
    long ResponseCode() const { return responseCode; }
    // Body bytes this request received (a resumed one counts only what it fetched).
    uint64_t DownloadedBytes() const { return downloadedBytes; }
    // Bytes the partial file of GetResuming held before this request's body (0 when the
    // server started over).
    uint64_t ResumedFrom() const { return resumedFrom; }
    // errno of the failed local file operation (creating, locking, writing the target) when
    // that is why the request failed; 0 otherwise.
    int FileErrorCode() const { return fileErrorCode; }
    // The body size the server announced, if it did.
    std::optional<uint64_t> ExpectedBytes() const { return expectedBytes; }
    // 0..1: received over announced bytes; 0 while the length is unknown, 1 once succeeded.
    float DownloadProgress() const;
    // Headers of the final response; names compare with case ignored.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    const HeaderMap& ResponseHeaders() const { return headers; }
    // The body of a memory request (also of an error response); empty for files and HEAD.
    const std::string& Text() const { return body; }
    std::span<const uint8_t> Data() const;
    std::string TakeBody() { return std::move(body); }
    const std::filesystem::path& FilePath() const { return filePath; }

private:
    friend struct detail::Transfer;
    enum class Method { Get, Head, Post };
    WebRequest(Method method, std::string url);
    void RequireUnsent(const char* what) const;

    Method method = Method::Get;
    std::string url;
    std::filesystem::path filePath;
    bool resume = false;
    std::string postBody;
    std::string requestHeaders;  // "Name: value\n" lines
    int timeout = 0;
    uint64_t maxBodyBytes = DefaultMaxBodyBytes;
    Completion completed;
    std::shared_ptr<detail::Transfer> transfer;

    bool sent = false;
    bool done = false;
    WebResult result = WebResult::InProgress;
    std::string error;
    long responseCode = 0;
    uint64_t downloadedBytes = 0;
    uint64_t resumedFrom = 0;
    int fileErrorCode = 0;
    std::optional<uint64_t> expectedBytes;
    HeaderMap headers;
    std::string body;
};

}  // namespace zorvan::engine
