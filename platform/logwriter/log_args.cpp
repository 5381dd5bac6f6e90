#include "platform/logwriter/log_args.h"

#include "platform/dictionary/description.h"

#include <charconv>
#include <cstdio>

namespace platform::logwriter {

std::string argText(const LogArg& arg) {
    switch (arg.kind()) {
        case LogArg::Kind::Signed: return std::to_string(arg.asSigned());
        case LogArg::Kind::Unsigned: return std::to_string(arg.asUnsigned());
        case LogArg::Kind::Real: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", arg.asReal());
            return buf;
        }
        case LogArg::Kind::Text: return std::string(arg.textView());
        case LogArg::Kind::Dictionary: return describeMasked(*arg.asDictionary());
        case LogArg::Kind::Pointer: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%p", arg.asPointer());
            return buf;
        }
    }
    return "";
}

namespace {

// Appends one directive, printed by snprintf with the caller's flags, width
// and precision and the length modifier the value needs.
template <typename T>
void appendPrintf(std::string& out, std::string_view spec, const char* length, char conversion, T value) {
    std::string f(spec);
    f += length;
    f += conversion;
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, f.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<size_t>(n) + 1, f.c_str(), value);
    out.resize(at + static_cast<size_t>(n));
}

// The value an unsigned directive prints: a negative number given to one
// without a long length modifier counts in the width the modifier names
// ("%x" of -1 is "ffffffff", "%hx" of it "ffff"), as printf has it.
unsigned long long unsignedOfWidth(const LogArg& arg, std::string_view length) {
    if (arg.kind() != LogArg::Kind::Signed || arg.asSigned() >= 0 ||
        length.find_first_of("lqLzjt") != std::string_view::npos)
        return arg.asUnsigned();
    if (length == "hh") return static_cast<unsigned char>(arg.asSigned());
    if (length == "h") return static_cast<unsigned short>(arg.asSigned());
    return static_cast<unsigned int>(arg.asSigned());
}

}  // namespace

std::string cutForLog(std::string text, size_t maxLength) {
    if (maxLength == 0 || text.size() <= maxLength) return text;
    const size_t whole = text.size();
    size_t keep = maxLength;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;  // not inside a character
    text.resize(keep);
    text += "... <cut: " + std::to_string(whole) + " bytes>";
    return text;
}

std::string formatMessage(std::string_view format, const LogArg* args, size_t count, size_t maxValueLength) {
    std::string out;
    out.reserve(format.size() + 32 * count);
    size_t next = 0;
    size_t i = 0;
    while (i < format.size()) {
        size_t pct = format.find('%', i);
        if (pct == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, pct - i));
        size_t j = pct + 1;
        while (j < format.size() && std::string_view("-+ #0'").find(format[j]) != std::string_view::npos) ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
        }
        std::string_view spec = format.substr(pct, j - pct);  // "%", flags, width, precision
        const size_t lengthAt = j;
        while (j < format.size() && std::string_view("hlqLzjt").find(format[j]) != std::string_view::npos) ++j;
        const std::string_view length = format.substr(lengthAt, j - lengthAt);
        if (j >= format.size()) {  // a lone "%" at the end
            out.append(format.substr(pct));
            break;
        }
        char conversion = format[j];
        i = j + 1;
        if (conversion == '%') {
            out += '%';
            continue;
        }
        if (std::string_view("@diouxXeEfFgGaAscCpS").find(conversion) == std::string_view::npos || next >= count) {
            out.append(format.substr(pct, i - pct));
            continue;
        }
        const LogArg& arg = args[next++];
        const bool plain = spec.size() == 1;  // no flags, width or precision
        switch (conversion) {
            case 'd':
            case 'i':
                if (plain) {
                    char digits[24];
                    const char* end = std::to_chars(digits, digits + sizeof digits, arg.asSigned()).ptr;
                    out.append(digits, static_cast<size_t>(end - digits));
                } else {
                    appendPrintf(out, spec, "ll", conversion, arg.asSigned());
                }
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X': appendPrintf(out, spec, "ll", conversion, unsignedOfWidth(arg, length)); break;
            case 'c':
            case 'C': out += static_cast<char>(arg.asSigned()); break;
            case 'p': appendPrintf(out, spec, "", 'p', arg.asPointer()); break;
            case '@':
            case 's':
            case 'S':
                if (plain && arg.kind() == LogArg::Kind::Text &&
                    (maxValueLength == 0 || arg.textView().size() <= maxValueLength))
                    out += arg.textView();
                else if (plain)
                    out += cutForLog(argText(arg), maxValueLength);
                else
                    appendPrintf(out, spec, "", 's', cutForLog(argText(arg), maxValueLength).c_str());
                break;
            default: appendPrintf(out, spec, "", conversion, arg.asReal()); break;
        }
    }
    return out;
}

}  // namespace platform::logwriter
