#include "engine/runtime/HotReload.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "engine/runtime/AssemblyEntry.h"
#include "engine/runtime/ElfImage.h"

namespace zorvan::engine {

namespace {

// The runtime's statics are never destroyed: assemblies may be released from any exit-time
// destructor, after statics constructed later than their holder are gone.
struct Registry {
    std::mutex mutex;
    // Handles of the libraries loaded through us; a new load must never return one of them.
    std::set<void*> liveHandles;
    std::map<std::string, std::vector<uint8_t>> metadata;
};

Registry& R() {
    static Registry& registry = *new Registry();
    return registry;
}

// Set when the process starts to exit. Code still loaded then stays mapped to the end: objects
// destroyed after the assembly's holder (component factories, callbacks) may point into it,
// and the loader unmaps every library after the last destructor anyway.
std::atomic<bool> exiting{false};

void NoteExit() { exiting = true; }

void WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("cannot write the in-memory assembly: ") + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
}

}  // namespace

class AssemblyLoader {
public:
    static std::shared_ptr<Assembly> Load(std::span<const uint8_t> bytes) {
        detail::CheckLoadableElf(bytes);
        // Registered at every load, so it runs before the destructor of any holder that existed
        // before this load (exit runs handlers and destructors in reverse order).
        std::atexit(NoteExit);
        const int fd = memfd_create("zorvan-assembly", MFD_CLOEXEC);
        if (fd < 0) throw std::runtime_error(std::string("memfd_create failed: ") + std::strerror(errno));
        void* handle = nullptr;
        try {
            WriteAll(fd, bytes);
            const std::string path = "/proc/self/fd/" + std::to_string(fd);
            handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = dlerror();
                throw std::runtime_error(std::string("cannot load assembly: ") + (why ? why : "unknown loader error"));
            }
            {
                std::lock_guard lock(R().mutex);
                if (!R().liveHandles.insert(handle).second) {
                    dlclose(handle);  // drops the extra reference the loader just gave out
                    handle = nullptr;
                    throw std::runtime_error("cannot load assembly: the loader returned a library that is already loaded");
                }
            }
        } catch (...) {
            if (handle) dlclose(handle);
            close(fd);
            throw;
        }
        std::shared_ptr<Assembly> assembly(new Assembly(handle, fd));
        auto entry = assembly->FindFunction<void()>(ZORVAN_ASSEMBLY_ENTRY_NAME);
        if (!entry) throw std::invalid_argument("assembly has no entry point " ZORVAN_ASSEMBLY_ENTRY_NAME);
        try {
            entry();
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("assembly entry point failed: ") + e.what());
        }
        return assembly;
    }
};

Assembly::Assembly(void* handle, int memoryFd) : handle(handle), memoryFd(memoryFd) {}

Assembly::~Assembly() {
    if (exiting) return;
    {
        std::lock_guard lock(R().mutex);
        R().liveHandles.erase(handle);
    }
    dlclose(handle);
    close(memoryFd);
}

void* Assembly::FindSymbol(const std::string& name) const { return dlsym(handle, name.c_str()); }

namespace HotReload {

std::shared_ptr<Assembly> LoadAssembly(std::span<const uint8_t> bytes) { return AssemblyLoader::Load(bytes); }

MetadataLoadResult LoadMetadataForAOTAssembly(std::span<const uint8_t> bytes, MetadataMode mode) {
    if (mode != MetadataMode::Consistent && mode != MetadataMode::Superset) return MetadataLoadResult::InvalidMode;
    AotMetadata file;
    const MetadataLoadResult parsed = ReadAotMetadata(bytes, file);
    if (parsed != MetadataLoadResult::OK) return parsed;
    auto& registered = R().metadata;
    auto it = registered.find(file.AssemblyName);
    if (it != registered.end() && mode == MetadataMode::Consistent && it->second != file.Payload)
        return MetadataLoadResult::Conflict;
    registered[file.AssemblyName] = std::move(file.Payload);
    return MetadataLoadResult::OK;
}

MetadataLoadResult LoadMetadataForAOTAssembly(std::span<const uint8_t> bytes, int mode) {
    return LoadMetadataForAOTAssembly(bytes, static_cast<MetadataMode>(mode));
}

std::optional<std::vector<uint8_t>> RegisteredMetadata(const std::string& assemblyName) {
    auto it = R().metadata.find(assemblyName);
    if (it == R().metadata.end()) return std::nullopt;
    return it->second;
}

void ResetMetadata() { R().metadata.clear(); }

}  // namespace HotReload
}  // namespace zorvan::engine
