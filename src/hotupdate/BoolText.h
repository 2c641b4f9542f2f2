#pragma once
// Booleans in trace lines read "True" and "False", the form the diagnostic lines were
// specified in and that log searches rely on.

namespace zorvan {

inline const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace zorvan
