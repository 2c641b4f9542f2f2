/*
 * Gives bundle readers one interface over an open file or a buffer in memory. The static factories
 * pick the implementation, and ReadPieces walks a range over either: a buffer is handed on
 * directly, while a file is read piece by piece through the caller's buffer. Failures surface as
 * BundleError, apart from the missing file that OpenFileIfPresent reports as null.
 */
#include "engine/content/BundleSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/content/BundleError.h"

namespace zorvan::engine {
namespace {

// Owns the descriptor and closes it on destruction. Reads go through the descriptor, not the path,
// so they keep working after the file is renamed. The size is the one seen at opening.
class FileSource final : public BundleSource {
public:
    FileSource(int fd, uint64_t size, std::string path) : fd(fd), size(size), path(std::move(path)) {}
    ~FileSource() override { close(fd); }

    uint64_t Size() const override { return size; }

    // pread may return less than asked, so the loop continues where it stopped: if 100 bytes are
    // wanted and 60 arrive, the next call asks for 40 at offset + 60. It takes its own offset and
    // leaves the shared file position alone.
    void Read(uint64_t offset, std::span<uint8_t> out) const override {
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw BundleError("cannot read bundle file " + path + ": " + std::strerror(errno));
            // End of file before out is full, for example when the file shrank after it was
            // opened.
            if (n == 0) throw BundleError("bundle file " + path + " is shorter than expected");
            done += static_cast<size_t>(n);
        }
    }

private:
    int fd;
    uint64_t size;
    std::string path;
};

// Buffer is a byte vector or a string, so a download body is kept in the container it came in.
template <typename Buffer>
class MemorySource final : public BundleSource {
public:
    explicit MemorySource(Buffer bytes) : bytes(std::move(bytes)) {}

    uint64_t Size() const override { return bytes.size(); }

    void Read(uint64_t offset, std::span<uint8_t> out) const override {
        // Written as a subtraction because offset + out.size() could wrap. With 100 bytes, offset
        // 90 and 20 wanted, 20 > 10 throws; the first test keeps the subtraction from going below
        // zero.
        if (offset > bytes.size() || out.size() > bytes.size() - offset) throw BundleError("read past the end of the bundle");
        // An empty read may come with a null span, which memcpy must not see.
        if (out.empty()) return;
        std::memcpy(out.data(), bytes.data() + offset, out.size());
    }

    std::span<const uint8_t> Memory() const override {
        return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }

private:
    Buffer bytes;
};

// Null for a missing file (or a folder on its path that is none) when `missingIsNull`;
// every other failure, and that one otherwise, throws with the system's reason.
std::unique_ptr<BundleSource> OpenPath(const std::string& path, bool missingIsNull) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && missingIsNull && (errno == ENOENT || errno == ENOTDIR)) return nullptr;
    if (fd < 0) throw BundleError("cannot open bundle file " + path + ": " + std::strerror(errno));
    struct stat st {};
    // Checked on the open descriptor, so type and size belong to the very file that will be read.
    // No FileSource owns fd yet, hence the explicit close before the throw.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        throw BundleError("bundle file " + path + " is not a regular file");
    }
    return std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size), path);
}

}  // namespace

void BundleSource::ReadPieces(uint64_t from, uint64_t to, std::span<uint8_t> buffer, const PieceSink& sink) const {
    if (from > to || to > Size()) throw BundleError("read past the end of the bundle");
    if (auto memory = Memory(); !memory.empty()) {
        // An empty range gives no call to sink, as in the loop below.
        if (from < to) sink(from, memory.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        return;
    }
    // An empty buffer would give pieces of zero bytes, and the loop would never advance.
    if (buffer.empty()) throw BundleError("no buffer to read the bundle through");
    for (uint64_t at = from; at < to;) {
        // The last piece may be shorter: 150 KiB through a 64 KiB buffer gives 64, 64 and 22. The
        // buffer is reused, so sink must not keep the span after it returns.
        const auto piece = buffer.first(static_cast<size_t>(std::min<uint64_t>(to - at, buffer.size())));
        Read(at, piece);
        sink(at, piece);
        at += piece.size();
    }
}

std::unique_ptr<BundleSource> BundleSource::OpenFile(const std::string& path) { return OpenPath(path, false); }

std::unique_ptr<BundleSource> BundleSource::OpenFileIfPresent(const std::string& path) { return OpenPath(path, true); }

std::unique_ptr<BundleSource> BundleSource::FromBytes(std::vector<uint8_t> bytes) {
    return std::make_unique<MemorySource<std::vector<uint8_t>>>(std::move(bytes));
}

std::unique_ptr<BundleSource> BundleSource::FromBytes(std::string bytes) {
    return std::make_unique<MemorySource<std::string>>(std::move(bytes));
}

}  // namespace zorvan::engine
