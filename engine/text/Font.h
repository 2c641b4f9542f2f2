#pragma once
// A font: a chain of faces (its own, then the built-in CJK faces, so a glyph missing from the
// first is taken from the next), a glyph atlas for dynamic fonts and a material whose main
// texture is that atlas. Fonts belong to the main thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/render2d/Material.h"
#include "engine/text/GlyphAtlas.h"

namespace zorvan::engine {

namespace detail {
class FontFace;
}

class Font final : public Object {
public:
    // Size a font renders at when nothing asks for another (and always, if not dynamic).
    static constexpr int DefaultFontSize = 16;

    // Throw std::runtime_error naming the file (or name) when the bytes are not a usable font.
    static std::unique_ptr<Font> FromFile(const std::filesystem::path& path, bool dynamic = true,
                                          int fontSize = DefaultFontSize);
    static std::unique_ptr<Font> FromBytes(std::vector<uint8_t> bytes, std::string name, bool dynamic = true,
                                           int fontSize = DefaultFontSize);

    // "LegacyRuntime.ttf" and "Arial.ttf" both name the built-in font, a CJK-capable system
    // font; null for any other name, or when no such font is installed (logged once).
    static Font* GetBuiltinResource(std::string_view name);
    // Raised on the main thread whenever a font's atlas is rebuilt, also in the middle of a
    // text generation: every texture coordinate of that font made before is stale.
    static Event<Font*>& TextureRebuilt();

    ~Font() override;

    bool Dynamic() const { return dynamic; }
    int FontSize() const { return fontSize; }
    Material* GetMaterial() const { return material.get(); }
    GlyphAtlas& Atlas() { return *atlas; }
    const GlyphAtlas& Atlas() const { return *atlas; }

    // The faces in fallback order; the first is the font's own.
    const std::vector<std::shared_ptr<detail::FontFace>>& Faces() const { return faces; }
    // Code points the font (with its fallbacks) can draw.
    bool HasCharacter(char32_t codePoint) const;

private:
    Font(std::string name, std::vector<std::shared_ptr<detail::FontFace>> faces, bool dynamic, int fontSize);
    static std::unique_ptr<Font> Make(std::shared_ptr<const std::vector<uint8_t>> bytes, const std::string& origin,
                                      bool dynamic, int fontSize, bool withFallbacks);

    std::vector<std::shared_ptr<detail::FontFace>> faces;
    std::unique_ptr<GlyphAtlas> atlas;
    std::unique_ptr<Material> material;
    bool dynamic;
    int fontSize;
};

}  // namespace zorvan::engine
