/*
 * Collects form fields in call order and joins them into one percent-encoded body.
 */
#include "engine/web/WebForm.h"

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace zorvan::engine {

namespace {
std::string Escape(const std::string& text) {
    if (text.empty()) return {};
    // curl takes the length as an int.
    if (text.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("form field too long");
    // curl allocates the result, so curl_free must release it, even if the copy into a string
    // throws.
    std::unique_ptr<char, decltype(&curl_free)> out(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    if (!out) throw std::bad_alloc();
    return out.get();
}
}  // namespace

void WebForm::AddField(std::string_view name, std::string_view value) {
    if (name.empty()) throw std::invalid_argument("a form field needs a name");
    fields.emplace_back(std::string(name), std::string(value));
}

void WebForm::AddField(std::string_view name, int value) { AddField(name, std::to_string(value)); }

std::string WebForm::Encode() const {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Names are never empty, so out is empty only before the first field; an empty value gives
        // "a=".
        if (!out.empty()) out += '&';
        out += Escape(name);
        out += '=';
        out += Escape(value);
    }
    return out;
}

}  // namespace zorvan::engine
