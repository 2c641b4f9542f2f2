// Registers the boot components by name so the boot scene's layout can hold them.
#include "engine/core/ComponentRegistry.h"
#include "src/hotupdate/HotUpdate.h"
#include "src/hotupdate/config/EditorStart.h"
#include "src/hotupdate/config/SkeletonAnimaCollection.h"

namespace zorvan {
namespace {

const bool registered = [] {
    engine::ComponentRegistry::Register<HotUpdate>("HotUpdate");
    engine::ComponentRegistry::Register<SkeletonAnimaCollection>("SkeletonAnimaCollection");
    engine::ComponentRegistry::Register<EditorStart>("EditorStart");
    return true;
}();

}  // namespace
}  // namespace zorvan
