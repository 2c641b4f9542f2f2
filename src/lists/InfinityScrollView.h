#pragma once
// A recycling list of same-size items for a scroll view. Items are placed by arithmetic from
// their index; a pool a little larger than the viewport lives in a sparse array by item. As
// the list scrolls one view moves from the end that left the viewport to the end that came
// in; a jump further than that is found by the views' names ("item_<index>") and the whole
// window is placed again. Skip objects (headers and the like) stand before chosen item
// indices, one slot each, pushing the later items on.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Vector.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace zorvan {

class InfinityScrollView : public engine::Component {
public:
    enum class InfinityType : int32_t { Vertical = 0, Horizontal = 1 };
    enum class VerticalType : int32_t { TopToBottom = 0, BottomToTop = 1 };
    enum class HorizontalType : int32_t { LeftToRight = 0, RigthToLeft = 1 };
    enum class DetemineLocationType : int32_t { BaseOnObjectCreate = 0, OverrideLocation = 1 };

    engine::Ref<engine::Node> ItemTemplate;
    engine::Ref<engine::RectTransform> content;
    InfinityType type = InfinityType::Vertical;
    VerticalType verticalType = VerticalType::TopToBottom;
    HorizontalType horizontalType = HorizontalType::LeftToRight;
    float itemGap = 0;
    float firstFixValue = 0;
    DetemineLocationType locationType = DetemineLocationType::BaseOnObjectCreate;
    float overrideX = 0, overrideY = 0;
    float extraContentLength = 0;
    std::function<void(engine::Node* view, int index)> OnFill;
    float itemSize_ = 0;
    int itemGenerate = 10;
    int totalNumberItem = 0;
    std::vector<int> list_skip_Index;
    std::vector<engine::Ref<engine::Node>> list_skip_Object;
    std::vector<engine::Ref<engine::Node>> listItem;
    std::vector<engine::Ref<engine::Node>> arrayCurrent;
    int cacheOld = -1;
    bool isInit = false;

    InfinityScrollView() = default;
    // A copy takes the settings, never the pool or the data.
    InfinityScrollView(const InfinityScrollView& other);

    engine::ScrollRect* scrollRect();
    // The slot step: item size plus gap.
    float itemSize() const { return itemSize_ + itemGap; }
    void SetItemSize(float value);

    void Setup(int numberItem);
    void Setup();
    void InternalReload();
    // Shows item indexReload in obj; a null obj is refused with an error in the log.
    virtual void Reload(engine::Node* obj, int indexReload);
    int GetCurrentIndex() const;
    int GetIndexRejectSkip(int index) const;
    int GetLocaltionWithSkip(int index) const;
    engine::Vector3 GetLocationAppear(engine::Vector2 initVec, int location) const;
    bool FixFastReload(int index);
    void OnScrollChange(engine::Vector2 vec);

    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    bool IsVertical() const { return type == InfinityType::Vertical; }
    void StartUp();
    void Orient(engine::Node& view) const;
    engine::Vector2 BaseFor(const engine::Node* view) const;
    bool ShowsItem(int index) const;

    engine::Ref<engine::ScrollRect> _scroll;
    engine::Event<engine::Vector2>::Token scrollToken = 0;
    bool init = false;
    // Bumped by every re-layout, so a loop whose fill callback changed the data stops.
    uint64_t dataVersion = 0;
};

}  // namespace zorvan
