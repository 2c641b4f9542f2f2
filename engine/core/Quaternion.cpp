/*
 * Builds, blends and takes apart rotations. The factories turn angles, axes or directions into
 * quaternions and fall back to the identity when a direction is too short to use. Euler and
 * EulerAngles share one composition order, y * x * z, so a change to either needs the matching
 * change in the other. Blending and measuring treat q and -q as the same rotation.
 */
#include "engine/core/Quaternion.h"

#include <cmath>

namespace zorvan::engine {

// fmod keeps the sign of its input, so -90 stays -90 and becomes 270 after the addition, while 725
// gives 5. NaN and infinities give 0.
float NormalizeAngle(float degrees) {
    if (!std::isfinite(degrees)) return 0.f;
    float r = std::fmod(degrees, 360.f);
    if (r < 0) r += 360.f;
    if (r >= 360.f) r -= 360.f;
    // fmod of a tiny negative value can round to 360 after the addition
    return r >= 360.f ? 0.f : r;
}

Quaternion Quaternion::Euler(Vector3 d) {
    float hx = d.x * Mathf::Deg2Rad * 0.5f, hy = d.y * Mathf::Deg2Rad * 0.5f, hz = d.z * Mathf::Deg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    // The right-hand factor acts on a vector first, which yields the z, x, y order.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.Normalized();
    // Normalized returns exact zero for a vector that is too short, so this comparison detects a
    // missing axis.
    if (n.SqrMagnitude() == 0.f) return Identity();
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 f = from.Normalized(), t = to.Normalized();
    if (f.SqrMagnitude() == 0.f || t.SqrMagnitude() == 0.f) return Identity();
    float d = Vector3::Dot(f, t);
    if (d >= 1.f - 1e-6f) return Identity();
    // Here both the cross product and 1 + d shrink towards zero, leaving the general formula below
    // nothing to normalise.
    if (d <= -1.f + 1e-6f) {
        // Opposite vectors: turn half way round any axis orthogonal to from.
        Vector3 axis = Vector3::Cross(Vector3::Right(), f);
        // When from lies along x, its cross product with Right vanishes, so Up supplies the axis.
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), f);
        return AngleAxis(180.f, axis);
    }
    Vector3 c = Vector3::Cross(f, t);
    // For an angle a the parts have lengths sin a and 1 + cos a, which stand in the ratio sin(a/2)
    // to cos(a/2). At 90 degrees both are 1 and normalise to 0.707, the sine and cosine of 45.
    Quaternion q{c.x, c.y, c.z, 1.f + d};
    return q.Normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.f) return Identity();
    Vector3 r = Vector3::Cross(up, f).Normalized();
    // With up parallel to forward, or zero, there is no right vector, so up is ignored and the
    // shortest turn is used.
    if (r.SqrMagnitude() == 0.f) return FromToRotation(Vector3::Forward(), f);
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // In each branch s is four times the component set to 0.25 * s. Choosing a branch where that
    // component is large keeps the divisions accurate; for the identity, trace is 3, s is 4 and w
    // is 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.f) * 2.f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    // Negating b keeps its rotation but selects the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Close to 1, sin(theta) is nearly zero and the division below loses precision; a normalised
    // straight blend is close enough over so small an angle.
    if (d > 0.9995f) {
        Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Follows the same arc as Slerp without trigonometry, but the turning speed varies along the way.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.Normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    float d = std::fmin(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.f);
    // acos magnifies rounding near 1: a d of 1 - 1e-6 would already read as about 0.16 degrees, so
    // such values count as equal.
    return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::EulerAngles() const {
    Quaternion q = Normalized();
    // Matrix entries of R = Ry * Rx * Rz.
    float m12 = 2.f * (q.y * q.z - q.w * q.x);
    float m02 = 2.f * (q.x * q.z + q.w * q.y);
    float m22 = 1.f - 2.f * (q.x * q.x + q.y * q.y);
    float m10 = 2.f * (q.x * q.y + q.w * q.z);
    float m11 = 1.f - 2.f * (q.x * q.x + q.z * q.z);
    float m00 = 1.f - 2.f * (q.y * q.y + q.z * q.z);
    float m20 = 2.f * (q.x * q.z - q.w * q.y);
    // Rounding can push the sine slightly past 1, where asin returns NaN.
    float sx = Mathf::Clamp(-m12, -1.f, 1.f);
    float ex = std::asin(sx);
    float ey, ez;
    // Near a pitch of 90 degrees either way, y and z turn about the same line, so the whole turn
    // is assigned to y and z becomes 0.
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        ey = std::atan2(-m20, m00);
        ez = 0.f;
    }
    return {NormalizeAngle(ex * Mathf::Rad2Deg), NormalizeAngle(ey * Mathf::Rad2Deg), NormalizeAngle(ez * Mathf::Rad2Deg)};
}

// Holds for unit quaternions only; another length would distort the result.
Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = v + 2w(u x v) + 2u x (u x v)
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.f;
    return v + t * w + Vector3::Cross(u, t);
}

}  // namespace zorvan::engine
