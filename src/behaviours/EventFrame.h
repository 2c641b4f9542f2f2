#pragma once
// A callback bound to a frame of SrcAnimator.
#include <functional>

namespace zorvan {

struct EventFrame {
    std::function<void()> a;
    bool invokeDel = true;  // removed after it fires

    static EventFrame Get(std::function<void()> a, bool del = true) { return {std::move(a), del}; }
    // Runs the callback and tells whether to remove it. Without a callback it logs "empty"
    // and asks to be removed.
    bool Invoke();
};

}  // namespace zorvan
