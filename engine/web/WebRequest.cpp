/*
 * Holds a request's settings and results on the main thread and ties it to a Transfer shared with
 * the I/O thread. Send copies the settings into a new transfer and queues it; the pump later
 * writes progress and outcome back through the transfer's owner pointer and runs the callback.
 * Because results come back through that pointer, a move redirects it and disposal clears it. The
 * setters work only before Send, and a request cannot be sent twice.
 */
#include "engine/web/WebRequest.h"

#include <stdexcept>

#include "engine/web/detail/CurlTransfer.h"
#include "engine/web/detail/Pump.h"
#include "engine/web/detail/Transfer.h"
#include "engine/web/detail/WebAddress.h"
#include "engine/web/detail/WebIo.h"
#include "engine/web/WebTls.h"

namespace zorvan::engine {

using namespace std::string_view_literals;

std::string_view WebResultName(WebResult result) {
    switch (result) {
        case WebResult::InProgress:
            return "InProgress";
        case WebResult::Success:
            return "Success";
        case WebResult::ConnectionError:
            return "ConnectionError";
        case WebResult::ProtocolError:
            return "ProtocolError";
        case WebResult::DataError:
            return "DataError";
    }
    return "Unknown";
}

namespace detail {

// Needs a live owner, which the callers check. The counters are read one by one while the I/O
// thread may be changing them, so they can be slightly out of step.
void Transfer::PublishProgress() {
    owner->downloadedBytes = received.load(std::memory_order_relaxed);
    const int64_t length = expected.load(std::memory_order_relaxed);
    // A negative length means it is not known; expectedBytes then stays as it was.
    if (length >= 0) owner->expectedBytes = static_cast<uint64_t>(length);
    owner->responseCode = status.load(std::memory_order_relaxed);
    owner->resumedFrom = resumedFrom.load(std::memory_order_relaxed);
}

void Transfer::PublishOutcome() {
    // Comes first, so that whatever it changes in the outcome is still published below.
    PlaceDownloadedFile(*this);
    PublishProgress();
    WebRequest& r = *owner;
    r.done = true;
    r.result = outcome.result;
    r.error = std::move(outcome.error);
    r.responseCode = outcome.status;
    r.fileErrorCode = outcome.fileErrorCode;
    r.headers = std::move(outcome.headers);
    r.body = std::move(outcome.body);
}

// Leaves the byte counts, headers and body as the last poll set them.
void Transfer::PublishAbort(const char* reason) {
    WebRequest& r = *owner;
    r.done = true;
    r.result = WebResult::ConnectionError;
    r.error = reason;
}

void Transfer::RunCompletion() {
    WebRequest& r = *owner;
    if (!r.completed) return;
    // Moved out first: the callback may destroy the request that holds it.
    WebRequest::Completion callback = std::move(r.completed);
    callback(r.error, r);
}

}  // namespace detail

// Starts out done, which makes Send refuse it.
WebRequest::WebRequest() : done(true), result(WebResult::ConnectionError), error("No request") {}

WebRequest::WebRequest(Method method, std::string url) : method(method), url(std::move(url)) {}

WebRequest WebRequest::Get(std::string url) { return WebRequest(Method::Get, std::move(url)); }

WebRequest WebRequest::GetToFile(std::string url, std::filesystem::path path) {
    if (path.empty()) throw std::invalid_argument("GetToFile needs a target path");
    WebRequest r(Method::Get, std::move(url));
    r.filePath = std::move(path);
    return r;
}

WebRequest WebRequest::GetResuming(std::string url, std::filesystem::path partialFile) {
    WebRequest r = GetToFile(std::move(url), std::move(partialFile));
    r.resume = true;
    return r;
}

WebRequest WebRequest::Head(std::string url) { return WebRequest(Method::Head, std::move(url)); }

WebRequest WebRequest::Post(std::string url, const WebForm& form) {
    WebRequest r(Method::Post, std::move(url));
    r.postBody = form.Encode();
    return r;
}

WebRequest::~WebRequest() { Dispose(); }

// The members already hold their defaults, so the assignment finds no transfer to dispose of.
WebRequest::WebRequest(WebRequest&& o) noexcept { *this = std::move(o); }

WebRequest& WebRequest::operator=(WebRequest&& o) noexcept {
    if (this == &o) return *this;
    // Aborts this object's own unfinished request, without a callback, before its members are
    // overwritten.
    Dispose();
    method = o.method;
    url = std::move(o.url);
    filePath = std::move(o.filePath);
    resume = o.resume;
    postBody = std::move(o.postBody);
    requestHeaders = std::move(o.requestHeaders);
    timeout = o.timeout;
    maxBodyBytes = o.maxBodyBytes;
    completed = std::move(o.completed);
    transfer = std::move(o.transfer);
    sent = o.sent;
    done = o.done;
    result = o.result;
    error = std::move(o.error);
    responseCode = o.responseCode;
    downloadedBytes = o.downloadedBytes;
    resumedFrom = o.resumedFrom;
    fileErrorCode = o.fileErrorCode;
    expectedBytes = o.expectedBytes;
    headers = std::move(o.headers);
    body = std::move(o.body);
    // The pump reaches the request through owner, so a request may move while in flight; without
    // this line its results would be written to the old object.
    if (transfer) transfer->owner = this;
    // The moved-from request is an empty one.
    o.completed = nullptr;
    o.sent = false;
    o.done = true;
    o.result = WebResult::ConnectionError;
    o.error = "No request";
    return *this;
}

void WebRequest::RequireUnsent(const char* what) const {
    if (sent) throw std::logic_error(std::string(what) + ": the request was already sent");
}

void WebRequest::SetTimeout(int seconds) {
    RequireUnsent("SetTimeout");
    // Zero turns the time-out off.
    if (seconds < 0) throw std::invalid_argument("a time-out cannot be negative");
    timeout = seconds;
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    RequireUnsent("SetRequestHeader");
    // The sv suffix keeps the full length of the literal; as a plain C string it would end at the
    // NUL and let spaces and tabs through.
    if (name.empty() || name.find_first_of(":\r\n\0 \t"sv) != std::string_view::npos)
        throw std::invalid_argument("invalid request header name: " + std::string(name));
    // A line break would start another header, since the headers are stored one per line, as in
    // "Accept: text/plain".
    if (value.find_first_of("\r\n\0"sv) != std::string_view::npos)
        throw std::invalid_argument("invalid value for request header " + std::string(name));
    (((requestHeaders += name) += ": ") += value) += '\n';
}

void WebRequest::SetMaxBodyBytes(uint64_t bytes) {
    RequireUnsent("SetMaxBodyBytes");
    maxBodyBytes = bytes;
}

void WebRequest::SetCompleted(Completion callback) {
    RequireUnsent("SetCompleted");
    completed = std::move(callback);
}

void WebRequest::Send() {
    RequireUnsent("Send");
    if (done) throw std::logic_error("Send: empty request");
    sent = true;
    done = false;
    result = WebResult::InProgress;
    error.clear();

    // The settings are copied so that the transfer can go on while the request is moved or
    // destroyed.
    auto t = std::make_shared<detail::Transfer>();
    t->owner = this;
    t->head = method == Method::Head;
    t->post = method == Method::Post;
    t->targetPath = filePath.string();
    t->resume = resume;
    t->postBody = postBody;
    t->requestHeaders = requestHeaders;
    t->timeoutSeconds = timeout;
    t->maxBodyBytes = maxBodyBytes;
    t->tls = WebTls::Current();
    transfer = t;

    std::string failure;
    switch (detail::ClassifyAddress(url)) {
        case detail::AddressKind::Http:
            t->scheme = detail::Transfer::Scheme::Http;
            t->curlUrl = url;
            break;
        case detail::AddressKind::FileUrl:
            t->scheme = detail::Transfer::Scheme::File;
            t->curlUrl = url;
            break;
        case detail::AddressKind::PlainPath:
            t->scheme = detail::Transfer::Scheme::File;
            t->curlUrl = detail::FileUrlOfPath(url);
            break;
        case detail::AddressKind::Empty:
            failure = "Empty address";
            break;
        case detail::AddressKind::Packaged:
            failure = "Address inside the application package is not directly readable: " + url;
            break;
        case detail::AddressKind::Unsupported:
            failure = "Unsupported address scheme: " + url;
            break;
    }
    if (failure.empty() && t->post && t->scheme != detail::Transfer::Scheme::Http)
        failure = "A form can only be posted to an http:// or https:// address: " + url;
    // A refused address does not throw: the next poll delivers the failure, so the request stays
    // unfinished until then and the callback never runs inside Send.
    if (!failure.empty()) {
        t->outcome.result = WebResult::ConnectionError;
        t->outcome.error = std::move(failure);
        detail::Pump::Deliver(t);
        return;
    }
    detail::Pump::Track(t);
    detail::WebIo::Submit(t);
}

void WebRequest::Abort() {
    if (!sent || done || !transfer) return;
    // Set before Cancel wakes the I/O thread, or that thread could look, see no flag and go back
    // to sleep.
    transfer->cancelled = true;
    detail::WebIo::Cancel();
    transfer->PublishAbort("Request aborted");
    // The request is done at once, but its callback waits for the next poll: delivered keeps a
    // late outcome from overwriting the abort, and callbackDue records that the call is still
    // owed.
    transfer->delivered = true;
    transfer->callbackDue = static_cast<bool>(completed);
    detail::Pump::Deliver(transfer);
}

void WebRequest::Dispose() {
    if (transfer) {
        if (!done) {
            transfer->cancelled = true;
            detail::WebIo::Cancel();
            transfer->PublishAbort("Request aborted");
        }
        transfer->delivered = true;
        transfer->callbackDue = false;
        // The I/O thread or the pump may still hold the transfer; with no owner, nothing is
        // written back to this object.
        transfer->owner = nullptr;
        detail::Pump::Forget(*transfer);
        transfer.reset();
    }
    completed = nullptr;
    body.clear();
    body.shrink_to_fit();
}

float WebRequest::DownloadProgress() const {
    if (result == WebResult::Success) return 1.0f;
    if (!expectedBytes || *expectedBytes == 0) return 0.0f;
    // Divided as double because float holds whole numbers exactly only up to 16777216; 512 of 2048
    // bytes gives 0.25.
    return static_cast<float>(static_cast<double>(downloadedBytes) / static_cast<double>(*expectedBytes));
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    return FindHeader(headers, name);
}

std::span<const uint8_t> WebRequest::Data() const {
    // The span points into body, so it must not be used after the request is moved, assigned to or
    // destroyed.
    return {reinterpret_cast<const uint8_t*>(body.data()), body.size()};
}

}  // namespace zorvan::engine
