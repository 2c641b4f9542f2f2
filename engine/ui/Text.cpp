/*
 * Turns a string and its settings into glyph quads, and measures the same string for layout.
 * Setters validate, skip unchanged values and mark the label dirty; the work happens later in
 * OnPopulateMesh and the preferred-size methods, which both build their request through
 * GetGenerationSettings. The generator works in pixels, so results are divided by PixelsPerUnit to
 * get layout units. While enabled, the label also listens for font texture rebuilds, which make
 * its quads stale.
 */
#include "engine/ui/Text.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/EnumField.h"

namespace zorvan::engine {
namespace {

// Accepts 0 to last inclusive, so last must be the highest enumerator's number and grow with the
// enum.
template <typename E>
void RequireEnum(E value, int32_t last, const char* what) {
    auto v = static_cast<int32_t>(value);
    if (v < 0 || v > last) throw std::invalid_argument(std::string("Text: unknown ") + what + " " + std::to_string(v));
}

void RequireSize(int value, const char* what) {
    if (value < 0) throw std::invalid_argument(std::string("Text: ") + what + " must not be negative");
}

}  // namespace

Text::Text() = default;

// The font subscription token stays 0 in the copy. If it were copied, OnEnable would skip
// subscribing and OnDisable would remove the source label's listener.
Text::Text(const Text& other)
    : MaskableGraphic(other),
      ILayoutElement(other),
      font(other.font),
      text(other.text),
      fontSize(other.fontSize),
      fontStyle(other.fontStyle),
      supportRichText(other.supportRichText),
      alignment(other.alignment),
      alignByGeometry(other.alignByGeometry),
      lineSpacing(other.lineSpacing),
      horizontalOverflow(other.horizontalOverflow),
      verticalOverflow(other.verticalOverflow),
      bestFit(other.bestFit),
      minSize(other.minSize),
      maxSize(other.maxSize) {}

Text::~Text() = default;

void Text::SetFont(Font* value) {
    if (font.Get() == value) return;
    font = value;
    Invalidate();
    // MainTexture comes from the font's material, so a new font changes the texture as well as the
    // glyphs.
    SetMaterialDirty();
}

// Resolved on each call, so a font destroyed after being set falls back without any notification.
Font* Text::EffectiveFont() const {
    Font* f = font.Get();
    return f ? f : Font::GetBuiltinResource("LegacyRuntime.ttf");
}

Texture2D* Text::MainTexture() const {
    Font* f = EffectiveFont();
    Material* m = f ? f->GetMaterial() : nullptr;
    return m ? m->MainTexture() : nullptr;
}

void Text::OnEnable() {
    MaskableGraphic::OnEnable();
    // The guard keeps a repeated enable from adding a second listener and losing the first one's
    // token.
    if (!rebuiltToken) rebuiltToken = Font::TextureRebuilt().Add([this](Font* f) { FontTextureRebuilt(f); });
}

void Text::OnDisable() {
    Font::TextureRebuilt().Remove(rebuiltToken);
    // Zero means not subscribed, which lets the next OnEnable subscribe again.
    rebuiltToken = 0;
    MaskableGraphic::OnDisable();
}

void Text::FontTextureRebuilt(Font* rebuilt) {
    // Our own generation lays its glyphs out again by itself; others' coordinates went stale.
    if (populating || rebuilt != EffectiveFont()) return;
    // The text and settings are unchanged, so the quads are redone without asking for a new
    // layout.
    SetVerticesDirty();
}

void Text::Invalidate() {
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    Invalidate();
}

void Text::SetFontSize(int value) {
    // Checked before anything is stored, so a refused value leaves the label as it was.
    RequireSize(value, "font size");
    if (value == fontSize) return;
    fontSize = value;
    Invalidate();
}

void Text::SetFontStyle(FontStyle value) {
    RequireEnum(value, 3, "font style");
    if (value == fontStyle) return;
    fontStyle = value;
    Invalidate();
}

void Text::SetSupportRichText(bool value) {
    if (value == supportRichText) return;
    supportRichText = value;
    Invalidate();
}

void Text::SetAlignment(TextAnchor value) {
    RequireEnum(value, 8, "alignment");
    if (value == alignment) return;
    alignment = value;
    Invalidate();
}

void Text::SetAlignByGeometry(bool value) {
    if (value == alignByGeometry) return;
    alignByGeometry = value;
    Invalidate();
}

void Text::SetLineSpacing(float value) {
    if (!std::isfinite(value)) throw std::invalid_argument("Text: line spacing must be finite");
    if (value == lineSpacing) return;
    lineSpacing = value;
    Invalidate();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode value) {
    RequireEnum(value, 1, "horizontal overflow");
    if (value == horizontalOverflow) return;
    horizontalOverflow = value;
    Invalidate();
}

void Text::SetVerticalOverflow(VerticalWrapMode value) {
    RequireEnum(value, 1, "vertical overflow");
    if (value == verticalOverflow) return;
    verticalOverflow = value;
    Invalidate();
}

void Text::SetResizeTextForBestFit(bool value) {
    if (value == bestFit) return;
    bestFit = value;
    Invalidate();
}

void Text::SetResizeTextMinSize(int value) {
    RequireSize(value, "minimum size");
    if (value == minSize) return;
    minSize = value;
    Invalidate();
}

void Text::SetResizeTextMaxSize(int value) {
    RequireSize(value, "maximum size");
    if (value == maxSize) return;
    maxSize = value;
    Invalidate();
}

// Without a canvas one unit is one pixel. The mesh and preferred-size methods divide by this.
float Text::PixelsPerUnit() const {
    Canvas* canvas = GetCanvas();
    return canvas ? canvas->ScaleFactor() : 1.f;
}

// The extents are in layout units, with the scale factor passed alongside. Without a rect
// transform the pivot keeps the default of TextGenerationSettings.
TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s;
    s.font = EffectiveFont();
    s.color = GetColor();
    s.fontSize = fontSize;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    s.scaleFactor = PixelsPerUnit();
    s.fontStyle = fontStyle;
    s.textAnchor = alignment;
    s.alignByGeometry = alignByGeometry;
    s.resizeTextForBestFit = bestFit;
    s.resizeTextMinSize = minSize;
    s.resizeTextMaxSize = maxSize;
    s.verticalOverflow = verticalOverflow;
    s.horizontalOverflow = horizontalOverflow;
    s.generationExtents = extents;
    if (RectTransform* rt = GetRectTransform()) s.pivot = rt->Pivot();
    return s;
}

