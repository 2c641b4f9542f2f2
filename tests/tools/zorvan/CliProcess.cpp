#include "tests/tools/zorvan/CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace zorvan::test {

CliProcess::CliProcess(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> argv;
    std::string exe = ZORVAN_CLI;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    outFd = out[0];
    errFd = err[0];
}

CliProcess::~CliProcess() {
    if (!status) {
        Signal(SIGKILL);
        Wait();
    }
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
}

std::optional<std::string> CliProcess::ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (size_t nl = pending.find('\n'); nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || outFd < 0) return std::nullopt;
        pollfd p{outFd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = read(outFd, buf, sizeof buf);
        if (n <= 0) {
            close(outFd);
            outFd = -1;
            continue;
        }
        pending.append(buf, static_cast<size_t>(n));
        output.append(buf, static_cast<size_t>(n));
    }
}

void CliProcess::Signal(int signal) {
    if (pid > 0 && !status) kill(pid, signal);
}

// Reads both pipes to their end together, so a child filling one never blocks on it.
void CliProcess::DrainAll() {
    while (outFd >= 0 || errFd >= 0) {
        pollfd p[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? outFd : errFd;
            if (fd < 0 || p[i].revents == 0) continue;
            char buf[4096];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) {
                close(fd);
                fd = -1;
            } else if (i == 0) {
                output.append(buf, static_cast<size_t>(n));
            } else {
                errors.append(buf, static_cast<size_t>(n));
            }
        }
    }
}

int CliProcess::Wait() {
    if (status) return *status;
    DrainAll();
    int raw = 0;
    waitpid(pid, &raw, 0);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return *status;
}

int CliProcess::Run(const std::vector<std::string>& args, std::string* out, std::string* err) {
    CliProcess p(args);
    const int code = p.Wait();
    if (out) *out = p.Output();
    if (err) *err = p.Errors();
    return code;
}

}  // namespace zorvan::test
