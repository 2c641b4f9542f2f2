#pragma once
// Assemblies whose ahead-of-time metadata is registered before the game logic runs. Each name
// is a packaged resource "AOT/" + name written by the content build.
#include <array>
#include <string_view>

namespace zorvan::AOTDefine {

// Ordinal order.
inline constexpr std::array<std::string_view, 12> AOTMetaAssemblyNames = {
    "MyScripts.dll",
    "System.Core.dll",
    "System.dll",
    "Update.dll",
    "Zorvan.Skeleton2D.dll",
    "Zorvan.Tween.dll",
    "ZorvanEngine.Codec.dll",
    "ZorvanEngine.Content.dll",
    "ZorvanEngine.Core.dll",
    "ZorvanEngine.Text.dll",
    "ZorvanEngine.UI.dll",
    "mscorlib.dll",
};

}  // namespace zorvan::AOTDefine
