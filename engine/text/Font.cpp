/*
 * Builds fonts from a file, from bytes in memory or from the installed system fonts. FromFile and
 * FromBytes both go through Make, which puts the font's own face first and the system faces behind
 * it; the built-in font uses the system chain alone. System faces load on first use and are shared
 * by pointer between fonts. Each font owns a glyph atlas and a material made from its texture.
 */
#include "engine/text/Font.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/text/FontFace.h"

namespace zorvan::engine {
namespace {

// The built-in font's files, first found wins; the second supplies glyphs the first lacks.
constexpr const char* SystemFontDirs[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
constexpr const char* BuiltinFiles[] = {"truetype/wqy/wqy-microhei.ttc", "truetype/droid/DroidSansFallbackFull.ttf"};

std::shared_ptr<const std::vector<uint8_t>> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("font '" + path.string() + "': cannot be opened");
    const std::streamoff size = in.tellg();
    // tellg returns -1 on failure; cast to size_t unchecked, that would ask for an enormous
    // buffer.
    if (size < 0) throw std::runtime_error("font '" + path.string() + "': cannot be read");
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes->data()), size))
        throw std::runtime_error("font '" + path.string() + "': read error");
    return bytes;
}

// The built-in faces, loaded once; empty when none is installed.
const std::vector<std::shared_ptr<detail::FontFace>>& SystemFaces() {
    static const std::vector<std::shared_ptr<detail::FontFace>> faces = [] {
        std::vector<std::shared_ptr<detail::FontFace>> found;
        for (const char* file : BuiltinFiles) {
            for (const char* dir : SystemFontDirs) {
                const std::filesystem::path path = std::filesystem::path(dir) / file;
                std::error_code ec;
                // The error_code overload makes a path that cannot be examined count as absent
                // instead of throwing.
                if (!std::filesystem::is_regular_file(path, ec)) continue;
                try {
                    found.push_back(std::make_shared<detail::FontFace>(ReadFile(path), 0, path.string()));
                    // Leaves only the directory loop, so one copy of each file is taken; after a
                    // failed load the next directory is tried.
                    break;
                } catch (const std::exception& e) {
                    Log::Warning(e.what());
                }
            }
        }
        if (found.empty()) Log::Error("no built-in font: install fonts-wqy-microhei or fonts-droid-fallback");
        return found;
    }();
    return faces;
}

// Out-of-range sizes are pulled in, not refused: 0 becomes 1 and 5000 becomes 1024.
int CheckedSize(int fontSize) { return std::clamp(fontSize, 1, 1024); }

}  // namespace

Event<Font*>& Font::TextureRebuilt() {
    static Event<Font*> event;
    return event;
}

Font::Font(std::string name, std::vector<std::shared_ptr<detail::FontFace>> faceChain, bool dynamic_, int size)
    : Object(name), faces(std::move(faceChain)), dynamic(dynamic_), fontSize(CheckedSize(size)) {
    // The callback captures this, so a font must stay at one address; the atlas comes first
    // because the material takes its texture.
    atlas = std::make_unique<GlyphAtlas>("Font Texture (" + name + ")", [this] { TextureRebuilt().Invoke(this); });
    material = std::make_unique<Material>("Font Material (" + name + ")", atlas->Texture());
}

Font::~Font() = default;

std::unique_ptr<Font> Font::Make(std::shared_ptr<const std::vector<uint8_t>> bytes, const std::string& origin,
                                 bool dynamic, int fontSize, bool withFallbacks) {
    std::vector<std::shared_ptr<detail::FontFace>> chain{std::make_shared<detail::FontFace>(bytes, 0, origin)};
    if (withFallbacks)
        for (const auto& face : SystemFaces()) chain.push_back(face);
    // A name from FromBytes is treated as a path too: "Title.bold" becomes "Title".
    std::string name = std::filesystem::path(origin).stem().string();
    return std::unique_ptr<Font>(new Font(std::move(name), std::move(chain), dynamic, fontSize));
}

std::unique_ptr<Font> Font::FromFile(const std::filesystem::path& path, bool dynamic, int fontSize) {
    return Make(ReadFile(path), path.string(), dynamic, fontSize, true);
}

std::unique_ptr<Font> Font::FromBytes(std::vector<uint8_t> bytes, std::string name, bool dynamic, int fontSize) {
    return Make(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), name, dynamic, fontSize, true);
}

// Both names give the same font; null means another name or no system face.
Font* Font::GetBuiltinResource(std::string_view name) {
    if (name != "LegacyRuntime.ttf" && name != "Arial.ttf") return nullptr;
    // Never destroyed: labels everywhere fall back to it until the process ends.
    static Font* builtin = [] {
        const auto& faces = SystemFaces();
        return faces.empty() ? nullptr : new Font("LegacyRuntime", faces, true, DefaultFontSize);
    }();
    return builtin;
}

// Glyph index 0 means missing. Fallback faces count, so true does not mean the font's own file has
// the character.
bool Font::HasCharacter(char32_t codePoint) const {
    return std::any_of(faces.begin(), faces.end(), [&](const auto& f) { return f->GlyphIndex(codePoint) != 0; });
}

}  // namespace zorvan::engine
