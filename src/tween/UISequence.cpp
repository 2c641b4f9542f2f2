/*
 * Steps tween records along one timeline. Append takes a record from the manager and places it at
 * cursor, Play registers the sequence, and each Tick advances elapsed, steps the items that are
 * due, then starts another loop or finishes. Killed and completed are final: the setters, Play and
 * Tick do nothing after either. Records go back to the manager through Dispose, which waits until
 * no step is running, because item callbacks may call back into the sequence.
 */
#include "src/tween/UISequence.h"

#include <cmath>
#include <limits>

#include "src/tween/GuardedCall.h"
#include "src/tween/TimeValues.h"
#include "src/tween/TweenTargets.h"
#include "src/tween/UIAnimationManager.h"

namespace zorvan {
namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();

// Sequences and their item lists come from one pool that lives as long as the process: a
// sequence held by a caller may outlive the runtime.
std::pmr::memory_resource* SequenceMemory() {
    // Never deleted, so a sequence destroyed during static teardown still has a pool to return its
    // memory to. The pool does not lock, so sequences must not be created, grown or released on
    // several threads at once.
    static auto* pool = new std::pmr::unsynchronized_pool_resource();
    return pool;
}

}  // namespace

// Marks the sequence as being stepped. Scopes nest when a callback calls Complete during Tick;
// only the outermost one, taking busy from 1 to 0, carries out a disposal requested in between.
struct UISequence::BusyScope {
    UISequence& s;
    explicit BusyScope(UISequence& sequence) : s(sequence) { ++s.busy; }
    ~BusyScope() {
        if (--s.busy == 0 && s.disposePending) s.Dispose();
    }
};

UISequence::UISequence(Key) : items(SequenceMemory()) { items.reserve(8); }

// Hands back the records of a sequence that was dropped without being killed or completed.
UISequence::~UISequence() { Dispose(); }

std::shared_ptr<UISequence> UISequence::Create() {
    return std::allocate_shared<UISequence>(std::pmr::polymorphic_allocator<UISequence>(SequenceMemory()), Key{});
}

// Places the item where the timeline ends so far: tweens of 0.5 s and 0.3 s start at 0 and 0.5 and
// leave cursor at 0.8. An ease set earlier on the sequence replaces the record's own.
UISequence& UISequence::Append(UIAnimationHandle handle) {
    if (killed || completed) return *this;
    std::unique_ptr<UIAnimation> record = UIAnimationManager::DetachForSequence(handle.id);
    if (!record) return *this;
    const float start = cursor;
    if (hasSequenceEase) record->Ease = sequenceEase;
    float total = record->EstimatedTotalDuration();
    items.push_back(Item{std::move(record), start, false, false});
    ++remainingItems;
    lastAppendStart = start;
    // An endless item moves cursor to infinity. Items appended later then start at infinity, which
    // no finite elapsed reaches, and the pass has no end.
    if (total == Infinity) {
        cursor = Infinity;
        return *this;
    }
    // Negated so that a NaN duration becomes 0 too.
    if (!(total > 0)) total = 0;
    // Added in double and capped at FloatMax, so two huge finite lengths never turn into the
    // infinity that stands for an endless item. If start is already infinite, the capped value is
    // not above cursor and cursor stays infinite.
    const double end = static_cast<double>(start) + total;
    const float clamped = end >= TimeValues::FloatMax ? TimeValues::FloatMax : static_cast<float>(end);
    if (clamped > cursor) cursor = clamped;
    return *this;
}

UISequence& UISequence::SetLoops(int loopCount, UILoopType type) {
    if (killed || completed) return *this;
    completedLoops = 0;
    loopType = type;
    // Any negative count means endless and is stored as -1; 0 and 1 both mean a single pass.
    loops = loopCount < 0 ? -1 : (loopCount < 2 ? 1 : loopCount);
    reverseSequence = false;
    return *this;
}

UISequence& UISequence::SetDelay(float seconds) {
    if (killed || completed || !std::isfinite(seconds) || seconds <= 0) return *this;
    // Starts of 0 and 0.5 with cursor 0.8 become 1, 1.5 and 1.8 after a delay of 1. The delay is
    // now part of the timeline, so every loop waits it out again.
    for (Item& item : items) item.StartTime = TimeValues::SafeAdd(item.StartTime, seconds);
    cursor = TimeValues::SafeAdd(cursor, seconds);
    lastAppendStart = TimeValues::SafeAdd(lastAppendStart, seconds);
    return *this;
}

UISequence& UISequence::SetEase(UIEase ease) {
    if (killed || completed) return *this;
    sequenceEase = ease;
    hasSequenceEase = true;
    for (Item& item : items)
        if (item.Animation) item.Animation->Ease = ease;
    return *this;
}

UISequence& UISequence::SetUpdate(bool isIndependentUpdate) {
    if (killed || completed) return *this;
    useUnscaledTime = isIndependentUpdate;
    return *this;
}

UISequence& UISequence::Play() {
    if (killed || completed || playing) return *this;
    // The flag prevents a second registration. An empty sequence with cursor 0 and a single pass
    // finishes on its first Tick, so append before that.
    playing = true;
    UIAnimationManager::RegisterSequence(*this);
    return *this;
}

void UISequence::Kill() {
    if (killed) return;
    // Set before the manager is called, so a nested Kill returns at once. Items are dropped where
    // they stand, without a last step.
    killed = true;
    const bool wasPlaying = playing;
    playing = false;
    if (wasPlaying) UIAnimationManager::UnregisterSequence(*this);
    DisposeChildren();
}

