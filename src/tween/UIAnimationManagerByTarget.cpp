// Operations on every tween and sequence that touches a node, a component or an object.
#include "src/tween/TweenTargets.h"
#include "src/tween/UIAnimationManager.h"
#include "src/tween/UISequence.h"

namespace zorvan {

// Applies a kill or completion to the tweens and sequences that match a node, component or object.
// Each public overload builds a match test and hands it to KillWhere or CompleteWhere for tweens;
// all but the plain object case then run a second test over sequences through ForSequencesWhere.
// Kills work on the lists in place, while completions and sequence actions first collect their
// matches, since they can change those lists. The templates are defined here, so only code in this
// source file can instantiate them.
template <typename Match>
void UIAnimationManager::KillWhere(Match&& match) {
    // Walks from the back. With three records and a match at 1, the record from slot 2 moves into
    // 1, i goes to 2 and the loop's decrement brings it back to 1. With a match at 2, the last
    // slot, i comes back as 2 against a size of 2 and is clamped to 1.
    for (size_t i = active.size(); i-- > 0;) {
        if (i >= active.size()) {
            // Without this, size() - 1 would wrap around on an empty list.
            if (active.empty()) break;
            i = active.size() - 1;
        }
        if (!match(*active[i])) continue;
        if (isUpdating) {
            Touch(*active[i], i);
            active[i]->Killed = true;
            killedDuringUpdate = true;
        } else {
            RemoveAtSwapBack(i, true);
            ++i;  // the record moved into slot i is tested next
        }
    }
    for (size_t i = pendingAdds.size(); i-- > 0;) {
        if (i >= pendingAdds.size()) continue;
        if (!match(*pendingAdds[i])) continue;
        if (isUpdating) {
            // A pending record has no slot in active to touch, so only the change count is raised
            // for the running step.
            ++changes;
            pendingAdds[i]->Killed = true;
            killedDuringUpdate = true;
        } else {
            Recycle(RemovePending(i));
            RefreshEnabledState();
        }
    }
}

template <typename Match>
void UIAnimationManager::CompleteWhere(Match&& match) {
    scratchIds.clear();
    for (auto& r : active)
        if (match(*r)) scratchIds.push_back(r->Id);
    for (auto& r : pendingAdds)
        if (match(*r)) scratchIds.push_back(r->Id);
    // Completing runs callbacks that may change the lists: work from the collected ids.
    std::vector<int32_t> ids;
    // Leaves scratchIds empty, so a callback that starts another completion by target fills its
    // own list and not the one being walked.
    ids.swap(scratchIds);
    for (int32_t id : ids) {
        // A callback may have destroyed this manager; no member may be used after that.
        if (instance != this) break;
        size_t index;
        UIAnimation* r = TryGet(id, &index);
        // An earlier completion in this loop may have ended or killed this tween, so each id is
        // looked up afresh.
        if (!r || r->Killed || r->Completing) continue;
        if (isUpdating) {
            Touch(*r, index);
            RequestCompletion(*r);
        } else {
            Complete(id);
        }
    }
    ids.clear();
    // Hands the larger buffer back so that the next call can reuse its capacity.
    if (instance == this && scratchIds.capacity() < ids.capacity()) scratchIds.swap(ids);
}

template <typename Match, typename Action>
void UIAnimationManager::ForSequencesWhere(Match&& match, Action&& action) {
    scratchSequences.clear();
    // Sequences still waiting to be added are matched too. The shared pointers keep each one alive
    // until its action has run, even if it is unregistered meanwhile.
    for (auto* list : {&sequences, &pendingSequences})
        for (auto& s : *list)
            if (match(*s)) scratchSequences.push_back(s);
    // The actions unregister sequences: work from the collected ones.
    std::vector<std::shared_ptr<UISequence>> found;
    found.swap(scratchSequences);
    for (auto& s : found) action(*s);
    found.clear();
    if (instance == this && scratchSequences.capacity() < found.capacity()) scratchSequences.swap(found);
}

template <typename Match>
void UIAnimationManager::KillSequencesWhere(Match&& match) {
    ForSequencesWhere(match, [](UISequence& s) { s.Kill(); });
}

template <typename Match>
void UIAnimationManager::CompleteSequencesWhere(Match&& match) {
    ForSequencesWhere(match, [](UISequence& s) {
        // Tested when its turn comes, not while collecting, because completing one sequence may
        // end another further down the list.
        if (!s.IsKilled() && !s.IsCompleted()) s.Complete();
    });
}

void UIAnimationManager::Kill(engine::Node* target) {
    if (!target || !instance) return;
    instance->KillWhere([target](const UIAnimation& a) { return TweenTargets::TouchesNode(a, *target); });
    if (instance) instance->KillSequencesWhere([target](const UISequence& s) { return s.ContainsTransform(*target, false); });
}

void UIAnimationManager::Complete(engine::Node* target) {
    if (!target || !instance) return;
    instance->CompleteWhere([target](const UIAnimation& a) { return TweenTargets::TouchesNode(a, *target); });
    // The completion callbacks may have torn the manager down, so instance is read again before
    // the sequence pass.
    if (instance)
        instance->CompleteSequencesWhere([target](const UISequence& s) { return s.ContainsTransform(*target, false); });
}

void UIAnimationManager::Kill(engine::Component* target) {
    if (!target || !instance) return;
    instance->KillWhere([target](const UIAnimation& a) { return TweenTargets::TouchesComponent(a, *target); });
    if (instance) instance->KillSequencesWhere([target](const UISequence& s) { return s.ContainsComponent(*target); });
}

void UIAnimationManager::Complete(engine::Component* target) {
    if (!target || !instance) return;
    instance->CompleteWhere([target](const UIAnimation& a) { return TweenTargets::TouchesComponent(a, *target); });
    if (instance) instance->CompleteSequencesWhere([target](const UISequence& s) { return s.ContainsComponent(*target); });
}

void UIAnimationManager::Kill(engine::Object* target) {
    // The cast result has the derived type, so this picks the node overload and does not recurse.
    // A null target fails both casts and ends at the null test below.
    if (auto* node = dynamic_cast<engine::Node*>(target)) return Kill(node);
    if (auto* component = dynamic_cast<engine::Component*>(target)) return Kill(component);
    if (!target || !instance) return;
    const engine::ObjectId id = target->Id();
    // An object that is neither node nor component can only match as an owner, compared by id;
    // sequences are left alone.
    instance->KillWhere([id](const UIAnimation& a) { return a.Owner.Id() == id; });
}

void UIAnimationManager::Complete(engine::Object* target) {
    if (auto* node = dynamic_cast<engine::Node*>(target)) return Complete(node);
    if (auto* component = dynamic_cast<engine::Component*>(target)) return Complete(component);
    if (!target || !instance) return;
    const engine::ObjectId id = target->Id();
    instance->CompleteWhere([id](const UIAnimation& a) { return a.Owner.Id() == id; });
}

void UIAnimationManager::KillHierarchy(engine::Node* root) {
    if (!root || !instance) return;
    // Accepts null, as a tween may have no resolved node or no owner node.
    auto under = [root](engine::Node* n) { return n && n->IsChildOf(root); };
    instance->KillWhere([&](const UIAnimation& a) {
        return under(TweenTargets::ResolvedNode(a)) || under(TweenTargets::OwnerNode(a));
    });
    // Passes true where Kill for a single node passes false, to take in the nodes below root.
    if (instance) instance->KillSequencesWhere([root](const UISequence& s) { return s.ContainsTransform(*root, true); });
}

}  // namespace zorvan
