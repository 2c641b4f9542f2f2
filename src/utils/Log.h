#pragma once
// The game logic's switchable front for the engine log: one line per argument, nothing at
// all while `show` is false. Arguments are written as text: strings as they are, numbers in
// their shortest form with ".", bools as True and False, anything else through fmt.
#include <atomic>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace zorvan {

class Log {
public:
    static inline std::atomic<bool> show{true};

    template <typename... Args>
    static void Errors(const Args&... error) {
        Write(engine::LogLevel::Error, error...);
    }
    template <typename... Args>
    static void Debugs(const Args&... v) {
        Write(engine::LogLevel::Info, v...);
    }
    template <typename... Args>
    static void Warnings(const Args&... v) {
        Write(engine::LogLevel::Warning, v...);
    }
    // val alone, or val then the further arguments together as a second line ("a, b").
    template <typename T, typename... Args>
    static void Error(const T& val, const Args&... error) {
        WriteHead(engine::LogLevel::Error, val, error...);
    }
    template <typename T, typename... Args>
    static void Debug(const T& val, const Args&... error) {
        WriteHead(engine::LogLevel::Info, val, error...);
    }
    template <typename T, typename... Args>
    static void Warning(const T& val, const Args&... error) {
        WriteHead(engine::LogLevel::Warning, val, error...);
    }

    template <typename T>
    static std::string Text(const T& v) {
        using U = std::decay_t<T>;
        if constexpr (std::is_same_v<U, bool>) return v ? "True" : "False";
        else if constexpr (std::is_convertible_v<const T&, std::string_view>) return std::string(std::string_view(v));
        else if constexpr (std::is_same_v<U, std::nullptr_t>) return {};
        else return fmt::format("{}", v);
    }

private:
    template <typename... Args>
    static void Write(engine::LogLevel level, const Args&... args) {
        if (!show) return;
        (void)level;  // unused for no arguments
        (engine::Log::Write(level, Text(args)), ...);
    }
    template <typename T, typename... Args>
    static void WriteHead(engine::LogLevel level, const T& val, const Args&... rest) {
        if (!show) return;
        engine::Log::Write(level, Text(val));
        if constexpr (sizeof...(rest) > 0) {
            std::string joined;
            bool first = true;
            ((joined += first ? "" : ", ", joined += Text(rest), first = false), ...);
            engine::Log::Write(level, joined);
        }
    }
};

}  // namespace zorvan
