// A library preloaded into a process under test (LD_PRELOAD) that makes one system call fail:
// the n-th call of one kind on a path below a folder, with a chosen errno. Without a call to
// fail it counts the calls of every kind, so a test learns how many there are to fail in turn.
//
//   ZORVAN_FAULT_DIR     only calls on paths below this folder count (connect and recv: all)
//   ZORVAN_FAULT_CALL    open, write, fsync, rename, unlink, mkdir, readdir, connect or recv
//   ZORVAN_FAULT_AT      the call of that kind to fail, from 1; 0 or unset: count only
//   ZORVAN_FAULT_ERRNO   the errno it fails with
//   ZORVAN_FAULT_REPORT  file that receives, at exit, "KIND COUNT" lines and "fired" once the
//                        fault was injected
//
// It runs before and beside the sanitizer runtimes and the C++ runtime, so it uses nothing but
// plain statics, the real functions found with dlsym(RTLD_NEXT) and a mutex with a static
// initialiser.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace {

// The values index KindNames and counts, so the names must stay in this order. Related calls share
// a kind: rmdir counts as Unlink, fdatasync as Fsync and pwrite as Write.
enum Kind { Open, Write, Fsync, Rename, Unlink, Mkdir, Readdir, Connect, Recv, KindCount };
const char* const KindNames[KindCount] = {"open",  "write",   "fsync",   "rename", "unlink",
                                          "mkdir", "readdir", "connect", "recv"};

// Filled once by Settings and only read afterwards, which is why readers take no lock.
struct Config {
    char dir[PATH_MAX];
    // Length without trailing slashes. Zero means no folder was given, and then no path counts as
    // below it.
    size_t dirLength;
    int kind;  // -1: count only
    long at;
    int error;
    char report[PATH_MAX];
};

Config config;
std::atomic<int> configured{0};  // 0 not yet, 1 being read, 2 ready
// Static storage starts at zero, so calls arriving before any constructor has run can already be
// counted.
std::atomic<long> counts[KindCount];
std::atomic<bool> fired{false};

