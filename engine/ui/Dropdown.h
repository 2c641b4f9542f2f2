#pragma once
// A single-choice list. The caption shows the chosen option. Show (or a click) clones the
// template (an inactive node holding a row with a toggle) beside it, with one row per option
// named "Item <i>: <text>", each a row height below the one before; the rows' labels are filled on a later frame (until then they
// keep the template's text), and the chosen row is checked. Picking a row chooses its option
// and closes the list; closing destroys the clone and its rows. Without a template, Show logs
// an error and shows nothing.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render2d/Sprite.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace zorvan::engine {

class Toggle;

class Dropdown : public Component, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        Ref<Sprite> image;
    };

    Dropdown() = default;
    // A copy keeps no listeners and no open list.
    Dropdown(const Dropdown& other);

    std::vector<OptionData>& Options() { return options; }
    const std::vector<OptionData>& Options() const { return options; }
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    int Value() const { return value; }
    // Clamped to the options; listeners hear a change.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    Event<int>& OnValueChanged() { return onValueChanged; }

    Text* CaptionText() const { return captionText.Get(); }
    void SetCaptionText(Text* t) { captionText = t; }
    // The label of the template's row; each cloned row shows its option in its copy.
    Text* ItemText() const { return itemText.Get(); }
    void SetItemText(Text* t) { itemText = t; }
    RectTransform* Template() const { return templateRect.Get(); }
    void SetTemplate(RectTransform* t) { templateRect = t; }

    void RefreshShownValue();
    void Show();
    void Hide();
    bool IsExpanded() const { return list.Alive(); }
    // The open list's clone of the template, or null.
    Node* List() const { return list.Get(); }

    void OnPointerClick(PointerEventData& eventData) override;
    void Update() override;
    void OnDisable() override { Hide(); }
    void VisitFields(FieldVisitor& visitor) override;

private:
    void FillLabels();

    std::vector<OptionData> options;
    int32_t value = 0;
    Ref<Text> captionText;
    Ref<Text> itemText;
    Ref<RectTransform> templateRect;
    Event<int> onValueChanged;

    Ref<Node> list;
    std::vector<Ref<Node>> rows;
    std::string labelPath;  // from a row to its label
    int shownFrame = -1;    // labels are due after this frame
};

}  // namespace zorvan::engine
