// The arguments of a log call, as iLog_tell packs them: numbers, texts,
// dictionaries and pointers, each kept by reference to the caller's value for
// the length of the call. The message is formed inside the library.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform::logwriter {

class LogArg {
public:
    enum class Kind { Signed, Unsigned, Real, Text, Dictionary, Pointer };

    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    LogArg(T v) : kind_(Kind::Signed), signed_(v) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>, int> = 0>
    LogArg(T v) : kind_(Kind::Unsigned), unsigned_(v) {}
    LogArg(bool v) : kind_(Kind::Signed), signed_(v ? 1 : 0) {}
    template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    LogArg(T v) : LogArg(static_cast<std::underlying_type_t<T>>(v)) {}
    LogArg(double v) : kind_(Kind::Real), real_(v) {}
    LogArg(float v) : kind_(Kind::Real), real_(v) {}
    LogArg(const char* v) : kind_(Kind::Text), text_(v ? std::string_view(v) : std::string_view("(null)")) {}
    LogArg(char* v) : LogArg(static_cast<const char*>(v)) {}
    LogArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
    LogArg(const std::string& v) : kind_(Kind::Text), text_(v) {}
    LogArg(const nlohmann::json& v) : kind_(Kind::Dictionary), json_(&v) {}
    LogArg(const void* v) : kind_(Kind::Pointer), pointer_(v) {}

    Kind kind() const { return kind_; }
    long long asSigned() const {
        switch (kind_) {
            case Kind::Signed: return signed_;
            case Kind::Unsigned: return static_cast<long long>(unsigned_);
            case Kind::Real: return static_cast<long long>(real_);
            default: return 0;
        }
    }
    unsigned long long asUnsigned() const {
        switch (kind_) {
            case Kind::Signed: return static_cast<unsigned long long>(signed_);
            case Kind::Unsigned: return unsigned_;
            case Kind::Real: return static_cast<unsigned long long>(real_);
            case Kind::Pointer: return reinterpret_cast<std::uintptr_t>(pointer_);
            default: return 0;
        }
    }
    double asReal() const {
        switch (kind_) {
            case Kind::Signed: return static_cast<double>(signed_);
            case Kind::Unsigned: return static_cast<double>(unsigned_);
            case Kind::Real: return real_;
            default: return 0;
        }
    }
    const nlohmann::json* asDictionary() const { return kind_ == Kind::Dictionary ? json_ : nullptr; }
    // A text's own characters, without a copy; empty for other kinds.
    std::string_view textView() const { return kind_ == Kind::Text ? text_ : std::string_view(); }
    const void* asPointer() const { return kind_ == Kind::Pointer ? pointer_ : nullptr; }

private:
    Kind kind_;
    union {
        long long signed_;
        unsigned long long unsigned_;
        double real_;
        const nlohmann::json* json_;
        const void* pointer_;
    };
    std::string_view text_;
};

// Calls SINK(const LogArg* args, size_t count) with ARGS packed, for the
// iLog_tell templates of every form.
template <typename Sink, typename... Args>
void withLogArgs(Sink&& sink, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        sink(static_cast<const LogArg*>(nullptr), size_t{0});
    } else {
        const LogArg packed[] = {LogArg(args)...};
        sink(static_cast<const LogArg*>(packed), sizeof...(Args));
    }
}

// A function name that the log line's short-name rule turns into FUNCTION
// itself: the rule keeps what follows the first blank, so " name" is formed.
// For C++ callers: iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "...").
class SpacedName {
public:
    explicit SpacedName(const char* function) : text_(std::string(" ") + function) {}
    const char* c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

}  // namespace platform::logwriter

#define ILOG_FUNCTION (::platform::logwriter::SpacedName(__func__).c_str())