template <typename F>
F Real(const char* name) {
    // RTLD_NEXT searches the libraries after this one, so a wrapper finds the function it stands
    // in front of and not itself.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Leaves an empty string when the variable is unset, and cuts a value longer than size - 1.
void CopyEnv(char* out, size_t size, const char* name) {
    const char* value = getenv(name);
    out[0] = '\0';
    if (value) {
        strncpy(out, value, size - 1);
        // strncpy writes no terminator when the value fills the buffer.
        out[size - 1] = '\0';
    }
}

// The first caller moves the state from 0 to 1 and reads the environment; others spin until it is
// 2. The release store paired with the acquire loads makes the whole config visible to them.
// Nothing between the two states may call a function wrapped below: it would come back here on the
// same thread and spin forever.
const Config& Settings() {
    int state = configured.load(std::memory_order_acquire);
    if (state == 2) return config;
    int expected = 0;
    if (configured.compare_exchange_strong(expected, 1)) {
        CopyEnv(config.dir, sizeof config.dir, "ZORVAN_FAULT_DIR");
        // Trailing slashes go, because Below expects the separator right after the prefix:
        // "/tmp/a//" becomes "/tmp/a" with length 6.
        config.dirLength = strlen(config.dir);
        while (config.dirLength > 1 && config.dir[config.dirLength - 1] == '/') config.dir[--config.dirLength] = '\0';
        char call[32];
        CopyEnv(call, sizeof call, "ZORVAN_FAULT_CALL");
        // A missing or unknown name matches nothing below and leaves the shim counting only.
        config.kind = -1;
        for (int k = 0; k < KindCount; ++k)
            if (strcmp(call, KindNames[k]) == 0) config.kind = k;
        const char* at = getenv("ZORVAN_FAULT_AT");
        config.at = at ? atol(at) : 0;
        const char* error = getenv("ZORVAN_FAULT_ERRNO");
        config.error = error ? atoi(error) : EIO;
        CopyEnv(config.report, sizeof config.report, "ZORVAN_FAULT_REPORT");
        configured.store(2, std::memory_order_release);
    } else {
        while (configured.load(std::memory_order_acquire) != 2) {
        }
    }
    return config;
}

// Compares text only, without resolving links or "..". The character after the prefix must be a
// slash or the end: for the folder "/tmp/a", both "/tmp/a" and "/tmp/a/b" match, but "/tmp/ab"
// does not.
bool Below(const char* path) {
    const Config& c = Settings();
    if (!path || c.dirLength == 0) return false;
    return strncmp(path, c.dir, c.dirLength) == 0 && (path[c.dirLength] == '/' || path[c.dirLength] == '\0');
}

// Recovers the path of a descriptor from its link in /proc. Pipes and sockets give names such as
// "pipe:[123]", which are below no absolute folder.
bool FdBelow(int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    static auto readlinkReal = Real<ssize_t (*)(const char*, char*, size_t)>("readlink");
    // readlink does not terminate its result, so one byte is kept back for the zero.
    const ssize_t n = readlinkReal(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return Below(path);
}

// Follows the rules of the *at calls: an absolute path ignores dirfd, and a relative one starts at
// dirfd or, for AT_FDCWD, at the current folder. A relative path is judged by that starting folder
// alone, without joining the two.
bool AtBelow(int dirfd, const char* path) {
    if (!path) return false;
    if (path[0] == '/' || dirfd == AT_FDCWD) {
        if (path[0] == '/') return Below(path);
        char cwd[PATH_MAX];
        return getcwd(cwd, sizeof cwd) && Below(cwd);
    }
    return FdBelow(dirfd);
}

// Counts one call of the kind when it concerns the folder; true when this one must fail.
bool Fails(int kind, bool concerned) {
    if (!concerned) return false;
    const Config& c = Settings();
    // fetch_add returns the old value, so adding 1 numbers the calls from 1. Each call gets its
    // own number even across threads, so one call at most matches: with at = 3, calls 1 and 2
    // pass, 3 fails and 4 passes again.
    const long n = counts[kind].fetch_add(1, std::memory_order_relaxed) + 1;
    if (c.kind != kind || c.at <= 0 || n != c.at) return false;
    fired = true;
    // The wrappers return their failure value right after this, so the caller sees this errno.
    errno = c.error;
    return true;
}

// Asked before Fails in every wrapper. Once a kind is chosen the others are neither counted nor
// looked up, so their report lines read 0; in count-only mode all kinds count.
bool Counting(int kind) {
    const Config& c = Settings();
    return c.kind == kind || c.kind < 0;
}

// Directory streams opened below the folder, for readdir.
pthread_mutex_t streamsLock = PTHREAD_MUTEX_INITIALIZER;
// A null slot is free. When all 256 are taken, a further stream is not remembered and its reads do
// not count.
DIR* streams[256];

void RememberStream(DIR* dir) {
    pthread_mutex_lock(&streamsLock);
    for (DIR*& slot : streams)
        if (!slot) {
            slot = dir;
            break;
        }
    pthread_mutex_unlock(&streamsLock);
}

// With remove false this is a plain lookup, as readdir uses it; with true it also frees the slot
// for closedir.
bool ForgetStream(DIR* dir, bool remove) {
    bool found = false;
    pthread_mutex_lock(&streamsLock);
    for (DIR*& slot : streams)
        if (slot == dir) {
            found = true;
            if (remove) slot = nullptr;
            break;
        }
    pthread_mutex_unlock(&streamsLock);
    return found;
}

// Runs at normal exit or when the library is unloaded; a process ended by _exit or a signal leaves
// no report.
__attribute__((destructor)) void Report() {
    const Config& c = Settings();
    if (c.report[0] == '\0') return;
    // The real functions are called directly, so writing the report is neither counted nor made to
    // fail.
    static auto openReal = Real<int (*)(const char*, int, ...)>("open");
    static auto writeReal = Real<ssize_t (*)(int, const void*, size_t)>("write");
    const int fd = openReal(c.report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[96];
    for (int k = 0; k < KindCount; ++k) {
        const int n = snprintf(line, sizeof line, "%s %ld\n", KindNames[k], counts[k].load());
        writeReal(fd, line, static_cast<size_t>(n));
    }
    if (fired) writeReal(fd, "fired\n", 6);
    close(fd);
}

int OpenMode(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = OpenMode(flags, args);
    va_end(args);
    static auto real = Real<int (*)(const char*, int, ...)>("open");
    // The fault replaces the real call, so a failed open creates and truncates nothing. The order
    // matters for cost too: Below runs only if the kind is counted.
    if (Counting(Open) && Fails(Open, Below(path))) return -1;
    return real(path, flags, mode);
}

// Programs built for large files call this symbol instead of open, so it needs its own wrapper.
// Both add to the same Open count.
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = OpenMode(flags, args);
    va_end(args);
    static auto real = Real<int (*)(const char*, int, ...)>("open64");
    if (Counting(Open) && Fails(Open, Below(path))) return -1;
    return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = OpenMode(flags, args);
    va_end(args);
    static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    if (Counting(Open) && Fails(Open, AtBelow(dirfd, path))) return -1;
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = OpenMode(flags, args);
    va_end(args);
    static auto real = Real<int (*)(int, const char*, int, ...)>("openat64");
    if (Counting(Open) && Fails(Open, AtBelow(dirfd, path))) return -1;
    return real(dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    // Descriptors 0 to 2 are exempt, so console output redirected to a file below the folder does
    // not shift the count.
    if (fd > 2 && Counting(Write) && Fails(Write, FdBelow(fd))) return -1;
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (Counting(Write) && Fails(Write, FdBelow(fd))) return -1;
    return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (Counting(Write) && Fails(Write, FdBelow(fd))) return -1;
    return real(fd, data, size, offset);
}

int fsync(int fd) {
    static auto real = Real<int (*)(int)>("fsync");
    if (Counting(Fsync) && Fails(Fsync, FdBelow(fd))) return -1;
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = Real<int (*)(int)>("fdatasync");
    if (Counting(Fsync) && Fails(Fsync, FdBelow(fd))) return -1;
    return real(fd);
}

int rename(const char* from, const char* to) {
    static auto real = Real<int (*)(const char*, const char*)>("rename");
    // One call counts once, even when both names are below the folder; either end is enough.
    if (Counting(Rename) && Fails(Rename, Below(from) || Below(to))) return -1;
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    if (Counting(Rename) && Fails(Rename, AtBelow(fromDir, from) || AtBelow(toDir, to))) return -1;
    return real(fromDir, from, toDir, to);
}

int unlink(const char* path) {
    static auto real = Real<int (*)(const char*)>("unlink");
    if (Counting(Unlink) && Fails(Unlink, Below(path))) return -1;
    return real(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
    static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    // This call removes files and, with AT_REMOVEDIR, folders, and both count as Unlink, just like
    // unlink and rmdir.
    if (Counting(Unlink) && Fails(Unlink, AtBelow(dirfd, path))) return -1;
    return real(dirfd, path, flags);
}

int rmdir(const char* path) {
    static auto real = Real<int (*)(const char*)>("rmdir");
    if (Counting(Unlink) && Fails(Unlink, Below(path))) return -1;
    return real(path);
}

int mkdir(const char* path, mode_t mode) {
    static auto real = Real<int (*)(const char*, mode_t)>("mkdir");
    if (Counting(Mkdir) && Fails(Mkdir, Below(path))) return -1;
    return real(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    static auto real = Real<int (*)(int, const char*, mode_t)>("mkdirat");
    if (Counting(Mkdir) && Fails(Mkdir, AtBelow(dirfd, path))) return -1;
    return real(dirfd, path, mode);
}

DIR* opendir(const char* path) {
    static auto real = Real<DIR* (*)(const char*)>("opendir");
    DIR* dir = real(path);
    // readdir receives only the stream, so the link between stream and folder has to be recorded
    // here, where the path is known.
    if (dir && Below(path)) RememberStream(dir);
    return dir;
}

struct dirent* readdir(DIR* dir) {
    static auto real = Real<struct dirent* (*)(DIR*)>("readdir");
    // A null result means either the end or an error, and callers tell them apart by errno, which
    // Fails has set. The call that finds the end counts as well: listing ".", ".." and two files
    // takes five calls.
    if (Counting(Readdir) && Fails(Readdir, ForgetStream(dir, false))) return nullptr;
    return real(dir);
}

struct dirent64* readdir64(DIR* dir) {
    static auto real = Real<struct dirent64* (*)(DIR*)>("readdir64");
    if (Counting(Readdir) && Fails(Readdir, ForgetStream(dir, false))) return nullptr;
    return real(dir);
}

int closedir(DIR* dir) {
    static auto real = Real<int (*)(DIR*)>("closedir");
    // Forgotten before the real close: once the stream is freed, another thread's opendir may get
    // the same address, and this would then clear its slot.
    ForgetStream(dir, true);
    return real(dir);
}

int connect(int fd, const struct sockaddr* address, socklen_t length) {
    static auto real = Real<int (*)(int, const struct sockaddr*, socklen_t)>("connect");
    // Unix sockets are left out, so talking to local services does not shift the count of network
    // connections.
    if (Counting(Connect) && Fails(Connect, address && address->sa_family != AF_UNIX)) return -1;
    return real(fd, address, length);
}

ssize_t recv(int fd, void* buffer, size_t size, int flags) {
    static auto real = Real<ssize_t (*)(int, void*, size_t, int)>("recv");
    // There is no path to judge by, so every recv counts, whatever its socket.
    if (Counting(Recv) && Fails(Recv, true)) return -1;
    return real(fd, buffer, size, flags);
}

}  // extern "C"
