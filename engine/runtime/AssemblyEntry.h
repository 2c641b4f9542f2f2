#pragma once
// Game logic defines its entry point with this macro; the runtime calls it once after
// loading, so the library can register its component types:
//     ZORVAN_ASSEMBLY_ENTRY { ComponentRegistry::Register<MyComponent>("MyComponent"); }
// Exceptions thrown inside it fail the load.

#define ZORVAN_ASSEMBLY_ENTRY_NAME "ZorvanAssemblyMain"
#define ZORVAN_ASSEMBLY_ENTRY extern "C" __attribute__((visibility("default"))) void ZorvanAssemblyMain()
