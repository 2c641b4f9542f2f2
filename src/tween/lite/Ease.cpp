/*
 * Turns facade eases and written ease names into usable values. ToUIEase looks the number up in a
 * table, while ParseEase trims and lower-cases the text and then searches a short list. Neither
 * reports an error: unknown numbers become Linear and unknown names InOutQuad.
 */
#include "src/tween/lite/Ease.h"

#include <array>
#include <string>

namespace zorvan::ZorvanTweenLite {
namespace {

// Indexed by the numeric value of Ease, so the order must follow that enumeration. Entries 26 and
// 29 are the aliases and repeat ElasticOut and BackOut; after them the numbers differ by one and
// then by two, so that OutSine goes from 35 to 33.
constexpr std::array<UIEase, 36> EaseToUIEase = {
    UIEase::Linear,     UIEase::InQuad,     UIEase::OutQuad,      UIEase::InOutQuad,  UIEase::Smooth,
    UIEase::CubicOut,   UIEase::BackOut,    UIEase::ElasticOut,   UIEase::InOutSine,  UIEase::InOutExpo,
    UIEase::InExpo,     UIEase::OutExpo,    UIEase::OutQuart,     UIEase::InOutFlash, UIEase::InCubic,
    UIEase::OutCubic,   UIEase::InOutCubic, UIEase::InQuart,      UIEase::InOutQuart, UIEase::InQuint,
    UIEase::OutQuint,   UIEase::InOutQuint, UIEase::InCirc,       UIEase::OutCirc,    UIEase::InOutCirc,
    UIEase::InElastic,  UIEase::ElasticOut, UIEase::InOutElastic, UIEase::InBack,     UIEase::BackOut,
    UIEase::InOutBack,  UIEase::InBounce,   UIEase::OutBounce,    UIEase::InOutBounce, UIEase::InSine,
    UIEase::OutSine,
};

// Length of the white-space code point at the start (or, with fromEnd, the end) of s, 0 if none.
// Covers ASCII white space and the Unicode space separators an editor may leave around a name.
size_t WhiteSpaceLength(std::string_view s, bool fromEnd) {
    static constexpr std::string_view multiByte[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
        "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
        "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80",
    };
    // The 0 also ends the trimming loops once a blank name is used up, and keeps front and back
    // off an empty view.
    if (s.empty()) return 0;
    char c = fromEnd ? s.back() : s.front();
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // Matches whole sequences, so trimming never leaves half a character behind.
    for (std::string_view w : multiByte)
        if (fromEnd ? s.ends_with(w) : s.starts_with(w)) return w.size();
    return 0;
}

}  // namespace

UIEase ToUIEase(Ease ease) {
    auto i = static_cast<int32_t>(ease);
    // The lower bound also catches negative values; 0 takes the fallback, which is Linear anyway.
    return i >= 1 && i < static_cast<int32_t>(EaseToUIEase.size()) ? EaseToUIEase[i] : UIEase::Linear;
}

Ease ParseEase(std::optional<std::string_view> value) {
    // A missing name is replaced here, whereas an empty one runs through the search and ends at
    // the same default.
    std::string_view s = value.value_or("easeInOut");
    while (size_t n = WhiteSpaceLength(s, false)) s.remove_prefix(n);
    while (size_t n = WhiteSpaceLength(s, true)) s.remove_suffix(n);
    std::string name(s);
    // Folds ASCII letters only, independent of the locale: " EaseOut " becomes "easeout" and gives
    // OutQuad.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    struct Named {
        std::string_view name;
        Ease ease;
    };
    // Entries must be lower case, or the folded name can never equal them.
    static constexpr Named names[] = {
        {"linear", Ease::Linear},   {"easein", Ease::InQuad},       {"easeout", Ease::OutQuad},
        {"easeinout", Ease::InOutQuad}, {"smooth", Ease::Smooth}, {"backout", Ease::BackOut},
        {"elasticout", Ease::ElasticOut},
    };
    for (const Named& n : names)
        if (n.name == name) return n.ease;
    return Ease::InOutQuad;
}

}  // namespace zorvan::ZorvanTweenLite
