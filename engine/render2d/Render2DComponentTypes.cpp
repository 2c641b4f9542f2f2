// Registers the 2D rendering component types by name so prefabs can hold them.
#include "engine/core/ComponentRegistry.h"
#include "engine/render2d/SpriteRenderer.h"

namespace zorvan::engine {
namespace {

const bool registered = [] {
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
    return true;
}();

}  // namespace
}  // namespace zorvan::engine
