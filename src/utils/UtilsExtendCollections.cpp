/*
 * Defines the one collection helper that is not a template.
 */
#include "src/utils/UtilsExtendCollections.h"

namespace zorvan::UtilsExtend {

void empty() {}

}  // namespace zorvan::UtilsExtend
