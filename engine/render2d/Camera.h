#pragma once
// A camera looking along its node's forward axis (+z). Screen space is pixels from the
// lower-left corner of the camera's target; viewport space is the same in [0, 1]; the z of a
// screen or viewport point is the distance in front of the camera in world units.
// The main camera is the first enabled camera whose node is tagged "MainCamera".
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/render2d/Ray.h"

namespace zorvan::engine {

class Camera final : public Component {
public:
    Camera() = default;
    Camera(const Camera& other);

    static Camera* Main();
    static constexpr const char* MainCameraTag = "MainCamera";

    bool Orthographic() const { return orthographic; }
    void SetOrthographic(bool value) { orthographic = value; }
    // Half the view height in world units.
    float OrthographicSize() const { return orthographicSize; }
    // Throws std::invalid_argument unless positive and finite.
    void SetOrthographicSize(float value);
    // Vertical field of view in degrees; throws std::invalid_argument outside (0, 180).
    float FieldOfView() const { return fieldOfView; }
    void SetFieldOfView(float degrees);
    float NearClipPlane() const { return nearClip; }
    float FarClipPlane() const { return farClip; }
    // Throws std::invalid_argument unless 0 < near < far, both finite.
    void SetClipPlanes(float nearPlane, float farPlane);

    // The target's size in pixels: the display unless a size was set for this camera.
    int PixelWidth() const;
    int PixelHeight() const;
    // Throws std::invalid_argument for a non-positive size; (0, 0) follows the display again.
    void SetPixelSize(int width, int height);
    float Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }

    Vector3 WorldToViewportPoint(Vector3 world) const;
    // The same for a point already in the camera node's local space (callers that project many
    // points transform them with one matrix).
    Vector3 CameraSpaceToViewportPoint(Vector3 local) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector2 screen) const;
    Ray ViewportPointToRay(Vector2 viewport) const;

    // The display size cameras follow; the UI layer points it at its screen.
    using DisplaySize = Vector2Int (*)();
    static void SetDisplaySource(DisplaySize source);

    void VisitFields(FieldVisitor& visitor) override;

private:
    // Half extents of the view at distance 1 (perspective) or at any distance (orthographic).
    Vector2 HalfExtent(float distance) const;

    bool orthographic = true;
    float orthographicSize = 5.f;
    float fieldOfView = 60.f;
    float nearClip = 0.3f;
    float farClip = 1000.f;
    int32_t pixelWidth = 0, pixelHeight = 0;
};

}  // namespace zorvan::engine
