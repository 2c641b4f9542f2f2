#pragma once
// The node of a shown toast: removes it after its duration of real time.
#include <string>

#include "engine/core/Component.h"

namespace zorvan::engine {

class ToastNotice final : public Component {
public:
    ToastNotice() = default;
    ToastNotice(const ToastNotice& other) = default;

    // Builds the notice: an overlay canvas above everything, with the text on a child label.
    static ToastNotice* Show(std::string_view text, float seconds);

    const std::string& Text() const { return text; }
    float Duration() const { return duration; }
    void Update() override;

private:
    std::string text;
    float duration = 0;
    float elapsed = 0;
};

}  // namespace zorvan::engine
