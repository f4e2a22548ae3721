// One JSON object on one line, built field by field: the simulator's trace format.
#pragma once

#include <string>
#include <string_view>

namespace brisamo::headless {

class JsonLine {
public:
    JsonLine& add(std::string_view key, std::string_view value);
    JsonLine& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
    JsonLine& add(std::string_view key, double value);
    JsonLine& add(std::string_view key, bool value);
    JsonLine& add(std::string_view key, int value) { return add(key, static_cast<double>(value)); }
    JsonLine& raw(std::string_view key, std::string_view json);  // a value that is JSON already
    std::string str() const { return text_ + "}"; }

private:
    void key(std::string_view key);
    std::string text_ = "{";
};

std::string json_quote(std::string_view text);
std::string json_number(double value);

}  // namespace brisamo::headless
