#pragma once
// Pumps web results the way the frame loop does, until a request is done.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/web/Web.h"
#include "engine/web/WebRequest.h"

namespace zorvan::test {

template <typename Done>
bool PumpUntil(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine::Web::Poll();
    }
    return true;
}

// Leaves no transfer and no I/O thread behind for the next test.
class WebTest : public ::testing::Test {
protected:
    void TearDown() override { engine::Web::Shutdown(); }
};

inline engine::WebRequest& Finish(engine::WebRequest& r) {
    if (!r.IsSent()) r.Send();
    if (!PumpUntil([&] { return r.IsDone(); })) throw std::runtime_error("request did not finish: " + r.Url());
    return r;
}

}  // namespace zorvan::test
