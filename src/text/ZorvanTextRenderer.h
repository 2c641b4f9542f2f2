#pragma once
// A UI graphic that draws one string at a raster size (its quality) that may exceed the
// display size: the generator lays the text out at the raster size and the quads are scaled
// back, so an enlarged label stays sharp. The generator's quads are kept untinted in raster
// space, so a colour change or a plain redraw re-emits them without a new layout.
// Renderers share per-font state: one raster size per dynamic font (the largest asked for),
// an atlas revision per font and the renderers listening for that font's atlas rebuilds.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render2d/FilterMode.h"
#include "engine/text/Font.h"
#include "engine/text/TextEnums.h"
#include "engine/text/TextGenerator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"

namespace zorvan {

class ZorvanTextRenderer : public engine::MaskableGraphic, public engine::ILayoutElement {
public:
    enum class Alignment : int32_t { Left = 0, Center = 1, Right = 2 };
    enum class VerticalLimitMode : int32_t { Ignore = 0, CutOff = 1 };
    enum class BestFitMode : int32_t { Off = 0, Always = 1 };
    enum class MaskMode : int32_t { Inside = 0, Outside = 1 };

    static constexpr int MaxPooledTextGenerators = 16;

    ZorvanTextRenderer();
    // A copy takes the settings; caches, generators and subscriptions start afresh.
    ZorvanTextRenderer(const ZorvanTextRenderer& other);
    ~ZorvanTextRenderer() override;

    // Properties.
    const std::string& _text() const { return m_Text; }
    void Set_text(const std::string* value);
    void Set_text(std::string value) { Set_text(&value); }
    engine::Font* font() const { return m_Font.Get(); }
    void SetFont(engine::Font* value);
    float size() const { return m_Size; }
    void SetSize(float value);
    int quality() const { return m_Quality; }
    void SetQuality(int value);
    engine::FontStyle style() const { return m_Style; }
    void SetStyle(engine::FontStyle value);
    bool richText() const { return m_RichText; }
    void SetRichText(bool value);
    engine::TextAnchor anchor() const { return m_Anchor; }
    void SetAnchor(engine::TextAnchor value);
    bool alignByGeometry() const { return m_AlignByGeometry; }
    void SetAlignByGeometry(bool value);
    Alignment alignment() const { return m_Alignment; }
    void SetAlignment(Alignment value);
    float lineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float value);
    bool uiWrap() const { return m_UiWrap; }
    void SetUiWrap(bool value);
    bool uiLimit() const { return m_UiLimit; }
    void SetUiLimit(bool value);
    VerticalLimitMode verticalLimitMode() const { return m_VerticalLimitMode; }
    void SetVerticalLimitMode(VerticalLimitMode value);
    BestFitMode bestFit() const { return m_BestFit; }
    void SetBestFit(BestFitMode value);
    float minSize() const { return m_MinSize; }
    void SetMinSize(float value);
    float maxSize() const { return m_MaxSize; }
    void SetMaxSize(float value);
    engine::Material* textMaterial() const { return m_TextMaterial.Get(); }
    void SetTextMaterial(engine::Material* value);
    float pixelsPerUnit() const { return m_PixelsPerUnit; }
    void SetPixelsPerUnit(float value);
    bool SkipLayoutRebuild() const { return m_SkipLayoutRebuild; }
    void SetSkipLayoutRebuild(bool value);

    // Stored only: nothing here reads them.
    bool autoQuality = false;
    engine::FilterMode filterMode = engine::FilterMode::Bilinear;
    MaskMode maskMode = MaskMode::Inside;
    float readDelay = 0;
    bool autoRead = false;
    bool rememberReadPosition = false;
    bool disableAnimatedText = false;
    bool forceAnimation = false;
    bool removeEmoji = false;
    bool breakText = false;
    bool insertHyphens = false;

    // Batching: dirty requests made inside are sent once, at the outermost EndUpdate.
    void BeginUpdate() { ++updateDepth; }
    void EndUpdate(bool rebuild = false);
    void SetVerticesDirty() override;
    void SetMaterialDirty() override;
    void SetLayoutDirty() override;
    void InvalidateText();
    void InvalidateVertices();
    void Rebuild(bool readAutomatically = false);
    void ShowAllText() {}

    engine::TextGenerationSettings BuildSettings(float meshScale, int rasterSize) const;
    float GetPreferredWidth();
    float GetPreferredHeight();
    // Each channel value x tint / 255, rounded down.
    static constexpr engine::Color32 MultiplyColor(engine::Color32 value, engine::Color32 tint) {
        return {static_cast<uint8_t>(value.r * tint.r / 255), static_cast<uint8_t>(value.g * tint.g / 255),
                static_cast<uint8_t>(value.b * tint.b / 255), static_cast<uint8_t>(value.a * tint.a / 255)};
    }

