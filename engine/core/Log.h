#pragma once
// One process-wide log sink with levels. Thread-safe: socket threads log too.
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::engine {

enum class LogLevel { Info, Warning, Error, Exception };

const char* LogLevelName(LogLevel level);

namespace Log {

using Sink = std::function<void(LogLevel, std::string_view)>;

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
// Logs what() of the exception at level Exception.
void Exception(const std::exception& e);
void Write(LogLevel level, std::string_view text);

// Replaces the sink (empty restores the default stderr writer); returns the previous one.
// A sink must not log itself.
Sink SetSink(Sink sink);
// Lines below this level are not mirrored to stderr by the default sink.
void SetStderrLevel(LogLevel level);

}  // namespace Log

// Collects every line written while it lives; tests assert the exact texts users see.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    std::vector<std::string> Texts() const;
    std::vector<std::string> Texts(LogLevel level) const;
    // True when some line contains the fragment.
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::vector<Line> lines;
    Log::Sink previous;
};

}  // namespace zorvan::engine
