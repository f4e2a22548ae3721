// Writing JSON: texts quoted, numbers as the shortest text that reads back, objects and arrays
// built value by value on one line. The simulator's trace and the web page's state hook are
// written with it.
#pragma once

#include <string>
#include <string_view>

namespace brisamo::text {

// `text` in double quotes: '"' and '\' escaped, \n \r \t as such, other control bytes as \u00XX.
// Other bytes pass unchanged, so UTF-8 stays UTF-8.
std::string json_quote(std::string_view text);

// Whole numbers below 1e15 without a decimal point ("140", "-0" as "0"), every other finite
// number as the fewest significant digits that read back as it ("0.25", "1e-05", "1.5e+20");
// infinities and NaN as null.
std::string json_number(double value);

// One object, {"key":value,...}, in the order the values are added.
class JsonObject {
  public:
    JsonObject& add(std::string_view key, std::string_view value);
    JsonObject& add(std::string_view key, const char* value) {
        return add(key, std::string_view(value));
    }
    JsonObject& add(std::string_view key, double value);
    JsonObject& add(std::string_view key, int value) {
        return add(key, static_cast<double>(value));
    }
    JsonObject& add(std::string_view key, bool value);
    JsonObject& raw(std::string_view key, std::string_view json);  // a value that is JSON already
    std::string str() const { return text_ + "}"; }

  private:
    void key(std::string_view key);
    std::string text_ = "{";
};

// One array, [value,...].
class JsonArray {
  public:
    JsonArray& add(std::string_view value);
    JsonArray& add(const char* value) { return add(std::string_view(value)); }
    JsonArray& add(double value);
    JsonArray& add(int value) { return add(static_cast<double>(value)); }
    JsonArray& raw(std::string_view json);  // a value that is JSON already
    std::string str() const { return text_ + "]"; }

  private:
    void next();
    std::string text_ = "[";
};

}  // namespace brisamo::text
