#pragma once
// 4x4 matrix acting on column vectors (p' = M p), stored row by row.
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"

namespace zorvan::engine {

struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;     // full projective transform
    Vector3 MultiplyPoint3x4(Vector3 p) const;  // affine part only
    Vector3 MultiplyVector(Vector3 v) const;    // no translation
    // General inverse; a singular matrix gives the zero matrix.
    Matrix4x4 Inverse() const;
    bool operator==(const Matrix4x4& o) const;
};

}  // namespace zorvan::engine
