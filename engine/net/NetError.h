#pragma once
// Short, stable texts for socket errors; the raw system text only for the rare rest.
#include <string>
#include <system_error>

namespace zorvan::engine {

std::string DescribeNetError(const std::error_code& error);

}  // namespace zorvan::engine