    // The generator pool.
    static std::unique_ptr<engine::TextGenerator> RentTextGenerator(int textLength);
    static void ReturnTextGenerator(std::unique_ptr<engine::TextGenerator> generator);
    static int PooledTextGeneratorCount();

    // Shared per-font state.
    static int ResolveDynamicFontQuality(engine::Font* font, int requestedQuality);
    static int GetSharedDynamicFontQuality(engine::Font* font, int fallback);
    static int GetFontTextureRevision(engine::Font* font);
    static void BumpFontTextureRevision(engine::Font* font);
    static void InvalidateFontListeners(engine::Font* font);
    static void InvalidateDynamicFontCaches(engine::Font* font);
    static void OnAnyFontTextureRebuilt(engine::Font* rebuiltFont);
    static bool FontTextureCallbackRegistered();
    static size_t FontListenerCount(engine::Font* font);
    // Forgets every shared map and the pool (tests start from a clean slate).
    static void ResetSharedState();

    void OnFontTextureRebuilt(engine::Font* rebuiltFont);
    void UpdateFontTextureSubscription();

    // Main texture: the text material's, else the font material's, else the default white.
    engine::Texture2D* MainTexture() const override;

    // Layout element: the preferred sizes (0 while skipping layout); the other answers are the
    // interface's (no minimum, no flexibility, priority 0).
    float PreferredWidth() override;
    float PreferredHeight() override;

    // What the cache holds (raster-space, untinted generator output).
    const std::vector<engine::UIVertex>& CachedGeometry() const { return cachedGeometry; }
    bool GeometryDirty() const { return geometryDirty; }
    bool CachedGeometryValid() const { return cachedGeometryValid; }
    bool DeferredFontRebuild() const { return deferredFontRebuild; }
    int CachedFontTextureRevision() const { return cachedFontTextureRevision; }
    int UpdateDepth() const { return updateDepth; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    void LateUpdate() override;

protected:
    void OnPopulateMesh(engine::MeshBuilder& mesh) override;

private:
    void MarkGeometryStale();
    // A preferred size from the layout generator, in layout units.
    float MeasurePreferred(bool width);
    void EmitQuads(engine::MeshBuilder& mesh, const engine::UIVertex* vertices, size_t count, float factor,
                   engine::Color32 tint);
    // Fills mesh from the renderer's current mesh when that is the last emission of this cache
    // at this factor; false (mesh untouched) otherwise.
    bool ReuseShownMesh(engine::MeshBuilder& mesh, size_t count, float factor, engine::Color32 tint);
    engine::Vector2 RectSize() const;

    std::string m_Text;
    engine::Ref<engine::Font> m_Font;
    float m_Size = 32;
    int m_Quality = 96;
    engine::FontStyle m_Style = engine::FontStyle::Normal;
    bool m_RichText = true;
    engine::TextAnchor m_Anchor = engine::TextAnchor::UpperLeft;
    bool m_AlignByGeometry = false;
    Alignment m_Alignment = Alignment::Left;
    float m_LineSpacing = 1;
    bool m_UiWrap = true;
    bool m_UiLimit = true;
    VerticalLimitMode m_VerticalLimitMode = VerticalLimitMode::Ignore;
    BestFitMode m_BestFit = BestFitMode::Off;
    float m_MinSize = 10;
    float m_MaxSize = 40;
    engine::Ref<engine::Material> m_TextMaterial;
    float m_PixelsPerUnit = 1;
    bool m_SkipLayoutRebuild = false;

    std::unique_ptr<engine::TextGenerator> layoutGenerator;
    std::vector<engine::UIVertex> cachedGeometry;
    bool geometryDirty = true;
    bool cachedGeometryValid = false;
    bool preferredWidthDirty = true, preferredHeightDirty = true;
    float cachedPreferredWidth = 0, cachedPreferredHeight = 0;
    bool deferredFontRebuild = false;
    engine::ObjectId subscribedFont;
    int cachedFontTextureRevision = -1;
    // The last emission of the cache: its mesh's fill id (0 for none), factor and tint.
    uint64_t shownFillId = 0;
    // The cache's vertices as runs of one untinted colour, made when first needed.
    struct ColorRun {
        size_t begin, end;
        engine::Color32 color;
    };
    std::vector<ColorRun> cachedColorRuns;
    bool cachedColorRunsValid = false;
    float shownFactor = 0;
    engine::Color32 shownTint;
    int updateDepth = 0;
    bool deferredVerticesDirty = false, deferredLayoutDirty = false, deferredMaterialDirty = false;
};

}  // namespace zorvan
