#pragma once
// The demo's content as this build knows it: release 1 is the base folder, release 2 the base
// overlaid with release2/; both carry the demo game logic library as bundle scripts_p.
#include "tools/pack/ContentSource.h"

namespace zorvan::tools {

// Throws std::runtime_error when the game logic library is not built.
ContentSource DemoRelease(bool second);

}  // namespace zorvan::tools
