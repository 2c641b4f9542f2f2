#pragma once
// A rectangular cell grid on a node, and a tile map laid on the grid of its parent (or on a
// unit grid without one). Cell (x, y, z) starts at x * (cell size + gap) along each axis
// of the grid node's local space.
#include "engine/core/Component.h"
#include "engine/core/Vector.h"

namespace zorvan::engine {

struct Vector3Int {
    int x = 0, y = 0, z = 0;
    bool operator==(const Vector3Int&) const = default;
};

class Grid final : public Component {
public:
    Grid() = default;
    Grid(const Grid& other) = default;

    Vector3 CellSize() const { return cellSize; }
    // Throws std::invalid_argument unless finite and >= 0 on every axis.
    void SetCellSize(Vector3 value);
    Vector3 CellGap() const { return cellGap; }
    // Throws std::invalid_argument unless finite; a negative gap may not exceed the cell size.
    void SetCellGap(Vector3 value);
    Vector3 CellToLocal(Vector3Int cell) const;

    void VisitFields(FieldVisitor& visitor) override;

private:
    Vector3 cellSize{1, 1, 0};
    Vector3 cellGap;
};

class Tilemap final : public Component {
public:
    Tilemap() = default;
    Tilemap(const Tilemap& other) = default;

    // Where a tile sits in its cell, as fractions of the cell; (0.5, 0.5, 0) by default.
    Vector3 TileAnchor() const { return tileAnchor; }
    void SetTileAnchor(Vector3 value);
    Vector3 GetCellCenterLocal(Vector3Int cell) const;
    Vector3 GetCellCenterWorld(Vector3Int cell) const;

    void VisitFields(FieldVisitor& visitor) override;

private:
    Vector3 tileAnchor{0.5f, 0.5f, 0};
};

}  // namespace zorvan::engine
