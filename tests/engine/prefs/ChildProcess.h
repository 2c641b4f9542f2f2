#pragma once
// Runs a function in a forked child, which ends with _exit (0 when the function returns),
// so the child never runs the parent's test teardown. The child must not start threads.
#include <functional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvan::test {

inline pid_t StartChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    return pid;
}

// The child's wait status.
inline int WaitChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

// One-way signal between the processes over a pipe.
class Signal {
public:
    Signal() {
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    }
    ~Signal() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void Raise() const {
        char c = 1;
        (void)!::write(fds[1], &c, 1);
    }
    bool Wait() const {
        char c = 0;
        return ::read(fds[0], &c, 1) == 1;
    }

private:
    int fds[2];
};

}  // namespace zorvan::test
