#pragma once
// The application's own scenes, laid out in the packaged resources: build index 0 is the
// boot scene ("Scenes/Boot", the boot screen with HotUpdate on its root), build index 1 the
// game scene ("Scenes/Game") that the game's root object joins.
#include <string_view>

namespace zorvan::BootScenes {

inline constexpr std::string_view BootLayout = "Scenes/Boot";
inline constexpr std::string_view GameLayout = "Scenes/Game";

// Registers both scenes with the scene manager. A layout that is missing or broken leaves its
// scene empty, with the reason logged.
void Register();

}  // namespace zorvan::BootScenes
