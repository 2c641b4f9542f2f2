#include "engine/ui/Text.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/EnumField.h"

namespace zorvan::engine {
namespace {

template <typename E>
void RequireEnum(E value, int32_t last, const char* what) {
    auto v = static_cast<int32_t>(value);
    if (v < 0 || v > last) throw std::invalid_argument(std::string("Text: unknown ") + what + " " + std::to_string(v));
}

void RequireSize(int value, const char* what) {
    if (value < 0) throw std::invalid_argument(std::string("Text: ") + what + " must not be negative");
}

}  // namespace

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

float Text::PixelsPerUnit() const {
    Canvas* canvas = GetCanvas();
    return canvas ? canvas->ScaleFactor() : 1.f;
}

void Text::OnPopulateMesh(MeshBuilder& mesh) { mesh.Clear(); }

void Text::VisitFields(FieldVisitor& visitor) {
    MaskableGraphic::VisitFields(visitor);
    visitor.Field("text", text);
    visitor.Field("fontSize", fontSize);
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