void UISequence::Complete() {
    if (killed || completed) return;
    playing = false;
    // Set first, so a nested Complete returns at once and a Tick further up the stack stops.
    completed = true;
    UIAnimationManager::UnregisterSequence(*this);
    {
        BusyScope scope(*this);
        // Steps the records in append order, including those whose start time has not come.
        for (size_t i = 0; i < items.size() && !killed; ++i) {
            UIAnimation* record = items[i].Animation.get();
            if (!record) continue;
            record->CompleteRequested = true;
            const bool ran = detail::Guarded([&] {
                record->Tick(0);
                return true;
            }, "UISequence: an item failed while completing");
            // A failed item ends the loop at its next check and leaves the sequence both completed
            // and killed.
            if (!ran) killed = true;
        }
    }
    DisposeChildren();
}

// Returns true while the sequence needs further ticks.
bool UISequence::Tick(float deltaTime) {
    if (killed || completed) return false;
    float dt = TimeValues::Normalize(deltaTime);
    elapsed = TimeValues::SafeAdd(elapsed, dt);
    BusyScope scope(*this);
    for (int restarts = 0;;) {
        if (remainingItems > 0 && !ProcessItems(dt)) return false;
        if (killed) return false;
        // A pass ends only when every item is done and the timeline has run out, so a trailing
        // delay or an item outlasting its estimate is respected.
        if (remainingItems != 0 || elapsed < cursor) break;
        // Time past the end is carried into the next pass: cursor 0.8 and elapsed 0.9 give 0.1.
        // Without it each loop would lose part of a frame.
        const float overshoot = (cursor > 0 && std::isfinite(cursor)) ? std::max(elapsed - cursor, 0.f) : 0.f;
        if (!StartNextLoop(overshoot)) {
            if (!killed && !completed) Finish();
            return false;
        }
        // Bounds the work of one long frame over a short timeline: at most 1024 restarts, or two
        // when endless. The unused overshoot stays in elapsed for the next Tick.
        if (restarts >= 1023 || (restarts > 0 && loops < 0)) break;
        ++restarts;
        dt = overshoot;
        if (!(cursor > 0)) break;
    }
    return !killed && !completed;
}

bool UISequence::ProcessItems(float dt) {
    // Indexed: a callback may append to this sequence while it runs.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Completed || items[i].StartTime > elapsed) continue;
        // Points to the record itself, so it stays usable if a callback's Append reallocates
        // items; a reference to the Item would not.
        UIAnimation* record = items[i].Animation.get();
        if (!record) return false;
        const bool first = !items[i].Started;
        items[i].Started = true;
        // The first step covers only the time since the item's start: start 0.5 and elapsed 0.6
        // give 0.1, even if dt is 0.2.
        if (record->Tick(first ? elapsed - items[i].StartTime : dt)) continue;
        if (killed || completed) return false;
        // A record that stopped and is no longer valid kills the whole sequence instead of
        // counting as done.
        if (!record->IsValidForSequence()) {
            Kill();
            return false;
        }
        items[i].Completed = true;
        --remainingItems;
    }
    return !killed;
}

bool UISequence::StartNextLoop(float overshoot) {
    // With loops at 3 this passes for completedLoops 0 and 1, giving three passes in total.
    if (!(loops < 0 || completedLoops < loops - 1)) return false;
    // Endless loops keep counting with the parity intact.
    if (completedLoops >= std::numeric_limits<int32_t>::max() - 1) completedLoops -= 2;
    ++completedLoops;
    // Odd passes run reversed under Yoyo. Only the records are told; start times and item order
    // stay the same.
    reverseSequence = loopType == UILoopType::Yoyo && completedLoops % 2 == 1;
    for (Item& item : items) {
        item.Started = item.Completed = false;
        if (item.Animation) item.Animation->RestartForLoop(reverseSequence);
    }
    remainingItems = static_cast<int32_t>(items.size());
    elapsed = overshoot;
    return true;
}

// Does not unregister, unlike Complete; the false that Tick returns reports the end.
void UISequence::Finish() {
    playing = false;
    completed = true;
    DisposeChildren();
}

void UISequence::DisposeChildren() {
    if (busy > 0) {
        // Stop the items now; hand their records back once the step unwinds.
        for (Item& item : items)
            if (item.Animation) item.Animation->Killed = true;
        disposePending = true;
        return;
    }
    Dispose();
}

// Leaves cursor and elapsed alone, so Cursor still gives the length afterwards. A repeated call
// finds no items.
void UISequence::Dispose() {
    disposePending = false;
    for (Item& item : items)
        if (item.Animation) UIAnimationManager::ReleaseDetached(std::move(item.Animation));
    items.clear();
    remainingItems = 0;
}

bool UISequence::ContainsTransform(const engine::Node& root, bool includeChildren) const {
    for (const Item& item : items) {
        if (!item.Animation) continue;
        engine::Node* node = TweenTargets::ResolvedNode(*item.Animation);
        if (node && (node == &root || (includeChildren && node->IsChildOf(&root)))) return true;
    }
    return false;
}

bool UISequence::ContainsComponent(const engine::Component& component) const {
    for (const Item& item : items)
        if (item.Animation && TweenTargets::TouchesComponent(*item.Animation, component)) return true;
    return false;
}

}  // namespace zorvan
