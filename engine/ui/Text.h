#pragma once
// A text label: the settings the text generator lays a string out with. The glyph mesh
// comes from the text generator; until one is attached the label emits no geometry, but
// every setting change raises the same dirty requests a drawn label would.
#include <cstdint>
#include <string>

#include "engine/ui/Graphic.h"

namespace zorvan::engine {

enum class TextAnchor : int32_t {
    UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
    MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
    LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };

class Text : public MaskableGraphic {
public:
    Text() = default;
    Text(const Text& other) = default;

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

    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnPopulateMesh(MeshBuilder& mesh) override;

private:
    // A setting the layout depends on changed.
    void Invalidate();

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
