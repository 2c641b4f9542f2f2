// The prefab reader on any bytes: it either refuses them with its documented exception or gives
// a tree whose written form reads back to the same text. A component type with a field of every
// kind is registered, so field conversion and handle resolution get explored.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/PrefabFormat.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "tests/support/content/PrefabGadget.h"

using namespace zorvan::engine;
using zorvan::test::Gadget;

namespace {

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Log::SetSink([](LogLevel, std::string_view) {});
        ComponentRegistry::Register<Gadget>("Gadget");
        return true;
    }();
    (void)ready;
    std::string written;
    try {
        auto root = PrefabFormat::Read(std::span(data, size));
        written = PrefabFormat::Write(*root);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    auto again = PrefabFormat::Read(Bytes(written));
    if (PrefabFormat::Write(*again) != written) std::abort();
    return 0;
}
