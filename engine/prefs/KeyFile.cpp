/*
 * Loads the store's key from a small text file, or makes a new key and stores it there.
 * LoadOrCreateKey reads and parses the file; when it is missing or was moved aside as invalid,
 * CreateKeyFile fills a temporary file and hard-links it to the real name. That link decides
 * between competing processes: one succeeds and the others go back to read its key. Failed system
 * calls end in Fail, which takes errno as an argument because later calls may change it.
 */
#include "engine/prefs/KeyFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/codec/Hex.h"
#include "engine/core/Log.h"
#include "engine/prefs/MoveAside.h"

namespace zorvan::engine::detail {

namespace {

constexpr std::string_view KeyField = "aes-256-gcm-key=";
constexpr size_t MaxKeyFileBytes = 4096;

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file, int error) {
    throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(error));
}

// Owns one descriptor and closes it at the end of the scope, also when Fail throws. A negative
// result of open may be held and is not closed. Copying is off because two owners would close the
// same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

std::string KeyFileText(const codec::AesGcm::Key& key) {
    return "# Key of the protected preferences. Keep it private; without it they cannot be read.\n" +
           std::string(KeyField) + codec::Hex::Encode(key) + "\n";
}

std::optional<codec::AesGcm::Key> ParseKey(std::string_view text) {
    size_t at = text.find(KeyField);
    // The field has to start a line. Only its first occurrence is looked at, so one in the middle
    // of a line makes the whole text invalid.
    if (at == std::string_view::npos || (at > 0 && text[at - 1] != '\n')) return std::nullopt;
    std::string_view digits = text.substr(at + KeyField.size());
    digits = digits.substr(0, digits.find('\n'));
    codec::AesGcm::Key key{};
    // Two hex digits per byte: a 32-byte key needs exactly 64, so a trailing space or carriage
    // return already makes it invalid.
    if (digits.size() != 2 * key.size() || codec::Hex::DecodeInto(digits, key) != std::string_view::npos)
        return std::nullopt;
    return key;
}

// The file's text, or empty when it does not exist.
std::optional<std::string> ReadKeyFile(const std::filesystem::path& file) {
    // With O_NOFOLLOW a symbolic link at this name is an error that throws; it does not count as a
    // missing file.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        Fail("cannot open the key file", file, errno);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) Fail("cannot inspect the key file", file, errno);
    // Asked of the open descriptor, not the path, so the answer is about the very file that is
    // read below.
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("the key file " + file.string() + " is not a regular file");
    if ((info.st_mode & 077) != 0)
        Log::Warning("the key file " + file.string() + " can be read by other users; it should have mode 0600");
    // The cap bounds the memory a huge file can cost; a key field beyond the first 4096 bytes is
    // not found.
    std::string text(std::min<size_t>(static_cast<size_t>(info.st_size), MaxKeyFileBytes), '\0');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::read(fd.Get(), text.data() + got, text.size() - got);
        // A signal may interrupt the read, and a read may return less than asked, hence the loop.
        // Zero means the file ended before the size fstat gave; the resize below then drops the
        // unfilled tail.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("cannot read the key file", file, errno);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

void WriteAll(int fd, std::string_view text, const std::filesystem::path& file) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("cannot write the key file", file, errno);
        // A write may take only part of the text; the rest goes out in the next round.
        text.remove_prefix(static_cast<size_t>(n));
    }
}

// True when this call created the file; false when another process created it first.
bool CreateKeyFile(const std::filesystem::path& file, const codec::AesGcm::Key& key) {
    std::error_code ec;
    // The error is dropped because a directory that is still missing makes the open below fail,
    // and that failure is reported.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Random characters for the temporary name, taken from a throwaway key that has nothing to do
    // with the one being stored. O_EXCL below refuses a name that exists.
    const auto unique = codec::Hex::Encode(codec::AesGcm::NewKey()).substr(0, 16);
    std::filesystem::path temporary = file;
    temporary += ".new-" + std::to_string(::getpid()) + "-" + unique;
    {
        Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Get() < 0) Fail("cannot create the key file", temporary, errno);
        // The umask can only narrow 0600; set it exactly anyway.
        bool ok = ::fchmod(fd.Get(), 0600) == 0;
        int error = errno;
        if (ok) {
            try {
                WriteAll(fd.Get(), KeyFileText(key), temporary);
            } catch (...) {
                ::unlink(temporary.c_str());
                throw;
            }
            // The content is flushed before the link gives it the real name, so the real name does
            // not lead to a partly written key.
            ok = ::fsync(fd.Get()) == 0;
            error = errno;
        }
        if (!ok) {
            ::unlink(temporary.c_str());
            Fail("cannot write the key file", temporary, error);
        }
    }
    // Unlike rename, link does not replace an existing file but fails with EEXIST, which reports
    // the lost race. Its errno is kept before unlink can overwrite it.
    const int linked = ::link(temporary.c_str(), file.c_str());
    const int error = errno;
    ::unlink(temporary.c_str());
    if (linked == 0) return true;
    if (error == EEXIST) return false;
    Fail("cannot create the key file", file, error);
}

}  // namespace

codec::AesGcm::Key LoadOrCreateKey(const std::filesystem::path& file) {
    // Two rounds: a lost creation race reads the winner's key in the second.
    for (int round = 0; round < 2; ++round) {
        if (auto text = ReadKeyFile(file)) {
            if (auto key = ParseKey(*text)) return *key;
            std::filesystem::path aside;
            try {
                aside = MoveAside(file);
            } catch (const std::filesystem::filesystem_error& e) {
                throw std::runtime_error("the key file " + file.string() + " holds no valid key and cannot be moved aside: " +
                                         e.what());
            }
            Log::Error("the key file " + file.string() + " holds no valid key; moved it to " + aside.string() +
                       " and made a new key, so protected preferences saved before read as absent");
        }
        const auto key = codec::AesGcm::NewKey();
        // A key that lost the race is discarded, since values sealed with it could not be read
        // with the key in the file.
        if (CreateKeyFile(file, key)) return key;
    }
    throw std::runtime_error("the key file " + file.string() + " keeps changing while it is read");
}

}  // namespace zorvan::engine::detail
