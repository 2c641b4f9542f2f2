/*
 * Runs a real nginx as a child process over a temporary prefix folder and stops it on destruction.
 * The constructor creates the folders, then tries to launch: each attempt picks a port, writes a
 * configuration for it, forks, and polls until the port accepts a connection. If the child exits
 * early, the next attempt uses a new port, while a binary that cannot be run or a timeout throws
 * at once. Files are served from www below the prefix, and URLs use the port of the last launch.
 */
#include "tests/support/http/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef ZORVAN_NGINX_EXECUTABLE
#error "ZORVAN_NGINX_EXECUTABLE must name the nginx binary"
#endif

namespace zorvan::test {

namespace {

// Another process can take the port between FreePort closing its socket and nginx binding it, so
// an early exit is worth another try.
constexpr int LaunchAttempts = 5;
constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr auto StopTimeout = std::chrono::seconds(5);

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// nginx cannot report an ephemeral port, so take one from the kernel and hand it over.
uint16_t FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free loopback port");
    }
    close(fd);
    return ntohs(a.sin_port);
}

// An accepted connection is enough to count as ready; no request is sent.
bool Answers(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a = Loopback(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Run as root, nginx switches its workers to "nobody", who cannot read a private temporary
// folder; keep them as the user running the tests.
std::string UserDirective() {
    // Only a master process running as root can switch its workers to another user, so otherwise
    // the directive is left out.
    if (geteuid() != 0) return "";
    const passwd* user = getpwuid(geteuid());
    const group* grp = getgrgid(getegid());
    if (!user || !grp) return "";
    return std::string("user ") + user->pw_name + " " + grp->gr_name + ";\n";
}

// The relative paths for the pid, logs, tmp and www resolve against the prefix given with -p.
// "daemon off" keeps nginx as the direct child, so the pid from fork is the one to wait for and
// signal. TLS needs both a certificate and a key; with only one of them the server speaks plain
// HTTP.
std::string Config(uint16_t port, const NginxServer::Options& options) {
    const bool tls = !options.certFile.empty() && !options.keyFile.empty();
    std::ostringstream c;
    c << UserDirective()
      << "worker_processes 1;\n"
         "daemon off;\n"
         "pid ngx.pid;\n"
         "error_log logs/error.log warn;\n"
         "events { worker_connections 256; }\n"
         "http {\n"
         "  access_log off;\n"
         "  sendfile on;\n"
         "  tcp_nopush on;\n"
         "  client_body_temp_path tmp/body;\n"
         "  proxy_temp_path tmp/proxy;\n"
         "  fastcgi_temp_path tmp/fastcgi;\n"
         "  uwsgi_temp_path tmp/uwsgi;\n"
         "  scgi_temp_path tmp/scgi;\n"
         "  types { text/plain txt; application/json json; }\n"
         "  default_type application/octet-stream;\n"
         "  server { listen 127.0.0.1:"
      << port << (tls ? " ssl" : "") << "; root www; location / { "
      << (options.bytesPerSecond ? "limit_rate " + std::to_string(options.bytesPerSecond) + ";" : std::string()) << " }\n";
    if (tls)
        c << "    ssl_certificate " << options.certFile.string() << ";\n    ssl_certificate_key " << options.keyFile.string()
          << ";\n";
    c << "    " << options.serverDirectives << "\n  }\n}\n";
    return c.str();
}

}  // namespace

NginxServer::NginxServer() : NginxServer(Options{}) {}

NginxServer::NginxServer(uint64_t bytesPerSecond) : NginxServer(Options{{}, {}, {}, bytesPerSecond}) {}

NginxServer::NginxServer(Options options_) : options(std::move(options_)) {
    std::filesystem::create_directories(prefix.Path() / "logs");
    // nginx creates the last level of its temporary paths, such as tmp/body, but not their parent.
    std::filesystem::create_directories(prefix.Path() / "tmp");
    std::filesystem::create_directories(WwwRoot());
    for (int attempt = 0; attempt < LaunchAttempts; ++attempt)
        if (Launch()) return;
    throw std::runtime_error("nginx did not start: " + ErrorLog());
}

NginxServer::~NginxServer() { Kill(); }

// True means nginx answers, false that it exited early and a retry makes sense. A failed fork, a
// binary that cannot run and a timeout throw, which ends the retries.
bool NginxServer::Launch() {
    port = FreePort();
    prefix.Write("nginx.conf", Config(port, options));
    // These strings are built before the fork, leaving the child little more than system calls
    // until exec.
    const std::string dir = prefix.Path().string() + "/";
    const std::string console = dir + "logs/console.log";
    const char* exe = ZORVAN_NGINX_EXECUTABLE;
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // nginx must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would ever come; a changed
        // parent pid reveals that case.
        if (getppid() != parent) _exit(127);
        int out = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execl(exe, exe, "-p", dir.c_str(), "-c", "nginx.conf", "-e", "logs/error.log", static_cast<char*>(nullptr));
        // Reached only when exec failed. The parent reads 127 as a binary that cannot run, and
        // _exit skips the exit handlers copied from the test process.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // waitpid has reaped the child, so its pid may be reused; -1 keeps Kill from
            // signalling a stranger.
            pid = -1;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                throw std::runtime_error(std::string("cannot run nginx at ") + exe);
            return false;
        }
        if (Answers(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // No destructor runs for an object whose constructor throws, so the child has to be stopped
    // here.
    Kill();
    throw std::runtime_error("nginx did not answer on port " + std::to_string(port) + ": " + ErrorLog());
}

// May be called repeatedly: pid is -1 once the child is gone, and the call then does nothing.
void NginxServer::Kill() {
    if (pid <= 0) return;
    // A fast stop: a graceful one would wait for idle keep-alive connections.
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + StopTimeout;
    int status = 0;
    // Zero means the child is still running. It gets five seconds to end before SIGKILL, and the
    // blocking wait after that reaps it so no zombie stays behind.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
}

std::filesystem::path NginxServer::Write(const std::string& relative, const std::string& bytes) const {
    return prefix.Write("www/" + relative, bytes);
}

std::string NginxServer::Url(const std::string& relative) const {
    const bool tls = !options.certFile.empty() && !options.keyFile.empty();
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + "/" + relative;
}

std::string NginxServer::ErrorLog() const {
    std::string text;
    for (const char* name : {"logs/error.log", "logs/console.log"}) {
        // A log that does not exist yet adds nothing: the stream fails to open and its iterator
        // starts at the end.
        std::ifstream in(prefix.Path() / name);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

}  // namespace zorvan::test
