#include "engine/content/ContentHash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/codec/Md5.h"

namespace zorvan::engine {

codec::Hash128 HashOfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    codec::Md5::Hasher hasher;
    std::vector<uint8_t> buffer(256 * 1024);
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot read " + path + ": " + std::strerror(error));
        }
        if (n == 0) break;
        hasher.Update(codec::ByteView(buffer.data(), static_cast<size_t>(n)));
    }
    ::close(fd);
    return codec::Hash128(hasher.Final());
}

}  // namespace zorvan::engine
