#pragma once
// Components of the measured frame, built into a shared library as game logic is.
namespace zorvan::engine {
class Node;
}

namespace zorvan::bench {
void AddTickers(engine::Node* node, int count);
// Tasks that wait a frame, forever.
void StartWaiters(int count);
}
