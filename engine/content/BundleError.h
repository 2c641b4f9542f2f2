#pragma once
// A bundle that cannot be used: damaged, truncated, of another version, or unreadable.
#include <stdexcept>
#include <string>

namespace zorvan::engine {

class BundleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zorvan::engine
