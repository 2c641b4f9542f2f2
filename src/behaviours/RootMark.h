#pragma once
// A bar stretched between two points (in units of 100 layout pixels), its first child kept
// upright.
#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/ui/RectTransform.h"

namespace zorvan {

class RootMark final : public engine::Component {
public:
    RootMark() = default;
    RootMark(const RootMark& other) = default;

    engine::Vector2 startPoint, endPoint;
    engine::Ref<engine::RectTransform> rect;

    // Non-finite points are refused (logged) and the old point kept.
    void SetStartPoint(engine::Vector2 p);
    void SetEndPoint(engine::Vector2 p);
    void FlashPosition();

    void Awake() override;
};

}  // namespace zorvan
