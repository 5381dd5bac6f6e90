// The arguments of a log call and the formatting of its message.
//
// Formats are printf-like: %d %i %u %x %X %o %ld %lld %zu %lu, %f %e %g with
// flags, width and precision, %s, %c, %p, %% and %@ (any value: a text as is,
// a number in decimal, a dictionary in its printed form). Dictionaries are
// always printed with their secrets masked (platform/dictionary). A format
// that asks for more arguments than it was given prints the rest of its
// directives as they are.
#pragma once

#include "fernlink/log_args.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform::logwriter {

// The class LogArg, withLogArgs and ILOG_FUNCTION are in fernlink/log_args.h,
// which Fernlink's public interface carries.

// ARG as %@ prints it.
std::string argText(const LogArg& arg);

// FORMAT filled with ARGS[0..COUNT). With MAX_VALUE_LENGTH, a text or
// dictionary printed longer than that is cut (cutForLog).
std::string formatMessage(std::string_view format, const LogArg* args, size_t count, size_t maxValueLength = 0);

// TEXT cut to MAX_LENGTH bytes (never inside a UTF-8 character) and marked
// "... <cut: N bytes>" with its whole length; as it is when it fits or
// MAX_LENGTH is 0.
std::string cutForLog(std::string text, size_t maxLength);

}  // namespace platform::logwriter
