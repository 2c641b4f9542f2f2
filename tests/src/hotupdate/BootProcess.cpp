/*
 * Starts a command as a child process and follows it to its end. The constructor builds the
 * argument and environment lists, sends the output to a log and spawns the child. WaitUntil and
 * Kill both reap it and set the shared ended flag, after which neither touches the pid again.
 * ExitCode then reads the status they stored.
 */
#include "tests/src/hotupdate/BootProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string_view>
#include <thread>

#include "tests/src/hotupdate/BootScenario.h"

extern char** environ;

namespace zorvan::test {

BootProcess::BootProcess(const std::vector<std::string>& args, const std::filesystem::path& log,
                         const std::vector<std::string>& environment) {
    // These hold pointers into args, environment and environ, which outlive the spawn call.
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The given entries replace this process's of the same name.
    auto given = [&environment](std::string_view entry) {
        // The name keeps its '=', so a given "PATH=x" replaces "PATH=..." but not "PATHS=...".
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        for (const auto& e : environment)
            if (e.starts_with(name)) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!given(*e)) envp.push_back(*e);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    // O_APPEND lets several runs share one log without overwriting each other.
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in order: stdout must be open before stderr is made a copy of it.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    // posix_spawn does not search PATH, so args[0] has to be a usable path.
    const int error = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) throw std::runtime_error("cannot start " + args[0]);
}

BootProcess::~BootProcess() {
    if (!ended) Kill();
}

bool BootProcess::WaitUntil(Clock::time_point until) {
    while (!ended) {
        // A reaped pid may be reused by the system, so it must not be waited for or signalled
        // again.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        // Checked after waitpid, so a deadline already past still notices a child that has ended.
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BootProcess::Kill() {
    if (ended) return;
    kill(pid, SIGKILL);
    // Without this wait the killed child would stay behind as a zombie.
    waitpid(pid, &status, 0);
    ended = true;
}

// Meaningful only after the end: status starts at 0, which reads as exit code 0.
int BootProcess::ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::vector<std::string> ZorvanBootArgs(const std::string& cli, uint16_t updatePort,
                                        const std::filesystem::path& packaged, const std::filesystem::path& data) {
    return {cli,
            "boot",
            "--auto-retry",
            "--update-host",
            "127.0.0.1:" + std::to_string(updatePort),
            "--packaged",
            packaged.string(),
            "--data",
            data.string(),
            "--app-version",
            AppVersion,
            "--timeout",
            "60",
            // The update is what these runs are about: the game may stop soon after it starts.
            "--run-seconds",
            "0.3"};
}

}  // namespace zorvan::test
