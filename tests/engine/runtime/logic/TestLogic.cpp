// A stand-in for game logic: built several times with a different LOGIC_NAME each, so tests can
// tell which library's code actually runs.
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/runtime/AssemblyEntry.h"

extern "C" __attribute__((visibility("default"))) const char* LogicName() { return LOGIC_NAME; }

#ifndef LOGIC_NO_ENTRY
ZORVAN_ASSEMBLY_ENTRY {
#ifdef LOGIC_THROWS
    throw std::runtime_error("logic refused to start");
#endif
    zorvan::engine::Log::Info("logic entry " LOGIC_NAME);
}
#endif
