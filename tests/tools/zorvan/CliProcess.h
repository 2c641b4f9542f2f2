#pragma once
// The zorvan CLI run as a child process with its output captured.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::test {

class CliProcess {
public:
    explicit CliProcess(const std::vector<std::string>& args);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // The next line of standard output, or nothing when none came in time or it ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void Signal(int signal);
    // Waits for the exit; the exit status, or 128 + signal.
    int Wait();
    // Everything the process wrote to standard error (after Wait).
    const std::string& Errors() const { return errors; }
    const std::string& Output() const { return output; }

    // Runs to completion.
    static int Run(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr);

private:
    void DrainAll();

    pid_t pid = -1;
    int outFd = -1, errFd = -1;
    std::string output, pending, errors;  // pending: read, not yet returned as a line
    std::optional<int> status;
};

}  // namespace zorvan::test
