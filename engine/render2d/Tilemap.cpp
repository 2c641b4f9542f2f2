/*
 * Converts integer cell coordinates to positions, first in local space and then in world space.
 * The grid supplies the spacing between cells, and the tile map adds its anchor as a fraction of
 * the cell size. The grid is looked up through the node on each call, so nothing is cached here.
 */
#include "engine/render2d/Tilemap.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Node.h"

namespace zorvan::engine {

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }


}  // namespace

void Grid::SetCellSize(Vector3 value) {
    if (!Finite(value) || value.x < 0 || value.y < 0 || value.z < 0)
        throw std::invalid_argument("Grid: cell size must be finite and not negative");
    cellSize = value;
}

void Grid::SetCellGap(Vector3 value) {
    if (!Finite(value)) throw std::invalid_argument("Grid: cell gap must be finite");
    // The limit applies per axis against the cell size held at this call: with size 1, a gap of -1
    // gives a step of 0 and is accepted, while -1.5 throws.
    for (int a = 0; a < 3; ++a)
        if (value[a] < -cellSize[a]) throw std::invalid_argument("Grid: a negative gap may not exceed the cell size");
    cellGap = value;
}

Vector3 Grid::CellToLocal(Vector3Int cell) const {
    const Vector3 step = cellSize + cellGap;
    return {static_cast<float>(cell.x) * step.x, static_cast<float>(cell.y) * step.y,
            static_cast<float>(cell.z) * step.z};
}

void Grid::VisitFields(FieldVisitor& visitor) {
    visitor.Field("cellSize", cellSize);
    visitor.Field("cellGap", cellGap);
}

void Tilemap::SetTileAnchor(Vector3 value) {
    if (!Finite(value)) throw std::invalid_argument("Tilemap: tile anchor must be finite");
    tileAnchor = value;
}

Vector3 Tilemap::GetCellCenterLocal(Vector3Int cell) const {
    const Node* node = GetNode();
    const Grid* grid = node ? node->GetComponentInParent<Grid>() : nullptr;
    // Without a grid, z is dropped from both cell and anchor: cell (2, 3, 5) with the default
    // anchor gives (2.5, 3.5, 0).
    if (!grid) return Vector3{static_cast<float>(cell.x), static_cast<float>(cell.y), 0} + Vector3{tileAnchor.x, tileAnchor.y, 0};
    // The anchor scales with the cell size alone, not the gap: size 2, gap 1, anchor 0.5 and cell
    // 3 give 3 * 3 + 1 = 10.
    return grid->CellToLocal(cell) + Vector3::Scale(grid->CellSize(), tileAnchor);
}

Vector3 Tilemap::GetCellCenterWorld(Vector3Int cell) const {
    const Node* node = GetNode();
    const Vector3 local = GetCellCenterLocal(cell);
    return node ? node->TransformPoint(local) : local;
}

void Tilemap::VisitFields(FieldVisitor& visitor) { visitor.Field("tileAnchor", tileAnchor); }

}  // namespace zorvan::engine
