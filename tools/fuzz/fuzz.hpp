// What the libFuzzer targets share: reading the input as a stream of choices, and failing so
// that libFuzzer keeps the input (a message on stderr naming the target, then abort).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace brisamo::fuzz {

// Reads the input front to back; past its end every read gives 0.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned u16() {  // low byte first (the operands of | may be evaluated in either order)
        const unsigned low = byte();
        return low | unsigned{byte()} << 8;
    }
    double between(double lo, double hi) { return lo + (hi - lo) * u16() / 65535.0; }
    template <class T, std::size_t N>
    const T& pick(const T (&table)[N]) {
        return table[byte() % N];
    }
    // The bytes not read yet, as text.
    std::string_view rest() const {
        return at_ < size_
                   ? std::string_view(reinterpret_cast<const char*>(data_ + at_), size_ - at_)
                   : "";
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

[[noreturn]] inline void fail(std::string_view target, const std::string& what) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(target.size()), target.data(),
                 what.c_str());
    std::abort();
}

// A loader's refusal must be one line that begins with the name of what it read.
inline void check_error_line(std::string_view target, const std::string& error,
                             std::string_view origin) {
    if (error.empty()) fail(target, "a refusal without a message");
    if (error.find('\n') != std::string::npos)
        fail(target, "an error of more than one line: " + error);
    if (error.rfind(origin, 0) != 0)
        fail(target, "an error that does not name " + std::string(origin) + ": " + error);
}

}  // namespace brisamo::fuzz
