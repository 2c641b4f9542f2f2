/*
 * Drives one or two filled images and an optional label from a 64-bit value and maximum. Init
 * writes everything at once, while SetValue records the value, replaces the running fill tweens
 * and queues a label refresh. The label is built from the stored value, maximum and formatter when
 * the refresh runs, not when it is queued, so quick changes merge into one update. The three
 * handles track the two fills and the pending refresh, and are killed together on Init and on
 * disable.
 */
#include "src/tween/ProgressBarDoubleUltimate.h"

#include <algorithm>
#include <charconv>

#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/UIAnimationManager.h"

namespace zorvan {
namespace {

// Numbers are written with "." and no grouping whatever the process locale.
std::string Integer(int64_t v) {
    // The longest value, the lowest int64_t, takes 20 characters, so 24 are enough.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The buffer is sized for percentages from 0 to 100; a huge double in fixed notation would not
// fit.
std::string OneDecimal(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

}  // namespace

// The callback captures this, so a copied one would refresh the bar it came from.
ProgressBarDoubleUltimate::ProgressBarDoubleUltimate() : refreshTextAction([this] { RefreshTextNow(); }) {}

// A copy keeps the configuration; its handles and its refresh callback are its own.
ProgressBarDoubleUltimate::ProgressBarDoubleUltimate(const ProgressBarDoubleUltimate& other)
    : Component(other),
      bgBar(other.bgBar),
      frontBar(other.frontBar),
      valText(other.valText),
      animationDuration(other.animationDuration),
      ease(other.ease),
      textMode(other.textMode),
      textRefreshInterval(other.textRefreshInterval),
      maxValue(other.maxValue),
      currentValue(other.currentValue),
      pendingTextFormatter(other.pendingTextFormatter),
      refreshTextAction([this] { RefreshTextNow(); }) {}

// Divides as double, so 30 of 120 gives 0.25 and not an integer 0. Values outside the range are
// clamped: 150 of 100 gives 1, and -5 gives 0.
float ProgressBarDoubleUltimate::GetRate(int64_t current, int64_t max) {
    if (max <= 0) return 0;
    const double rate = static_cast<double>(current) / static_cast<double>(max);
    return static_cast<float>(std::clamp(rate, 0.0, 1.0));
}

void ProgressBarDoubleUltimate::Init(int64_t current, int64_t max, TextFormatter textVal) {
    maxValue = max;
    currentValue = current;
    // Comes before the fills are written, or a running tween would overwrite them.
    KillAnimationHandles();
    const float rate = GetRate(current, max);
    for (engine::Image* bar : {bgBar, frontBar}) {
        if (!bar) continue;
        bar->SetType(engine::Image::Type::Filled);
        bar->SetFillAmount(rate);
    }
    // An empty formatter replaces an earlier one too, which returns the label to textMode.
    pendingTextFormatter = std::move(textVal);
    RefreshTextNow();
}

void ProgressBarDoubleUltimate::SetValue(int64_t current, TextFormatter textVal) {
    currentValue = current;
    const float end = GetRate(current, maxValue);
    if (bgBar && frontBar) {
        KillHandle(bgHandle);
        KillHandle(frontHandle);
        const float front = frontBar->FillAmount();
        // From 0.5 to 0.8 the back bar jumps to 0.8 and the front bar tweens up to it; from 0.8 to
        // 0.5 the front bar jumps and the back bar tweens down. An equal value takes the rising
        // branch.
        if (end >= front) {
            bgBar->SetFillAmount(end);
            frontHandle = UIAnimationExtensions::UIFillTo(frontBar, end, animationDuration).SetEase(ease);
        } else {
            // A drop during a rise: the back bar first catches up with what the front shows.
            if (front > bgBar->FillAmount()) bgBar->SetFillAmount(front);
            frontBar->SetFillAmount(end);
            bgHandle = UIAnimationExtensions::UIFillTo(bgBar, end, animationDuration).SetEase(ease);
        }
    } else if (frontBar) {
        KillHandle(frontHandle);
        frontHandle = UIAnimationExtensions::UIFillTo(frontBar, end, animationDuration).SetEase(ease);
    } else if (bgBar) {
        KillHandle(bgHandle);
        bgHandle = UIAnimationExtensions::UIFillTo(bgBar, end, animationDuration).SetEase(ease);
    }
    pendingTextFormatter = std::move(textVal);
    QueueTextRefresh();
}

// Under a new maximum the old fill no longer compares with the new one, so the bar is set without
// a tween.
void ProgressBarDoubleUltimate::SetValueAuto(int64_t current, int64_t max, TextFormatter textVal) {
    if (max == maxValue) SetValue(current, std::move(textVal));
    else Init(current, max, std::move(textVal));
}

// Negative values and NaN become 0. Only tweens started later use the new duration.
void ProgressBarDoubleUltimate::SetDuration(float value) { animationDuration = value > 0 ? value : 0.f; }

void ProgressBarDoubleUltimate::QueueTextRefresh() {
    if (!valText) return;
    if (!(textRefreshInterval > 0)) {
        RefreshTextNow();
        return;
    }
    // The pending refresh will read the newest values: with an interval of 0.1, changes at 0, 0.03
    // and 0.06 give one update at 0.1 showing the last.
    if (textRefreshHandle.IsActive()) return;
    // Real time: a paused game (time scale 0) still shows the latest value.
    textRefreshHandle = UIAnimationManager::DelayCall(textRefreshInterval, refreshTextAction, this);
    UIAnimationManager::SetUpdateMode(textRefreshHandle.id, true);
}

void ProgressBarDoubleUltimate::RefreshTextNow() {
    // Cleared first, so the next change can queue a refresh again.
    textRefreshHandle = {};
    if (!valText) return;
    const float rate = GetRate(currentValue, maxValue);
    if (pendingTextFormatter) {
        valText->SetText(pendingTextFormatter(rate));
        return;
    }
    switch (textMode) {
        case ProgressTextMode::Percent: valText->SetText(OneDecimal(static_cast<double>(rate) * 100) + "%"); break;
        // Shows the raw numbers, unclamped: 150 of 100 reads "150/100" while the bar is simply
        // full.
        case ProgressTextMode::CurrentMax: valText->SetText(Integer(currentValue) + "/" + Integer(maxValue)); break;
        case ProgressTextMode::Current:
        default: valText->SetText(Integer(currentValue)); break;
    }
}

void ProgressBarDoubleUltimate::KillHandle(UIAnimationHandle& handle) {
    handle.Kill();
    handle = {};
}

void ProgressBarDoubleUltimate::KillAnimationHandles() {
    KillHandle(bgHandle);
    KillHandle(frontHandle);
    KillHandle(textRefreshHandle);
}

void ProgressBarDoubleUltimate::OnDisable() { KillAnimationHandles(); }

}  // namespace zorvan
