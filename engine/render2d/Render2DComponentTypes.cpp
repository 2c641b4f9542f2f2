// Registers the 2D rendering component types by name so prefabs can hold them.
#include "engine/core/ComponentRegistry.h"
#include "engine/render2d/Camera.h"
#include "engine/render2d/Collider.h"
#include "engine/render2d/ParticleSystem.h"
#include "engine/render2d/SpriteRenderer.h"
#include "engine/render2d/Tilemap.h"

namespace zorvan::engine {
namespace {

const bool registered = [] {
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    ComponentRegistry::Register<SphereCollider>("SphereCollider");
    ComponentRegistry::Register<Grid>("Grid");
    ComponentRegistry::Register<Tilemap>("Tilemap");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    return true;
}();

}  // namespace
}  // namespace zorvan::engine
