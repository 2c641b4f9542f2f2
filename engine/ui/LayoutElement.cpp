/*
 * Offers the hand-set sizes, the ignore switch and the priority to a visitor by name, passing
 * values as they stand, without range checks or a layout request.
 */
#include "engine/ui/LayoutElement.h"

namespace zorvan::engine {

void LayoutElement::VisitFields(FieldVisitor& visitor) {
    visitor.Field("ignoreLayout", ignoreLayout);
    visitor.Field("minWidth", minWidth);
    visitor.Field("preferredWidth", preferredWidth);
    visitor.Field("flexibleWidth", flexibleWidth);
    visitor.Field("minHeight", minHeight);
    visitor.Field("preferredHeight", preferredHeight);
    visitor.Field("flexibleHeight", flexibleHeight);
    visitor.Field("layoutPriority", layoutPriority);
}

}  // namespace zorvan::engine
