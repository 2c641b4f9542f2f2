#pragma once
// One task of TaskHelper's shared list.
#include <functional>

namespace zorvan {

struct GameTaskCell {
    std::function<void(GameTaskCell&)> call;
    // The next due time in seconds of real time since start-up (the name is historical). Kept
    // in double: a float loses a quarter second after a month of uptime.
    double lastInvokeMills = 0;
    double invokeGap = 0;  // seconds between runs of a repeating task
    bool end = false;      // cancelled: dropped at its next visit
    bool roundTask = false;

    void Cancel() { end = true; }
};

}  // namespace zorvan
