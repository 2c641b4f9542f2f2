#pragma once
// Reads committed fixture files made by independent tools (see the scripts beside them).
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::test {

inline Bytes ReadFixture(const std::string& relative) {
    const std::string path = std::string(CODEC_FIXTURES) + "/" + relative;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace zorvan::engine::codec::test
