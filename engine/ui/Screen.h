#pragma once
// The display the UI is laid out for, in pixels. Screen-space canvases follow it.
#include "engine/core/Event.h"

namespace zorvan::engine::Screen {

int Width();
int Height();
float Dpi();
// Throws std::invalid_argument for a non-positive size.
void SetResolution(int width, int height);
void SetDpi(float dpi);
Event<>& ResolutionChanged();
// Back to the default 1080 x 1920 portrait display.
void Reset();

}  // namespace zorvan::engine::Screen
