#pragma once
// A command run as a child process, stdin from /dev/null and its output appended to a log, that
// a test waits for or kills.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorvan::test {

class BootProcess {
public:
    using Clock = std::chrono::steady_clock;
    // environment: "NAME=value" entries on top of this process's own. Throws std::runtime_error
    // when the command cannot be started.
    BootProcess(const std::vector<std::string>& args, const std::filesystem::path& log,
                const std::vector<std::string>& environment = {});
    // Kills a child still running.
    ~BootProcess();
    BootProcess(const BootProcess&) = delete;
    BootProcess& operator=(const BootProcess&) = delete;

    // True once the child ended by itself, at the latest by `until`.
    bool WaitUntil(Clock::time_point until);
    bool Ended() const { return ended; }
    void Kill();
    // Its exit code; -1 when a signal ended it.
    int ExitCode() const;

private:
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

// `zorvan boot` with the retry dialog confirmed by itself, against the update server on the
// loopback port, for the app version of the boot scenarios.
std::vector<std::string> ZorvanBootArgs(const std::string& cli, uint16_t updatePort,
                                        const std::filesystem::path& packaged, const std::filesystem::path& data);

}  // namespace zorvan::test
