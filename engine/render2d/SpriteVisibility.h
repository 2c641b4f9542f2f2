#pragma once
// Which enabled sprite renderers the main camera sees. Once a frame, after every update, each
// tracked renderer's rectangle is tested against the main camera's view; a renderer that starts
// or stops being seen raises OnBecameVisible / OnBecameInvisible on every component of its
// node. Without a main camera nothing is visible. A renderer that is disabled while visible
// reports invisible at once.
namespace zorvan::engine {

class SpriteRenderer;

namespace SpriteVisibility {

void Track(SpriteRenderer& renderer);
void Untrack(SpriteRenderer& renderer);
// The per-frame test; the frame loop runs it, tests may call it directly.
void Test();

}  // namespace SpriteVisibility
}  // namespace zorvan::engine
