#pragma once
// Refilling a list container by reusing its children: called once per item with the item's
// index, it takes the child at that index (making one from the template when there are not
// enough), activates it and hands it over; index 0 first deactivates every child, so the
// children no item needed stay hidden.
#include <functional>

#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"

namespace zorvan::UtilsExtend {

using ChildFiller = std::function<void(engine::Node*)>;

// Returns index + 1; a missing template where one is needed, or a negative index, is logged
// and returns index unchanged.
int ReloadViewListWithOldChild(engine::Node* content, int index, const engine::Node* templ, const ChildFiller& dosomething);
// The first child is the template.
int ReloadViewListWithOldChild(engine::Node* content, int index, const ChildFiller& dosomething);
int ReloadViewListWithOldChild(engine::RectTransform* content, int index, const ChildFiller& dosomething);
// The same, storing the next index back into *index.
void ReloadViewListWithOldChild(engine::Node* content, int* index, const engine::Node* templ, const ChildFiller& dosomething);
void ReloadViewListWithOldChild(engine::Node* content, int* index, const ChildFiller& dosomething);
// One item: every child hidden, child 0 (or a new one) shown and filled; returns 1.
int ReloadViewListWithOldChild(engine::Node* content, const engine::Node* templ, const ChildFiller& dosomething);
// The same, activating the child after the call.
int ReloadViewListWithOldChildActiveAfterCall(engine::Node* content, const engine::Node* templ,
                                              const ChildFiller& dosomething);

}  // namespace zorvan::UtilsExtend
