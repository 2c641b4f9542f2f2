#pragma once
// Frame time as the game sees it. Written by Player once per frame; main thread only,
// except RealtimeSinceStartup, which any thread may read.
#include <cstdint>
#include <memory>

namespace zorvan::engine {

class Clock;

class Time {
public:
    static float DeltaTime();          // unscaled delta x time scale
    static float UnscaledDeltaTime();  // real frame delta
    static float TimeScale();
    static void SetTimeScale(float scale);  // NaN and negatives become 0
    static float GameTime();                // scaled seconds since start-up
    static float UnscaledTime();            // real seconds at the start of this frame
    static float TimeSinceLevelLoad();      // scaled seconds since the last scene load
    static double RealtimeSinceStartup();   // live read of the real-time clock
    static int FrameCount();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);

    // Engine side: the frame loop drives these.
    static void Install(std::shared_ptr<const Clock> clock);
    static const Clock& CurrentClock();
    // The first frame's delta is measured from here.
    static void StartClock(double realNow);
    static void BeginFrame(double realNow);
    static void ResetLevelTime();
    static void Reset();
};

}  // namespace zorvan::engine
