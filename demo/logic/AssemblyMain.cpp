// Entry point the hot-reload runtime calls after loading the library.
#include "demo/logic/DemoGame.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/runtime/AssemblyEntry.h"

ZORVAN_ASSEMBLY_ENTRY { zorvan::engine::ComponentRegistry::Register<zorvan::demo::DemoGame>("DemoGame"); }
