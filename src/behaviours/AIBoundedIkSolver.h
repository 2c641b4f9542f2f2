#pragma once
// Analytic two-bone IK (law of cosines) in world space: turns the root joint so the mid joint
// sits where the bone lengths allow, then the mid joint so the tip points at the target,
// blended by a weight. Never writes a NaN: bad input fails and leaves the joints alone.
#include "engine/core/Node.h"
#include "engine/core/Vector.h"

namespace zorvan::McpBridge::AIBoundedIkSolver {

// False, with nothing moved, for a missing joint, a non-finite target or joint position, or a
// bone shorter than 1e-4. weight is clamped to [0, 1] (NaN counts as 0); at most two
// iterations run; maxReach above 1e-4 caps the reach. solvedTip gets the tip's position.
bool SolveTwoBoneInPlace(engine::Node* root, engine::Node* mid, engine::Node* tip, engine::Vector3 target, float weight,
                         int iterations, float maxReach, engine::Vector3& solvedTip);

float ClampWeight(float weight);

}  // namespace zorvan::McpBridge::AIBoundedIkSolver
