/*
 * Builds JSON by appending to one string. Texts and numbers pass through the two formatting
 * functions, while raw values go in as given. The builders' text holds the opening bracket from
 * the start and gets its closing one only in the copy str() returns, so a builder can still grow
 * afterwards.
 */
#include "engine/text/json.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brisamo::text {

std::string json_quote(std::string_view text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get escaped as
    // control bytes.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string json_number(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[40];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return std::string(buf) == "-0" ? "0" : buf;
    }
    // Takes the first precision whose text strtod reads back exactly: 0.25 fails as "0.2" and
    // stops at two digits. Seventeen digits are enough for every double.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
}

void JsonObject::key(std::string_view key) {
    // A length of 1 is the opening brace alone, so the first key gets no comma.
    if (text_.size() > 1) text_ += ",";
    text_ += json_quote(key);
    text_ += ":";
}

JsonObject& JsonObject::add(std::string_view k, std::string_view value) {
    key(k);
    text_ += json_quote(value);
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, double value) {
    key(k);
    text_ += json_number(value);
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, bool value) {
    key(k);
    text_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::raw(std::string_view k, std::string_view json) {
    key(k);
    // Nothing is checked or escaped here: the caller must pass one complete JSON value.
    text_ += json;
    return *this;
}

void JsonArray::next() {
    if (text_.size() > 1) text_ += ",";
}

JsonArray& JsonArray::add(std::string_view value) {
    next();
    text_ += json_quote(value);
    return *this;
}

JsonArray& JsonArray::add(double value) {
    next();
    text_ += json_number(value);
    return *this;
}

JsonArray& JsonArray::raw(std::string_view json) {
    next();
    text_ += json;
    return *this;
}

}  // namespace brisamo::text
