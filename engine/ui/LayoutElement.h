/*
 * Answers a layout's size queries from stored numbers, so the queries can come in any order and
 * need no calculation first. The setters only store: they check no range and request no rebuild,
 * and a new value shows at the next query. The ignore switch is likewise just a flag to be read,
 * and the sizes are still answered while it is set.
 */
#pragma once
// Sizes set by hand for layouts, and the switch that takes the node out of layout entirely.
#include "engine/core/Component.h"
#include "engine/ui/ILayoutElement.h"

namespace zorvan::engine {

class LayoutElement final : public Component, public ILayoutElement {
public:
    LayoutElement() = default;
    LayoutElement(const LayoutElement& other) = default;

    bool IgnoreLayout() const { return ignoreLayout; }
    void SetIgnoreLayout(bool value) { ignoreLayout = value; }
    void SetMinWidth(float v) { minWidth = v; }
    void SetPreferredWidth(float v) { preferredWidth = v; }
    void SetFlexibleWidth(float v) { flexibleWidth = v; }
    void SetMinHeight(float v) { minHeight = v; }
    void SetPreferredHeight(float v) { preferredHeight = v; }
    void SetFlexibleHeight(float v) { flexibleHeight = v; }
    void SetLayoutPriority(int v) { layoutPriority = v; }

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float MinWidth() override { return minWidth; }
    float PreferredWidth() override { return preferredWidth; }
    float FlexibleWidth() override { return flexibleWidth; }
    float MinHeight() override { return minHeight; }
    float PreferredHeight() override { return preferredHeight; }
    float FlexibleHeight() override { return flexibleHeight; }
    int LayoutPriority() override { return layoutPriority; }

    void VisitFields(FieldVisitor& visitor) override;

private:
    bool ignoreLayout = false;
    // An untouched minimum is -1 too, unlike the 0 that ILayoutElement answers by default.
    float minWidth = -1, preferredWidth = -1, flexibleWidth = -1;
    float minHeight = -1, preferredHeight = -1, flexibleHeight = -1;
    // One above the interface's default of 0, so hand-set sizes rank over an element that keeps
    // that default.
    int32_t layoutPriority = 1;
};

}  // namespace zorvan::engine
