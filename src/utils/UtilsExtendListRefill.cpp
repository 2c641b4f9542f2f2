/*
 * Refills a list by reusing the children of a content node, one call per item. A pass starts at
 * index 0, and the caller feeds each returned index into the next call. The overloads differ in
 * where the template and index come from, and all of them obtain their child through ChildFor.
 */
#include "src/utils/UtilsExtendListRefill.h"

#include <string>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "src/utils/UtilsExtendLookup.h"

namespace zorvan::UtilsExtend {

using namespace engine;

namespace {

// The child for item `index`, made from the template when missing; null (logged) when it
// cannot be had.
Node* ChildFor(Node* content, int index, const Node* templ) {
    if (!content) return nullptr;
    if (index < 0) {
        Log::Error("UtilsExtend.ReloadViewListWithOldChild: index " + std::to_string(index) + " is below 0");
        return nullptr;
    }
    // Only item 0 goes through CloseAllChild, whose result serves as the child count; later items
    // must not, or they would close the ones already filled.
    const int count = index == 0 ? CloseAllChild(content, false) : content->ChildCount();
    // With 3 children, index 2 reuses the last one and index 3 makes a new one from the template.
    if (index < count) return content->Child(index);
    if (!templ) {
        Log::Error("UtilsExtend.ReloadViewListWithOldChild: " + content->Name() + " has no template for item " +
                   std::to_string(index));
        return nullptr;
    }
    return Instantiate(*templ, content);
}

// An empty content node has no template to offer, so ChildFor then logs an error and the item is
// not shown.
const Node* FirstChild(const Node* content) { return content && content->ChildCount() > 0 ? content->Child(0) : nullptr; }

}  // namespace

int ReloadViewListWithOldChild(Node* content, int index, const Node* templ, const ChildFiller& dosomething) {
    Node* child = ChildFor(content, index, templ);
    // An unchanged index tells the caller that no child was placed: item 2 returns 3 on success
    // and 2 on failure.
    if (!child) return index;
    child->SetActive(true);
    if (dosomething) dosomething(child);
    return index + 1;
}

int ReloadViewListWithOldChild(Node* content, int index, const ChildFiller& dosomething) {
    return ReloadViewListWithOldChild(content, index, FirstChild(content), dosomething);
}

int ReloadViewListWithOldChild(engine::RectTransform* content, int index, const ChildFiller& dosomething) {
    return ReloadViewListWithOldChild(content ? content->GetNode() : nullptr, index, dosomething);
}

void ReloadViewListWithOldChild(Node* content, int* index, const Node* templ, const ChildFiller& dosomething) {
    if (index) *index = ReloadViewListWithOldChild(content, *index, templ, dosomething);
}

void ReloadViewListWithOldChild(Node* content, int* index, const ChildFiller& dosomething) {
    if (index) *index = ReloadViewListWithOldChild(content, *index, FirstChild(content), dosomething);
}

int ReloadViewListWithOldChild(Node* content, const Node* templ, const ChildFiller& dosomething) {
    // Index 0 comes back as 1 when the child was placed and as 0 when not.
    return ReloadViewListWithOldChild(content, 0, templ, dosomething) > 0 ? 1 : 0;
}

int ReloadViewListWithOldChildActiveAfterCall(Node* content, const Node* templ, const ChildFiller& dosomething) {
    Node* child = ChildFor(content, 0, templ);
    if (!child) return 0;
    // The filler runs before activation here, the reverse of the other overloads.
    if (dosomething) dosomething(child);
    child->SetActive(true);
    return 1;
}

}  // namespace zorvan::UtilsExtend
