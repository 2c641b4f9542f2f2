/*
 * Checksums a range by cutting it into consecutive shares, taking one on the calling thread and
 * giving one to each helper thread, then joining the partial CRCs in file order. The pool is built
 * on the first large range and kept for later ones; small ranges, or a machine with no core to
 * spare, take the single-threaded path. Run publishes the shares under the mutex and waits until
 * pending falls to zero.
 */
#include "engine/content/ParallelCrc.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/codec/Crc32.h"

namespace zorvan::engine::detail {
namespace {

constexpr size_t ChunkBytes = 256 * 1024;
constexpr unsigned MaxHelpers = 3;

// Streams one range through a per-thread buffer; memory sources are checksummed in place.
uint32_t RangeCrc(const BundleSource& source, uint64_t from, uint64_t to) {
    if (auto memory = source.Memory(); !memory.empty()) return codec::Crc32::Update(0, memory.subspan(from, to - from));
    // Kept per thread, so helpers never share a buffer and later ranges reuse the memory.
    thread_local std::vector<uint8_t> buffer(ChunkBytes);
    uint32_t crc = 0;
    while (from < to) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, buffer.size()));
        source.Read(from, std::span(buffer.data(), n));
        crc = codec::Crc32::Update(crc, std::span<const uint8_t>(buffer.data(), n));
        from += n;
    }
    return crc;
}

// Helper threads that each take one range of the current job. One job at a time.
class Pool {
public:
    // hardware_concurrency may be 0 when unknown, which counts as one core and gives no helpers; 2
    // cores give 1 helper and 8 give 3.
    Pool() : helpers(std::min(MaxHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1)) {
        parts.resize(helpers);
        for (unsigned i = 0; i < helpers; ++i) threads.emplace_back([this, i] { Serve(i); });
    }

    ~Pool() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }

    unsigned Helpers() const { return helpers; }

    uint32_t Run(const BundleSource& source, uint64_t from, uint64_t to, uint32_t crc) {
        std::lock_guard job(jobMutex);
        // With 3 helpers, 10 bytes give a share of 2: the caller takes [0, 2), the helpers [2, 4),
        // [4, 6) and [6, 10), so the last one absorbs the remainder.
        const uint64_t share = (to - from) / (helpers + 1);
        {
            std::lock_guard lock(mutex);
            for (unsigned i = 0; i < helpers; ++i) {
                const uint64_t begin = from + share * (i + 1);
                parts[i] = Part{&source, begin, i + 1 == helpers ? to : begin + share, 0, nullptr};
            }
            pending = helpers;
            ++generation;
        }
        wake.notify_all();
        std::exception_ptr failure;
        uint32_t first = 0;
        try {
            first = RangeCrc(source, from, from + share);
        } catch (...) {
            failure = std::current_exception();
        }
        std::unique_lock lock(mutex);
        // Waits even if the caller's own share failed, because helpers still read through a
        // pointer to source.
        finished.wait(lock, [&] { return pending == 0; });
        // Combining needs the byte length of the right-hand part and depends on order, so parts
        // are joined from the lowest offset up.
        crc = static_cast<uint32_t>(crc32_combine64(crc, first, static_cast<z_off64_t>(share)));
        for (const Part& p : parts) {
            if (!failure && p.failure) failure = p.failure;
            crc = static_cast<uint32_t>(crc32_combine64(crc, p.crc, static_cast<z_off64_t>(p.to - p.from)));
        }
        if (failure) std::rethrow_exception(failure);
        return crc;
    }

private:
    struct Part {
        const BundleSource* source;
        uint64_t from, to;
        uint32_t crc;
        std::exception_ptr failure;
    };

    void Serve(unsigned index) {
        uint64_t seen = 0;
        std::unique_lock lock(mutex);
        while (true) {
            // Comparing generations makes a helper take each job once, and one that starts late
            // still finds the first job waiting.
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            Part part = parts[index];
            lock.unlock();
            try {
                part.crc = RangeCrc(*part.source, part.from, part.to);
            } catch (...) {
                part.failure = std::current_exception();
            }
            lock.lock();
            parts[index] = part;
            if (--pending == 0) finished.notify_all();
        }
    }

    const unsigned helpers;
    std::mutex jobMutex;
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::vector<Part> parts;
    unsigned pending = 0;
    uint64_t generation = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace

uint32_t ParallelCrc(const BundleSource& source, uint64_t from, uint64_t to, uint32_t crc) {
    if (to - from >= ParallelCrcMinBytes) {
        static Pool pool;
        if (pool.Helpers() > 0) return pool.Run(source, from, to, crc);
    }
    return static_cast<uint32_t>(crc32_combine64(crc, RangeCrc(source, from, to), static_cast<z_off64_t>(to - from)));
}

}  // namespace zorvan::engine::detail
