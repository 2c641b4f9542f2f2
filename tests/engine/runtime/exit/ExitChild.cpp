// Loads game logic into statics and returns from main, so the exit tears them down: run by
// HotReloadTest. Usage: runtime_exit_child LIBRARY
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/runtime/HotReload.h"

using namespace zorvan::engine;

namespace {

std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Constructed before the holder below, so destroyed after it: it calls into the game logic
// once the assembly's last handle is gone.
struct LateCaller {
    const char* (*name)() = nullptr;
    ~LateCaller() {
        if (name) std::printf("late call into %s\n", name());
    }
} lateCaller;

// Constructed before the runtime's statics (they appear with the first load), so destroyed
// after anything of theirs that exit would take down.
std::shared_ptr<Assembly> logic;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    logic = HotReload::LoadAssembly(ReadFile(argv[1]));
    lateCaller.name = logic->FindFunction<const char*()>("LogicName");
    if (!lateCaller.name) return 3;
    const auto metadata = WriteAotMetadata({"mscorlib.dll", {1, 2, 3}});
    if (HotReload::LoadMetadataForAOTAssembly(metadata, MetadataMode::Superset) != MetadataLoadResult::OK) return 4;
    std::printf("loaded %s\n", lateCaller.name());
    return 0;
}
