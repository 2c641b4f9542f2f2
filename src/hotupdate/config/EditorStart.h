#pragma once
// Marks the scene it sits in; it does nothing.
#include "engine/core/Component.h"

namespace zorvan {

class EditorStart : public engine::Component {};

}  // namespace zorvan
