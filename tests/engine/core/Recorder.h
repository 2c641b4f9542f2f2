/*
 * Each lifecycle override hands its name to Note, which adds a line to the journal and then runs
 * the hook. Recorders that share one Journal write into a single list, so calls on different
 * components can be compared in order.
 */
#pragma once
// A component that writes its lifecycle calls into a shared journal.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace zorvan::test {

struct Journal {
    std::vector<std::string> lines;
    void Clear() { lines.clear(); }
};

class Recorder : public engine::Component {
public:
    Recorder(Journal* j = nullptr, std::string t = {}) : journal(j), tag(std::move(t)) {}

    // Not owned, so it must outlive the recorder's last call. When null, nothing is written but
    // the hook still runs.
    Journal* journal;
    std::string tag;
    std::function<void(Recorder&, const std::string&)> hook;  // runs after each call is written

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }

private:
    void Note(const std::string& what) {
        if (journal) journal->lines.push_back(tag + ":" + what);
        if (hook) hook(*this, what);
    }
};

}  // namespace zorvan::test
