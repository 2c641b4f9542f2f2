#pragma once
// Text fields of an HTML form, sent as application/x-www-form-urlencoded.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvan::engine {

class WebForm {
public:
    void AddField(std::string_view name, std::string_view value);
    void AddField(std::string_view name, int value);

    const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields; }
    // "a=1&b=x%20y": every byte outside the unreserved set is percent-encoded.
    std::string Encode() const;

private:
    std::vector<std::pair<std::string, std::string>> fields;
};

}  // namespace zorvan::engine