void Text::OnPopulateMesh(MeshBuilder& mesh) {
    mesh.Clear();
    RectTransform* rt = GetRectTransform();
    if (!rt || text.empty()) return;
    // Created on first use and kept, so later texts go through the same generator even when they
    // are longer.
    if (!generator) generator = std::make_unique<TextGenerator>(static_cast<int>(text.size()));
    // Populating can make the font rebuild its texture and call FontTextureRebuilt on this very
    // label; the flag stops it from marking itself dirty in the middle of its own build.
    populating = true;
    const bool ok = generator->Populate(text, GetGenerationSettings(rt->GetRect().size()));
    populating = false;
    // The mesh was cleared above, so a failed generation draws nothing rather than the previous
    // text.
    if (!ok) return;
    // At a scale factor of 2, a corner at pixel 30 lands at unit 15.
    const float unitsPerPixel = 1.f / PixelsPerUnit();
    const auto verts = generator->Vertices();
    std::array<UIVertex, 4> quad;
    // Four consecutive vertices make one glyph quad; an incomplete group at the end is left out,
    // so 10 vertices give 2 quads.
    for (size_t i = 0; i + 3 < verts.size(); i += 4) {
        for (size_t k = 0; k < 4; ++k) {
            quad[k] = verts[i + k];
            quad[k].position = quad[k].position * unitsPerPixel;
        }
        mesh.AddUIVertexQuad(quad);
    }
}

// Measuring has its own generator so that it does not overwrite the result CachedTextGenerator
// exposes for the drawn mesh.
TextGenerator& Text::LayoutGenerator() {
    if (!layoutGenerator) layoutGenerator = std::make_unique<TextGenerator>(static_cast<int>(text.size()));
    return *layoutGenerator;
}

float Text::PreferredWidth() {
    if (text.empty()) return 0;
    // Measured with zero extents, so the label's current width plays no part. 240 pixels at a
    // scale factor of 2 give 120 units.
    return LayoutGenerator().GetPreferredWidth(text, GetGenerationSettings({})) / PixelsPerUnit();
}

float Text::PreferredHeight() {
    if (text.empty()) return 0;
    RectTransform* rt = GetRectTransform();
    // Height depends on where lines wrap, so the current width is passed in; the rectangle's width
    // must be settled before this is asked.
    const Vector2 extents{rt ? rt->GetRect().width : 0.f, 0.f};
    return LayoutGenerator().GetPreferredHeight(text, GetGenerationSettings(extents)) / PixelsPerUnit();
}

void Text::VisitFields(FieldVisitor& visitor) {
    MaskableGraphic::VisitFields(visitor);
    visitor.Field("text", text);
    visitor.Field("fontSize", fontSize);
    // The limits given to VisitEnum here match those the setters pass to RequireEnum; change both
    // together.
    detail::VisitEnum(visitor, "fontStyle", fontStyle, 3);
    visitor.Field("supportRichText", supportRichText);
    detail::VisitEnum(visitor, "alignment", alignment, 8);
    visitor.Field("alignByGeometry", alignByGeometry);
    visitor.Field("lineSpacing", lineSpacing);
    detail::VisitEnum(visitor, "horizontalOverflow", horizontalOverflow, 1);
    detail::VisitEnum(visitor, "verticalOverflow", verticalOverflow, 1);
    visitor.Field("resizeTextForBestFit", bestFit);
    visitor.Field("resizeTextMinSize", minSize);
    visitor.Field("resizeTextMaxSize", maxSize);
}

}  // namespace zorvan::engine
