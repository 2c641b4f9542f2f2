#pragma once
// Game logic loaded from bytes. The in-memory file stays open while the library is loaded:
// the loader dedupes by path, and a reused descriptor number would hand back the old library.
#include <memory>
#include <string>

namespace zorvan::engine {

class Assembly {
public:
    ~Assembly();
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

    // The exported symbol, or nullptr.
    void* FindSymbol(const std::string& name) const;

    template <typename Fn>
    Fn* FindFunction(const std::string& name) const {
        return reinterpret_cast<Fn*>(FindSymbol(name));
    }

private:
    friend class AssemblyLoader;
    Assembly(void* handle, int memoryFd);

    void* handle;
    int memoryFd;
};

}  // namespace zorvan::engine
