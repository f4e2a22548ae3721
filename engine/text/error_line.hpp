// The programs' error lines: whatever a message quotes (a damaged manifest's bytes, a path, a
// library's text), it reaches stderr as one printable line, and running out of memory is such a
// line too rather than an abort.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace brisamo::text {

// How long an error line may be, in bytes, before it is cut (with "..." at the end).
inline constexpr std::size_t error_line_limit = 512;

// `message` as one printable line: every byte that is not part of printable UTF-8 (a control
// byte such as NUL, CR or LF, DEL, a C1 control, a malformed sequence) written as \xNN, and the
// whole cut at error_line_limit bytes, never inside a character or an escape.
std::string error_line(std::string_view message);

// Writes "PROGRAM: MESSAGE" to stderr as one line (error_line), flushed.
void print_error_line(std::string_view program, std::string_view message);

// Runs `body` and returns what it returns; if it runs out of memory (std::bad_alloc) writes
// "PROGRAM: not enough memory: ..." as its one line and returns 1. Each program's main is one
// call of this.
int exit_code_reporting_memory(const char* program, const std::function<int()>& body);

}  // namespace brisamo::text
