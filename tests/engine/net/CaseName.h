#pragma once
// Names each case of a parameterised test after its `name` field.
#include <gtest/gtest.h>

#include <string>

namespace zorvan::engine::testing {

struct CaseName {
    template <typename T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const {
        return info.param.name;
    }
};

}  // namespace zorvan::engine::testing
