/*
 * Every NumTo form reads a start value from the label and hands it to CountTo, which runs a float
 * tween, writes a text per step and puts a prepared end text in place on completion. The integer
 * form falls back to 0 on unreadable text, while the float and double forms share CountToDecimal,
 * which refuses it.
 */
#include "src/utils/UtilsExtendNumberLabel.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "src/tween/UIAnimationExtensions.h"
#include "src/utils/NumberText.h"
#include "src/utils/UtilsExtendFormat.h"

namespace zorvan::UtilsExtend {

namespace {

std::string WithoutCommas(std::string text) {
    std::erase(text, ',');
    return text;
}

// The label behind an id, so a tween that outlives its label writes nowhere.
struct LabelWriter {
    engine::ObjectId id;
    void operator()(std::string text) const {
        // The cast is unchecked and relies on CountTo taking the id from a Text.
        if (auto* label = static_cast<engine::Text*>(engine::Object::Find(id))) label->SetText(std::move(text));
    }
};

// Towards zero, saturating at the int64 ends (2^63 as a float is one past the largest int64).
int64_t TruncateToInt64(float v) {
    // NaN compares false with both bounds and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18f) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18f) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// endText is formatted from the original Number before the tween starts, so it keeps what the
// float conversion loses: 16777217 travels as 16777216 but ends as 16777217.
template <typename Number, typename Write>
UIAnimationHandle CountTo(engine::Text* text, float from, Number endVal, float duration, Write stepText,
                          std::string endText) {
    LabelWriter write{text->Id()};
    return UIAnimationExtensions::UIValueTo(from, static_cast<float>(endVal), duration,
                                            [write, stepText](float v) { write(stepText(v)); }, text)
        .OnComplete([write, endText = std::move(endText)] { write(endText); });
}

template <typename Number>
UIAnimationHandle CountToDecimal(engine::Text* text, Number endVal, float duration,
                                 std::optional<Number> (*parse)(std::string_view)) {
    if (!text) return {};
    std::optional<Number> from = parse(WithoutCommas(text->GetText()));
    // Thrown before any tween exists, so the label keeps its text.
    if (!from) throw std::invalid_argument(fmt::format("NumTo: the label text \"{}\" is not a number", text->GetText()));
    // Compared as Number, not float, so the double form still counts between values that differ
    // only beyond float precision.
    if (*from == endVal) return {};
    return CountTo(text, static_cast<float>(*from), endVal, duration, [](float v) { return fmt::format("{}", v); },
                   fmt::format("{}", endVal));
}

}  // namespace

UIAnimationHandle NumTo(engine::Text* text, int64_t endVal, float duration) {
    if (!text) return {};
    // There is no equality test here: a label already at endVal still runs the tween and ends up
    // rewritten in grouped form.
    int64_t from = detail::TryParseInt64(WithoutCommas(text->GetText())).value_or(0);
    return CountTo(text, static_cast<float>(from), endVal, duration, [](float v) { return NumSplit(TruncateToInt64(v)); },
                   NumSplit(endVal));
}

UIAnimationHandle NumTo(engine::Text* text, float endVal, float duration) {
    return CountToDecimal<float>(text, endVal, duration, detail::TryParseFloat);
}

UIAnimationHandle NumTo(engine::Text* text, double endVal, float duration) {
    return CountToDecimal<double>(text, endVal, duration, detail::TryParseDouble);
}

}  // namespace zorvan::UtilsExtend
