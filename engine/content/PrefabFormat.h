#pragma once
// Node trees with their components as JSON, the form prefabs take inside bundles:
//
//   {"format": 1, "root": NODE}
//   NODE = {"name": "Canvas", "active": true, "layer": 0, "tag": "Untagged",
//           "position": [x, y, z], "rotation": [x, y, z, w], "scale": [x, y, z],
//           "components": [{"type": "Image", "enabled": true, "fields": {...}}],
//           "children": [NODE, ...]}
//
// Every key but "name" is optional. Component types are looked up in ComponentRegistry and
// their fields go through Component::VisitFields: numbers, strings, booleans, arrays of
// numbers for vectors, quaternions, colours and rectangles, arrays of strings, and handles.
// A handle is null or {"node": [child indices from the root], "component": index}, with
// "component" left out for a node; handles only point inside the tree. Fields the type no
// longer has are ignored.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Node.h"

namespace zorvan::engine::PrefabFormat {

inline constexpr int Version = 1;
inline constexpr int MaxDepth = 256;

// A detached tree (its components never wake). Throws std::invalid_argument saying what is
// wrong: malformed JSON, an unknown component type, a field of the wrong kind, a dangling handle.
std::unique_ptr<Node> Read(std::span<const uint8_t> json);

// Throws std::invalid_argument for a component type that is not registered or a handle to
// an object outside the tree.
std::string Write(const Node& root);

}  // namespace zorvan::engine::PrefabFormat
