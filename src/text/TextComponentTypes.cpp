// Registers the text components by name so prefabs built by game logic can hold them.
#include "engine/core/ComponentRegistry.h"
#include "src/text/ZorvanText.h"
#include "src/text/ZorvanTextRenderer.h"

namespace zorvan {
namespace {

const bool registered = [] {
    engine::ComponentRegistry::Register<ZorvanTextRenderer>("ZorvanTextRenderer");
    engine::ComponentRegistry::Register<ZorvanText>("ZorvanText");
    return true;
}();

}  // namespace
}  // namespace zorvan
