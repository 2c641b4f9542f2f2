#pragma once
// Animation names of a skeletal 2D character, set in the scene; the game logic reads them.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace zorvan {

class SkeletonAnimaCollection : public engine::Component {
public:
    std::string walk, run, idle, atk, magic, archer, hit, dead, fly, flyIdle;
    std::vector<std::string> skills;

    void VisitFields(engine::FieldVisitor& visitor) override;
};

}  // namespace zorvan
