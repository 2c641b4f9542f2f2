/*
 * Poses a three-joint limb by rotating only its root and mid joints. Checks and bone lengths come
 * first and move nothing. Each round then aims the root by the law of cosines, reads the moved
 * joints back and aims the mid joint at the target.
 */
#include "src/behaviours/AIBoundedIkSolver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Quaternion.h"

namespace zorvan::McpBridge::AIBoundedIkSolver {
namespace {

using engine::Quaternion;
using engine::Vector3;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3 Normalized(Vector3 v) {
    float m = v.Magnitude();
    return m > 1e-5f ? v / m : Vector3{};
}

}  // namespace

// std::clamp hands a NaN straight back, so NaN is caught first.
float ClampWeight(float weight) { return std::isnan(weight) ? 0.f : std::clamp(weight, 0.f, 1.f); }

bool SolveTwoBoneInPlace(engine::Node* root, engine::Node* mid, engine::Node* tip, Vector3 target, float weight,
                         int iterations, float maxReach, Vector3& solvedTip) {
    // Filled before the checks so that every early return leaves it set, to zero without a tip.
    solvedTip = tip ? tip->Position() : Vector3{};
    if (!root || !mid || !tip || !Finite(target)) return false;
    Vector3 r = root->Position(), m = mid->Position();
    if (!Finite(r) || !Finite(m) || !Finite(solvedTip)) return false;
    weight = ClampWeight(weight);
    if (weight <= 0) return true;

    const float a = (m - r).Magnitude();
    if (a < 1e-4f) return false;
    const float b = (solvedTip - m).Magnitude();
    // The two limits keep the triangle from folding flat or going straight: bones 3 and 4 long
    // give 1.0001 to 6.9999.
    const float minReach = std::max(std::fabs(a - b) + 1e-4f, 1e-4f);
    float reach = std::max(a + b - 1e-4f, 1e-4f);
    if (maxReach > 1e-4f) reach = std::min(reach, maxReach);
    if (b < 1e-4f) return false;

    const int rounds = std::clamp(iterations, 1, 2);
    for (int i = 0; i < rounds; ++i) {
        r = root->Position();
        m = mid->Position();
        Vector3 t = tip->Position();
        Vector3 toTarget = target - r;
        // A target on the root gives no direction, so the root's forward stands in.
        if (toTarget.SqrMagnitude() < 1e-6f) toTarget = root->Forward() * 0.001f;
        const float dist = toTarget.Magnitude();
        const float dc = std::clamp(dist, minReach, std::max(reach, minReach));
        const Vector3 dir = dist > 1e-5f ? toTarget / dist : Vector3{};

        Vector3 n = Vector3::Cross(m - r, t - m);
        // A straight limb has no bend plane, so one is built from up, or from right when dir runs
        // along up.
        if (n.SqrMagnitude() < 1e-6f) n = Vector3::Cross(dir, root->Up());
        if (n.SqrMagnitude() < 1e-6f) n = Vector3::Cross(dir, root->Right());
        n = Normalized(n);
        // dir x n points to the side the limb bends to now, so the elbow or knee keeps its side.
        const Vector3 k = Normalized(Vector3::Cross(dir, n));

        if ((m - r).SqrMagnitude() > 1e-6f) {
            // Distance along dir to the mid joint, with h as its sideways offset: a = 3, b = 4, dc
            // = 5 give x = 1.8 and h = 2.4.
            float x = (a * a + dc * dc - b * b) / (2.f * std::max(dc, 1e-4f));
            x = std::clamp(x, -a, a);
            const float h = std::sqrt(std::max(a * a - x * x, 0.f));
            const Vector3 desired = dir * x + k * h;
            if (desired.SqrMagnitude() > 1e-6f) {
                Quaternion q = Quaternion::FromToRotation(m - r, desired);
                Quaternion current = root->Rotation();
                root->SetRotation(Quaternion::Slerp(current, q * current, weight));
            }
        }

        // Joints below the root moved with its turn, so the old positions would misaim the mid
        // joint.
        m = mid->Position();
        t = tip->Position();
        if ((t - m).SqrMagnitude() > 1e-6f && (target - m).SqrMagnitude() > 1e-6f) {
            Quaternion q = Quaternion::FromToRotation(t - m, target - m);
            Quaternion current = mid->Rotation();
            mid->SetRotation(Quaternion::Slerp(current, q * current, weight));
        }
    }
    solvedTip = tip->Position();
    return true;
}

}  // namespace zorvan::McpBridge::AIBoundedIkSolver
