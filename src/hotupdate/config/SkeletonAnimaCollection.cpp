/*
 * Passes the animation names and the skill list to a field visitor. The quoted strings are the
 * names the visitor sees, independent of the C++ member names.
 */
#include "src/hotupdate/config/SkeletonAnimaCollection.h"

namespace zorvan {

void SkeletonAnimaCollection::VisitFields(engine::FieldVisitor& visitor) {
    visitor.Field("walk", walk);
    visitor.Field("run", run);
    visitor.Field("idle", idle);
    visitor.Field("atk", atk);
    visitor.Field("magic", magic);
    visitor.Field("archer", archer);
    visitor.Field("hit", hit);
    visitor.Field("dead", dead);
    visitor.Field("fly", fly);
    visitor.Field("flyIdle", flyIdle);
    visitor.Field("skills", skills);
}

}  // namespace zorvan
