#pragma once
// One alpha, interactivity and raycast switch for a whole UI subtree.
#include "engine/core/Component.h"

namespace zorvan::engine {

class CanvasGroup final : public Component {
public:
    CanvasGroup() = default;
    CanvasGroup(const CanvasGroup& other) = default;

    float Alpha() const { return alpha; }
    // Clamped to [0, 1]; NaN is refused with std::invalid_argument.
    void SetAlpha(float value);
    bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    bool BlocksRaycasts() const { return blocksRaycasts; }
    void SetBlocksRaycasts(bool value) { blocksRaycasts = value; }
    bool IgnoreParentGroups() const { return ignoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { ignoreParentGroups = value; }

    // Product of the alphas of the enabled groups from this node up, stopping at a group that
    // ignores its parents. 1 without any group.
    static float EffectiveAlpha(const Node& node);

    void VisitFields(FieldVisitor& visitor) override;

private:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

}  // namespace zorvan::engine
