/*
 * Checks how fonts are found, loaded and refused, and how a font's glyph atlas grows. The tests
 * load one system font file from disk or memory, drive it through TextGenerator, and then read the
 * atlas texture and its counters. The growth test depends on its order: the listener is added
 * before the text is generated, and the quads are examined only after the last growth.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/codec/Utf8.h"
#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "tests/engine/text/TextTestFonts.h"
#include "tests/support/TempDir.h"

using namespace zorvan::engine;
using zorvan::test::Settings;

namespace {

const char* const SystemFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::string ReadAll(const char* path) {
    // Opening at the end makes tellg return the file size, so the string is allocated once before
    // the read starts again from 0. The file must exist.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace

TEST(Font, BuiltinNamesResolveToOneCjkFont) {
    Font* runtime = Font::GetBuiltinResource("LegacyRuntime.ttf");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(Font::GetBuiltinResource("Arial.ttf"), runtime);
    EXPECT_EQ(Font::GetBuiltinResource("Comic.ttf"), nullptr);
    EXPECT_TRUE(runtime->Dynamic());
    for (char32_t c : {U'A', U'正', U'，', U'の'}) EXPECT_TRUE(runtime->HasCharacter(c)) << uint32_t(c);
    ASSERT_NE(runtime->GetMaterial(), nullptr);
    // The material has to sample the very texture the atlas writes to, or the glyphs would not be
    // the ones drawn.
    EXPECT_EQ(runtime->GetMaterial()->MainTexture(), runtime->Atlas().Texture());
    EXPECT_EQ(runtime->Atlas().Texture()->Format(), TextureFormat::Alpha8);
}

TEST(Font, UnusableFilesAreRefusedNamingTheFile) {
    zorvan::test::TempDir dir;
    const std::string whole = ReadAll(SystemFontFile);
    // Makes certain that the 100000-byte prefix used below really is a cut file and not a whole
    // one.
    ASSERT_GT(whole.size(), 200000u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty.ttf", "", "empty"},
        {"text.ttf", "this is not a font at all, only some words", "not a font"},
        {"truncated.ttc", whole.substr(0, 100000), "truncated"},
    };
    for (const Case& c : cases) {
        const auto path = dir.Write(c.name, c.bytes);
        try {
            Font::FromFile(path);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& e) {
            // The message must carry both the path and the reason, so a refusal for the wrong
            // cause fails the test too.
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Font::FromFile(dir / "missing.ttf"), std::runtime_error);
    std::vector<uint8_t> garbage(64, 0xAB);
    EXPECT_THROW(Font::FromBytes(garbage, "bundle:fonts/bad"), std::runtime_error);
}

TEST(Font, BytesFromABundleMakeAFontWithFallbacks) {
    const std::string whole = ReadAll(SystemFontFile);
    auto font = Font::FromBytes(std::vector<uint8_t>(whole.begin(), whole.end()), "fonts/hei", false, 20);
    EXPECT_FALSE(font->Dynamic());
    EXPECT_EQ(font->FontSize(), 20);
    EXPECT_GE(font->Faces().size(), 2u) << "the built-in faces follow the font's own";
    // Not dynamic: the requested size is ignored.
    TextGenerator gen;
    const float at20 = gen.GetPreferredWidth("正在", Settings(font.get(), 20, {}));
    EXPECT_EQ(gen.GetPreferredWidth("正在", Settings(font.get(), 50, {})), at20);
}

TEST(Font, AtlasGrowsDuringAGenerationAndRaisesRebuilt) {
    auto font = Font::FromFile(SystemFontFile);
    int rebuilt = 0;
    // The event is shared by all fonts, so the listener counts only those raised for this one.
    const auto token = Font::TextureRebuilt().Add([&](Font* f) { rebuilt += f == font.get(); });
    GlyphAtlas& atlas = font->Atlas();
    ASSERT_EQ(atlas.Texture()->Width(), GlyphAtlas::InitialSide);
    // Forty large ideographs cannot share the first texture.
    const std::string text =
        "正在检查更新请稍候加载资源文件网络连接失败重试确定取消下载速度进度完成游戏开始设置帮助关于退出";
    TextGenerator gen;
    ASSERT_TRUE(gen.Populate(text, Settings(font.get(), 64, {4000, 4000})));
    EXPECT_GE(rebuilt, 1);
    EXPECT_GT(atlas.Texture()->Width(), GlyphAtlas::InitialSide);
    EXPECT_EQ(atlas.GetStats().rebuilds, static_cast<uint64_t>(rebuilt));
    // Growing keeps the glyphs already placed: each distinct glyph is rasterised once.
    const std::u32string cps = zorvan::engine::codec::Utf8::Decode(text);
    // 载 and 度 occur twice in the text, so the set is smaller than the text. An atlas that started
    // afresh on growth would rasterise some glyphs again and exceed it.
    EXPECT_EQ(atlas.GetStats().rasterised, std::set<char32_t>(cps.begin(), cps.end()).size());
    // Every quad refers to the final texture: its texels hold ink.
    const Texture2D& tex = *atlas.Texture();
    ASSERT_EQ(gen.CharacterCountVisible(), static_cast<int>(zorvan::engine::codec::Utf8::CodePointCount(text)));
    for (size_t q = 0; q < gen.Vertices().size(); q += 4) {
        const UIVertex& a = gen.Vertices()[q];
        const UIVertex& c = gen.Vertices()[q + 2];
        // Takes the middle column of the glyph, halfway between opposite corners, and sums it from
        // top to bottom. Coordinates left over from a smaller texture would be scaled by the wrong
        // size and point at other texels.
        const int cx = static_cast<int>((a.uv0.x + c.uv0.x) / 2 * tex.Width());
        const int y0 = static_cast<int>(a.uv0.y * tex.Height()), y1 = static_cast<int>(c.uv0.y * tex.Height());
        int ink = 0;
        for (int y = y0; y < y1; ++y) ink += tex.Data()[static_cast<size_t>(y) * tex.Width() + cx];
        EXPECT_GT(ink, 0) << "quad " << q / 4;
    }
    // The listener refers to locals of this test, so it has to go before they do.
    Font::TextureRebuilt().Remove(token);
}
