/*
 * Writes a whole file under a temporary name and then renames it over its target; the overloads
 * for byte vectors and text pass their data on to the pointer version.
 */
#include "tools/pack/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zorvan::tools {

namespace fs = std::filesystem;

void WriteFileAtomically(const fs::path& path, const uint8_t* data, size_t size) {
    fs::create_directories(path.parent_path());
    // A name in the target's own folder keeps the rename within one file system, where it replaces
    // the old file in one step.
    const fs::path temp = path.string() + ".tmp-pack";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + temp.string() + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < size) {
        // A write may take fewer bytes than asked, so the loop goes on from done.
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, because close and unlink may change errno.
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot finish " + temp.string());
    }
    fs::rename(temp, path);
}

void WriteFileAtomically(const fs::path& path, const std::vector<uint8_t>& bytes) {
    WriteFileAtomically(path, bytes.data(), bytes.size());
}

void WriteFileAtomically(const fs::path& path, const std::string& text) {
    WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace zorvan::tools
