#pragma once
// Graphics that asked for a rebuild this frame. The requests are collected as they come and
// served once, in the frame's rebuild phase: layout first, then meshes and materials.
namespace zorvan::engine {

class Graphic;

namespace CanvasUpdateRegistry {

void RegisterForLayoutRebuild(Graphic& graphic);
void RegisterForGraphicRebuild(Graphic& graphic);
// Serves every pending request; the frame loop calls it, tests may too.
void PerformUpdate();
bool IsRebuilding();

}  // namespace CanvasUpdateRegistry
}  // namespace zorvan::engine
