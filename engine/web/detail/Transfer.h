#pragma once
// State of one request shared by the main thread and the I/O thread. Each group of fields
// has one writer; the outcome crosses to the main thread through the I/O completion queue,
// whose lock orders it.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/web/HeaderMap.h"
#include "engine/web/WebTls.h"
#include "engine/web/WebResult.h"

namespace zorvan::engine {
class WebRequest;
}

namespace zorvan::engine::detail {

using SteadyTime = std::chrono::steady_clock::time_point;

struct Outcome {
    WebResult result = WebResult::InProgress;
    std::string error;
    long status = 0;
    int fileErrorCode = 0;
    HeaderMap headers;
    std::string body;
};

struct Transfer {
    enum class Scheme { Http, File };

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // Removes a downloaded file that never reached its target.
    ~Transfer();

    // Fixed at Send.
    Scheme scheme = Scheme::Http;
    bool head = false;
    bool post = false;
    std::string curlUrl;
    std::string targetPath;  // empty: the body goes to memory
    bool resume = false;     // targetPath is a partial file written in place and continued
    std::string postBody;
    std::string requestHeaders;
    int timeoutSeconds = 0;
    uint64_t maxBodyBytes = 0;
    std::shared_ptr<const WebTls::Settings> tls;

    // Written by the I/O thread while the transfer runs, read by the pump.
    std::atomic<uint64_t> received{0};
    std::atomic<int64_t> expected{-1};
    std::atomic<long> status{0};
    std::atomic<uint64_t> resumedFrom{0};
    // Written by the main thread.
    std::atomic<bool> cancelled{false};

    // The I/O thread's until the transfer is queued as finished.
    Outcome outcome;
    struct Io {
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        int fd = -1;
        std::string tempPath;
        std::string reason;     // reason phrase of the last status line
        std::string dataError;  // why the body could not be stored
        int fileErrno = 0;      // the system's reason when a file operation failed
        bool bodyStarted = false;  // a resumed transfer has checked the response's status
        bool discardBody = false;  // an error page that must not land in a partial file
        std::string range;      // "N-" of a resumed transfer
        SteadyTime lastActivity;
        curl_off_t lastDown = 0, lastUp = 0;
        size_t headerBytes = 0;
        bool timedOut = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    } io;

    // Main thread only.
    WebRequest* owner = nullptr;
    bool delivered = false;    // the owner shows the final state
    bool callbackDue = false;  // its completion callback still has to run

    // Main thread: show the live progress, the outcome or an abort on the owner.
    void PublishProgress();
    void PublishOutcome();
    void PublishAbort(const char* reason);
    void RunCompletion();
};

}  // namespace zorvan::engine::detail
