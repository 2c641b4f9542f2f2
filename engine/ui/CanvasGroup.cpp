/*
 * Holds a UI group's alpha within 0..1, both when set and when fields are visited, and multiplies
 * group alphas up the node tree.
 */
#include "engine/ui/CanvasGroup.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Mathf.h"
#include "engine/core/Node.h"

namespace zorvan::engine {

void CanvasGroup::SetAlpha(float value) {
    if (std::isnan(value)) throw std::invalid_argument("CanvasGroup: alpha must be a number");
    alpha = Mathf::Clamp01(value);
}

float CanvasGroup::EffectiveAlpha(const Node& node) {
    float a = 1.f;
    for (const Node* n = &node; n; n = n->Parent()) {
        for (CanvasGroup* g : n->GetComponents<CanvasGroup>()) {
            if (!g->Enabled()) continue;
            a *= g->alpha;
            // This group's own alpha still counts: 0.5 beneath 0.5 gives 0.25, or 0.5 when the
            // inner group ignores its parents.
            if (g->ignoreParentGroups) return a;
        }
    }
    return a;
}

void CanvasGroup::VisitFields(FieldVisitor& visitor) {
    visitor.Field("alpha", alpha);
    alpha = std::isnan(alpha) ? 1.f : Mathf::Clamp01(alpha);
    visitor.Field("interactable", interactable);
    visitor.Field("blocksRaycasts", blocksRaycasts);
    visitor.Field("ignoreParentGroups", ignoreParentGroups);
}

}  // namespace zorvan::engine
