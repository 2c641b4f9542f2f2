/*
 * Builds pose matrices, chains them, inverts them and applies them to points and directions.
 * Translation sits in the last column, so in a product A * B the right-hand matrix B acts on a
 * vector first. The operations return new values and leave their operands unchanged. The node code
 * uses TRS, the product, the 3x4 point transform and the inverse to move between local and world
 * space.
 */
#include "engine/core/Matrix4x4.h"

#include <cmath>

namespace zorvan::engine {

// Scale multiplies the rotation's columns, so a point is scaled first, then rotated, then moved.
// With t = (5, 0, 0), no rotation and s = (2, 1, 1), the point (1, 0, 0) lands on 2 + 5 = 7 in x.
// The bottom row keeps its default 0 0 0 1.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    // The terms below form a pure rotation only for a unit quaternion; any other length would
    // distort the result.
    Quaternion q = r.Normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 out;
    out.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    out.m[0][1] = 2 * (xy - wz) * s.y;
    out.m[0][2] = 2 * (xz + wy) * s.z;
    out.m[1][0] = 2 * (xy + wz) * s.x;
    out.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    out.m[1][2] = 2 * (yz - wx) * s.z;
    out.m[2][0] = 2 * (xz - wy) * s.x;
    out.m[2][1] = 2 * (yz + wx) * s.y;
    out.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    out.m[0][3] = t.x;
    out.m[1][3] = t.y;
    out.m[2][3] = t.z;
    return out;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[i][k] * o.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
    float y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
    float z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
    float w = m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3];
    // Skips the division for affine matrices, where w is 1, and for w = 0, which would divide by
    // zero.
    if (w != 0.f && w != 1.f) return {x / w, y / w, z / w};
    return {x, y, z};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting, in double for stability.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i][j];
            // The right half starts as the identity and takes every row operation too, so it holds
            // the inverse once the left half has become the identity.
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12) {
            Matrix4x4 zero;
            for (auto& row : zero.m)
                for (auto& v : row) v = 0;
            return zero;
        }
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Copied first, because the loop below overwrites a[r][c] when j reaches c.
            double f = a[r][c];
            if (f == 0) continue;
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    Matrix4x4 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(a[i][j + 4]);
    return out;
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

}  // namespace zorvan::engine
