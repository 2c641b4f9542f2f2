/*
 * Keeps a chosen index into a list of options and shows them as rows cloned from a template. Show
 * locates the template's row and label by path, clones the template, then clones the row once per
 * option and wires each toggle to SetValue and Hide. Update fills the labels on a later frame,
 * using the stored path and frame number. Hide drops all of that state, so the next Show builds
 * the list afresh.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Toggle.h"

namespace zorvan::engine {

namespace {

// "a/b" from `from` down to `to`; empty when `to` is not below `from`.
std::string PathBelow(const Node& from, const Node* to) {
    std::string path;
    // Climbs from the leaf, putting each parent's name in front: Item under Viewport under `from`
    // gives "Viewport/Item". Reaching a root first means `to` lies elsewhere.
    for (const Node* n = to; n && n != &from; n = n->Parent()) {
        if (!n->Parent()) return {};
        path = path.empty() ? n->Name() : n->Name() + "/" + path;
    }
    return to && to->IsChildOf(&from) ? path : std::string{};
}

}  // namespace

// The open list is left out because Hide destroys whatever `list` refers to, and two dropdowns
// must not share one.
Dropdown::Dropdown(const Dropdown& other)
    : Component(other),
      options(other.options),
      value(other.value),
      captionText(other.captionText),
      itemText(other.itemText),
      templateRect(other.templateRect) {}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    // Resets the choice without telling listeners.
    value = 0;
    RefreshShownValue();
}

void Dropdown::SetValueWithoutNotify(int v) {
    // Empty options are handled apart because clamp needs its upper bound not below the lower.
    // With 3 options, 7 becomes 2.
    value = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    const int before = value;
    SetValueWithoutNotify(v);
    // Compared after clamping: with 3 options and value 2, SetValue(9) stays at 2 and raises
    // nothing.
    if (value != before) onValueChanged.Invoke(value);
}

void Dropdown::RefreshShownValue() {
    // Options can be edited through Options() without touching value, so the index is checked
    // again and the caption goes blank when it has no option.
    if (Text* caption = captionText.Get())
        caption->SetText(value >= 0 && value < static_cast<int>(options.size()) ? options[static_cast<size_t>(value)].text
                                                                                : std::string{});
}

void Dropdown::Show() {
    if (IsExpanded() || !IsActiveAndEnabled()) return;
    RectTransform* templ = templateRect.Get();
    Node* templNode = templ ? templ->GetNode() : nullptr;
    if (!templNode) {
        Log::Error("Dropdown: " + (GetNode() ? GetNode()->Name() : std::string()) + " has no template to show its list from");
        return;
    }
    Toggle* templToggle = templNode->GetComponentInChildren<Toggle>(true);
    if (!templToggle) {
        Log::Error("Dropdown: the template " + templNode->Name() + " has no row with a toggle");
        return;
    }
    Node* templItem = templToggle->GetNode();
    // The toggle and label belong to the template, so their paths are kept to find the matching
    // nodes in the clones.
    const std::string itemPath = PathBelow(*templNode, templItem);
    Text* label = itemText.Get();
    labelPath = label && label->GetNode()->IsChildOf(templItem) ? PathBelow(*templItem, label->GetNode()) : "";

    Node* clone = Instantiate(*templNode, templNode->Parent());
    clone->SetName("Dropdown List");
    list = clone;
    // An empty path means the toggle sits on the template's root, so the clone itself serves as
    // the row.
    Node* item = itemPath.empty() ? clone : clone->Find(itemPath);
    rows.clear();
    if (item) {
        Node* rowParent = item->Parent() ? item->Parent() : clone;
        const auto* itemRect = item->GetComponent<RectTransform>();
        // With a height of 20, row 2 sits 40 below the template's row.
        const float rowHeight = itemRect ? itemRect->GetRect().height : 0.f;
        for (size_t i = 0; i < options.size(); ++i) {
            Node* row = Instantiate(*item, rowParent);
            // Rows go down from the template's row, one row height apart.
            if (auto* rect = row->GetComponent<RectTransform>())
                rect->SetAnchoredPosition(itemRect->AnchoredPosition() - Vector2{0, rowHeight * static_cast<float>(i)});
            row->SetName("Item " + std::to_string(i) + ": " + options[i].text);
            row->SetActive(true);
            if (auto* toggle = row->GetComponent<Toggle>()) {
                // Set silently and before the listener is added, so building the list neither
                // chooses an option nor closes it.
                toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value);
                const Ref<Dropdown> self(this);
                const int index = static_cast<int>(i);
                // The bool is ignored, so switching the row either on or off picks it. The Ref
                // covers a dropdown that is gone by then.
                toggle->OnValueChanged().AddListener([self, index](bool) {
                    if (Dropdown* d = self.Get()) {
                        d->SetValue(index);
                        d->Hide();
                    }
                });
            }
            rows.emplace_back(row);
        }
        // Hides the pattern row, which would otherwise show as an extra entry.
        if (item != clone) item->SetActive(false);
    }
    clone->SetActive(true);
    shownFrame = Time::FrameCount();
}

void Dropdown::FillLabels() {
    // Options may have changed since Show, so both sizes bound the loop.
    for (size_t i = 0; i < rows.size() && i < options.size(); ++i) {
        Node* row = rows[i].Get();
        if (!row) continue;
        Node* labelNode = labelPath.empty() ? nullptr : row->Find(labelPath);
        // Without a label path, the first text found in the row is used.
        Text* text = labelNode ? labelNode->GetComponent<Text>() : row->GetComponentInChildren<Text>(true);
        if (text) text->SetText(options[i].text);
    }
    shownFrame = -1;
}

void Dropdown::Update() {
    // A list shown in frame 10 gets its labels at the first Update in frame 11 or later;
    // FillLabels then resets the mark, so this happens once per Show.
    if (shownFrame >= 0 && Time::FrameCount() > shownFrame && IsExpanded()) FillLabels();
}

void Dropdown::Hide() {
    if (Node* n = list.Get()) Destroy(n);
    list = nullptr;
    rows.clear();
    shownFrame = -1;
}

void Dropdown::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::VisitFields(FieldVisitor& visitor) {
    visitor.Field("value", value);
    visitor.Field("captionText", captionText);
    visitor.Field("itemText", itemText);
    visitor.Field("template", templateRect);
}

}  // namespace zorvan::engine
