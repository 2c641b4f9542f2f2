#pragma once
// A text label: one string laid out by the text generator in the label's font (the built-in
// font when none is set or it was destroyed), one quad per glyph sampling the font's atlas.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/text/Font.h"
#include "engine/text/TextEnums.h"
#include "engine/text/TextGenerator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"

namespace zorvan::engine {

class Text : public MaskableGraphic, public ILayoutElement {
public:
    Text();
    // A copy takes the settings, never the generators.
    Text(const Text& other);
    ~Text() override;

    // The font set on the label; null when none is (or it was destroyed).
    Font* GetFont() const { return font.Get(); }
    void SetFont(Font* value);
    // The font the label draws with.
    Font* EffectiveFont() const;
    Texture2D* MainTexture() const override;

    const std::string& GetText() const { return text; }
    void SetText(std::string value);
    int FontSize() const { return fontSize; }
    // Throws std::invalid_argument below 0.
    void SetFontSize(int value);
    FontStyle GetFontStyle() const { return fontStyle; }
    void SetFontStyle(FontStyle value);
    bool SupportRichText() const { return supportRichText; }
    void SetSupportRichText(bool value);
    TextAnchor Alignment() const { return alignment; }
    void SetAlignment(TextAnchor value);
    bool AlignByGeometry() const { return alignByGeometry; }
    void SetAlignByGeometry(bool value);
    float LineSpacing() const { return lineSpacing; }
    // Throws std::invalid_argument unless finite.
    void SetLineSpacing(float value);
    HorizontalWrapMode HorizontalOverflow() const { return horizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode value);
    VerticalWrapMode VerticalOverflow() const { return verticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode value);
    bool ResizeTextForBestFit() const { return bestFit; }
    void SetResizeTextForBestFit(bool value);
    int ResizeTextMinSize() const { return minSize; }
    void SetResizeTextMinSize(int value);
    int ResizeTextMaxSize() const { return maxSize; }
    void SetResizeTextMaxSize(int value);
    // Pixels per layout unit: the scale factor of the canvas the label sits in.
    float PixelsPerUnit() const;

    // What the generator is asked for, inside the given extents.
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    // The generator that made the current mesh (null before the first one).
    const TextGenerator* CachedTextGenerator() const { return generator.get(); }

    // Layout element: the text's natural size, in layout units.
    float PreferredWidth() override;
    float PreferredHeight() override;

    void OnEnable() override;
    void OnDisable() override;
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnPopulateMesh(MeshBuilder& mesh) override;

private:
    // A setting the layout depends on changed.
    void Invalidate();
    void FontTextureRebuilt(Font* rebuilt);
    TextGenerator& LayoutGenerator();

    Ref<Font> font;
    std::unique_ptr<TextGenerator> generator;
    std::unique_ptr<TextGenerator> layoutGenerator;
    Event<Font*>::Token rebuiltToken = 0;
    bool populating = false;
    std::string text;
    int32_t fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool alignByGeometry = false;
    float lineSpacing = 1.f;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool bestFit = false;
    int32_t minSize = 10;
    int32_t maxSize = 40;
};

}  // namespace zorvan::engine
