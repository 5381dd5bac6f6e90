/*
 * Answers lookups, steps and searches over a fixed table of port ranges.
 */
#include "apps/quillon/port_plan.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace quillon {
namespace {

// Both ends are inclusive, so 9350 belongs to waitress and nginx alike.
constexpr std::array<PortRange, 3> kPlan = {{
    {"waitress", 9350, 9401},
    {"websocket", 9500, 9549},
    {"nginx", 9300, 9350},
}};

}  // namespace

const PortRange& portRange(std::string_view service) {
    for (const auto& r : kPlan)
        if (r.service == service) return r;
    throw std::out_of_range("unknown service word: " + std::string(service));
}

// For nginx, 9349 gives 9350 and 9350 wraps to 9300.
int nextCandidate(const PortRange& range, int port) { return port < range.last ? port + 1 : range.first; }

std::optional<int> firstFreePort(const PortRange& range, const PortProbe& probe) {
    for (int p = range.first; p <= range.last; ++p)
        if (probe(p)) return p;
    return std::nullopt;
}

std::optional<int> parsePort(std::string_view port) {
    int value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end check refuses trailing text such as "80a"; an empty or overflowing number sets ec,
    // and "-5" fails the range test.
    if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

}  // namespace quillon
