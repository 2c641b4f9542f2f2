/*
 * Moves data between the network, memory and the file system. Downloads land in one process-wide
 * map keyed by relative path, and lookups hand out copies from it; nothing here writes that map to
 * disk. File writes take a separate route, through a temporary file that is renamed over the
 * target.
 */
#include "src/utils/UtilsExtendFiles.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/runtime/Application.h"
#include "engine/web/WebRequest.h"

namespace zorvan::UtilsExtend {
namespace {

// Created on first use and deliberately not freed, so it outlives static destruction at exit.
// std::less<> lets find take a string_view without building a string.
std::map<std::string, std::vector<uint8_t>, std::less<>>& FileDataCache() {
    static auto& cache = *new std::map<std::string, std::vector<uint8_t>, std::less<>>();
    return cache;
}

// Each POST reads this once before sending, so a change does not reach requests already under way.
std::atomic<int> postTimeout{10};

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The error code is a parameter because cleanup between the failure and the report, such as
// unlink, can overwrite errno.
[[noreturn]] void FailIo(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

}  // namespace

namespace detail {

std::optional<std::string> CachedText(std::string_view filePath) {
    auto& cache = FileDataCache();
    auto it = cache.find(filePath);
    if (it == cache.end()) return std::nullopt;
    return std::string(it->second.begin(), it->second.end());
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) FailIo("cannot read", path, errno);
    std::ostringstream text;
    // An empty file sets failbit on text, not on the input stream, so it gives "" and no error.
    text << in.rdbuf();
    if (in.bad()) FailIo("cannot read", path, errno);
    return text.str();
}

void WriteFileAtomically(const std::string& path, std::string_view text) {
    const std::filesystem::path target(path);
    std::error_code ec;
    // ec is not checked: if the folder is still missing, mkstemp fails below and that error is
    // reported.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // mkstemp overwrites the six X's with a unique ending. Staying in the target's folder keeps
    // the rename within one file system.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) FailIo("cannot create a temporary file for", path, errno);
    size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers
        // the remaining 6 from offset 4.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, so the target's name does not come to point at contents that have
    // not reached the disk.
    if (!error && ::fsync(fd) != 0) error = errno;
    // Close runs after a failure too, to release the descriptor, but the first error is the one
    // kept.
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        FailIo("cannot write", path, error);
    }
}

void LogWritten(std::string_view filePath) { engine::Log::Info(std::string(filePath) + "写入成功!!"); }

}  // namespace detail

// Both strings are taken by value so that they live in the coroutine across the wait. After a
// failed request an earlier entry under the same key stays.
engine::Task DownlodFile(std::string relativePath, std::string fullPath) {
    engine::WebRequest request = engine::WebRequest::Get(fullPath);
    request.Send();
    co_await request;
    if (request.Result() != engine::WebResult::Success) {
        engine::Log::Error("DownlodFile " + fullPath + ": " + request.Error());
        co_return;
    }
    const std::string body = request.TakeBody();
    FileDataCache()[relativePath] = std::vector<uint8_t>(body.begin(), body.end());
}

std::optional<std::vector<uint8_t>> GetFileData(std::string_view filePath) {
    auto& cache = FileDataCache();
    auto it = cache.find(filePath);
    if (it == cache.end()) return std::nullopt;
    return it->second;
}

engine::Task PostRequest(std::string url, FormFiller dataField, TextCallback returnCall, TextCallback errorCall) {
    engine::WebForm form;
    if (dataField) dataField(form);
    engine::WebRequest request = engine::WebRequest::Post(url, form);
    request.SetTimeout(PostRequestTimeout());
    request.Send();
    co_await request;
    if (request.Result() != engine::WebResult::Success) {
        const std::string error = request.Error();
        if (errorCall) errorCall(error);
        engine::Log::Error(error);
    } else if (returnCall) {
        returnCall(request.Text());
    }
    request.Dispose();
}

int PostRequestTimeout() { return postTimeout; }
// Negative values are stored as 0.
void SetPostRequestTimeout(int seconds) { postTimeout = std::max(seconds, 0); }

std::string GetConfigPath() { return WithSlash(engine::Application::PackagedContentPath()); }
std::string StreamPath() { return GetConfigPath(); }
std::string WritePath() { return WithSlash(engine::Application::DataPath()); }

std::vector<std::string> LoadAllFiles(std::string_view relativeFilePath, std::string_view mask) {
    const std::filesystem::path folder = std::filesystem::path(StreamPath()) / std::string(relativeFilePath);
    const std::string pattern(mask);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        // FNM_PERIOD makes a leading dot match only a literal dot, so "*" leaves out ".hidden".
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        files.push_back(entry.path().string());
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string FileOrFolderName(std::string_view path) {
    const size_t at = path.find_last_of("/\\");
    // A path ending in a separator gives "", as nothing follows it.
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

}  // namespace zorvan::UtilsExtend
