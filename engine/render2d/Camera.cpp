/*
 * Converts points between world, viewport and screen space, builds picking rays and finds the main
 * camera. World conversions pass through the node's local space, where HalfExtent gives the view's
 * size at a depth; screen conversions only scale viewport values by the pixel size. That size
 * comes from the camera itself or, when unset, from one display source shared by all cameras.
 */
#include "engine/render2d/Camera.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Mathf.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace zorvan::engine {

namespace {

Vector2Int DefaultDisplay() { return {1080, 1920}; }

// A function-local static is initialised on first use, so it is ready even for calls made during
// static initialization.
Camera::DisplaySize& displaySource() {
    static Camera::DisplaySize source = &DefaultDisplay;
    return source;
}

// Searches depth first, a node before its children and children in order. An inactive node ends
// the search of its whole subtree.
Camera* FindMain(const Node& node) {
    if (!node.ActiveInHierarchy()) return nullptr;
    if (node.CompareTag(Camera::MainCameraTag))
        for (int i = 0; i < node.ComponentCount(); ++i)  // by index: asked every frame, no list copy
            if (auto* c = dynamic_cast<Camera*>(node.GetComponentAt(i)); c && c->IsActiveAndEnabled()) return c;
    for (int i = 0; i < node.ChildCount(); ++i)
        if (Camera* c = FindMain(*node.Child(i))) return c;
    return nullptr;
}

}  // namespace

// The members are listed by hand, so a new field must be added here too or copies get its default.
Camera::Camera(const Camera& other)
    : Component(other),
      orthographic(other.orthographic),
      orthographicSize(other.orthographicSize),
      fieldOfView(other.fieldOfView),
      nearClip(other.nearClip),
      farClip(other.farClip),
      pixelWidth(other.pixelWidth),
      pixelHeight(other.pixelHeight) {}

Camera* Camera::Main() {
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene) return nullptr;
    // By index: sprite visibility asks every frame, and a copy of the root list would allocate.
    for (int i = 0; i < scene->RootCount(); ++i)
        if (Camera* c = FindMain(*scene->GetRoot(i))) return c;
    return nullptr;
}

void Camera::SetOrthographicSize(float value) {
    // Written as !(value > 0) because NaN fails every comparison and would slip past value <= 0.
    if (!(value > 0) || !std::isfinite(value)) throw std::invalid_argument("Camera: orthographic size must be positive");
    orthographicSize = value;
}

void Camera::SetFieldOfView(float degrees) {
    // The open upper bound matters because the half angle would reach 90 degrees at 180, where the
    // tangent has no finite value.
    if (!(degrees > 0 && degrees < 180)) throw std::invalid_argument("Camera: field of view must lie in (0, 180)");
    fieldOfView = degrees;
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    if (!(nearPlane > 0 && nearPlane < farPlane) || !std::isfinite(farPlane))
        throw std::invalid_argument("Camera: clip planes need 0 < near < far");
    nearClip = nearPlane;
    farClip = farPlane;
}

// Zero means no size of its own, so the display is asked on every call and a change of its size
// shows at once.
int Camera::PixelWidth() const { return pixelWidth > 0 ? pixelWidth : displaySource()().x; }
int Camera::PixelHeight() const { return pixelHeight > 0 ? pixelHeight : displaySource()().y; }

void Camera::SetPixelSize(int width, int height) {
    if (width == 0 && height == 0) {
        pixelWidth = pixelHeight = 0;
        return;
    }
    // Setting just one side to zero is rejected, so width and height follow the display together
    // or not at all.
    if (width <= 0 || height <= 0) throw std::invalid_argument("Camera: pixel size must be positive");
    pixelWidth = width;
    pixelHeight = height;
}

// A null source restores the built-in 1080 by 1920.
void Camera::SetDisplaySource(DisplaySize source) { displaySource() = source ? source : &DefaultDisplay; }

// With a 60 degree field of view, distance 10 gives a half height of 10 * tan(30°), about 5.77; at
// 1080 by 1920 the aspect is 0.5625 and the half width about 3.25. An orthographic view ignores
// the distance.
Vector2 Camera::HalfExtent(float distance) const {
    const float halfHeight =
        orthographic ? orthographicSize : distance * std::tan(fieldOfView * Mathf::Deg2Rad / 2.f);
    return {halfHeight * Aspect(), halfHeight};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Node* node = GetNode();
    return CameraSpaceToViewportPoint(node ? node->InverseTransformPoint(world) : world);
}

Vector3 Camera::CameraSpaceToViewportPoint(Vector3 p) const {
    // Behind a perspective camera there is no sensible point: it projects mirrored, as cameras do.
    const Vector2 half = HalfExtent(orthographic ? 1.f : (p.z != 0 ? p.z : Mathf::Epsilon));
    // Maps -half..half to 0..1: with orthographic size 5, y = 2.5 gives 2.5 / 10 + 0.5 = 0.75. The
    // depth passes through unchanged.
    return {p.x / (2 * half.x) + 0.5f, p.y / (2 * half.y) + 0.5f, p.z};
}

// Undoes the projection at depth viewport.z: with orthographic size 5, y = 0.75 gives 0.25 * 2 * 5
// = 2.5. In perspective, depth 0 collapses every point onto the camera itself. Without a node,
// local space serves as world space.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Vector2 half = HalfExtent(viewport.z);
    const Vector3 local{(viewport.x - 0.5f) * 2 * half.x, (viewport.y - 0.5f) * 2 * half.y, viewport.z};
    const Node* node = GetNode();
    return node ? node->TransformPoint(local) : local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    return {s.x / static_cast<float>(PixelWidth()), s.y / static_cast<float>(PixelHeight()), s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
    const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClip});
    // Orthographic rays are parallel and start on the near plane; perspective rays start at the
    // eye and fan out through the near-plane point.
    if (orthographic) {
        const Node* node = GetNode();
        return {nearPoint, node ? node->Forward() : Vector3::Forward()};
    }
    const Node* node = GetNode();
    const Vector3 eye = node ? node->Position() : Vector3{};
    return {eye, nearPoint - eye};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    // The zero depth is a filler: ViewportPointToRay supplies the near plane's depth.
    const Vector3 v = ScreenToViewportPoint({screen.x, screen.y, 0});
    return ViewportPointToRay({v.x, v.y});
}

void Camera::VisitFields(FieldVisitor& visitor) {
    visitor.Field("orthographic", orthographic);
    visitor.Field("orthographicSize", orthographicSize);
    visitor.Field("fieldOfView", fieldOfView);
    visitor.Field("nearClipPlane", nearClip);
    visitor.Field("farClipPlane", farClip);
}

}  // namespace zorvan::engine
