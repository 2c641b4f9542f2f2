/*
 * Sends log lines through one process-wide sink, called under a mutex, so lines from several
 * threads reach it one at a time. LogCapture swaps in its own sink while it lives and then puts
 * the previous one back, so nested captures must end in the reverse order of their creation.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>

namespace zorvan::engine {

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Exception: return "exception";
    }
    return "?";
}

namespace {

std::atomic<int> stderrLevel{static_cast<int>(LogLevel::Info)};

void WriteStderr(LogLevel level, std::string_view text) {
    // Relies on LogLevel running from least to most severe: with the level at Warning (1), Info
    // (0) is dropped.
    if (static_cast<int>(level) < stderrLevel.load(std::memory_order_relaxed)) return;
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
}

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& CurrentSink() {
    static Log::Sink sink = WriteStderr;
    return sink;
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(SinkMutex());
    // Runs the sink with the lock held; the mutex is not recursive, so a sink must not call
    // SetSink either.
    CurrentSink()(level, text);
}

void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }
void Exception(const std::exception& e) { Write(LogLevel::Exception, e.what()); }

Sink SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    // The move leaves the stored sink unspecified, so the next line must assign it before the lock
    // is released.
    Sink previous = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : Sink(WriteStderr);
    return previous;
}

void SetStderrLevel(LogLevel level) { stderrLevel.store(static_cast<int>(level), std::memory_order_relaxed); }

}  // namespace Log

LogCapture::LogCapture() {
    previous = Log::SetSink([this](LogLevel level, std::string_view text) {
        // Writers already hold the sink mutex here; this one guards the lines against readers such
        // as Lines(), which do not take it.
        std::lock_guard lock(mutex);
        lines.push_back({level, std::string(text)});
    });
}

// The sink holds a pointer to this object, so it is replaced before the members are destroyed;
// SetSink waits for a write in progress.
LogCapture::~LogCapture() { Log::SetSink(std::move(previous)); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(mutex);
    return lines;
}

std::vector<std::string> LogCapture::Texts() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.level == level) out.push_back(l.text);
    return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex);
    for (const auto& l : lines)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(mutex);
    for (const auto& l : lines)
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    lines.clear();
}

}  // namespace zorvan::engine
