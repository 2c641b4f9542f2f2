/*
 * Puts a text notice on screen that removes itself. Show builds the nodes and hands message and
 * duration to a component on the root; Update on that component counts the time and destroys the
 * root, which takes the label with it.
 */
#include "engine/runtime/ToastNotice.h"

#include <limits>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/runtime/DesktopBridge.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace zorvan::engine {

ToastNotice* ToastNotice::Show(std::string_view message, float seconds) {
    Node* root = Node::Create(DesktopBridge::ToastNodeName);
    if (!root) return nullptr;
    SceneManager::DontDestroyOnLoad(root);
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->SetSortingOrder(std::numeric_limits<int16_t>::max());
    Node* label = Node::Create("Notice", root);
    label->AddComponent<RectTransform>();
    label->AddComponent<engine::Text>()->SetText(std::string(message));
    auto* notice = root->AddComponent<ToastNotice>();
    notice->text = std::string(message);
    notice->duration = seconds;
    return notice;
}

void ToastNotice::Update() {
    // Unscaled time keeps the notice from lingering when the game's time scale is lowered or set
    // to zero.
    elapsed += Time::UnscaledDeltaTime();
    // A duration of 0 or less ends the notice on its first update.
    if (elapsed >= duration) Destroy(GetNode());
}

}  // namespace zorvan::engine
