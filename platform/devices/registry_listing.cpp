/*
 * Renders targets as indented text in a single pass. A small writer collects the lines and
 * remembers the depth of the last object, so a property always lands below the object written just
 * before it. Texts that come from a device are escaped and quoted on the way in.
 */
#include "platform/devices/registry_listing.h"

#include <cstdio>

namespace platform::devices {
namespace {

// Backslash and quote are escaped as well, so a value cannot end its quotes early and a printed \x
// always begins an escape: a"b becomes a\x22b.
std::string ascii(std::string_view text) {
    std::string out;
    for (char ch : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and format as FFFFFFE9; the
        // cast keeps it at two digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += ch;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string quoted(std::string_view text) { return "\"" + ascii(text) + "\""; }

// DIGITS is a least width: 12 with 2 digits gives 0x0C, while a larger value keeps all its digits.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

class Listing {
public:
    explicit Listing(bool properties) : properties_(properties) {}

    // NAME and KIND go out unescaped, so callers pass only fixed texts and numbers.
    void object(int depth, const std::string& name, const std::string& kind) {
        out_ += std::string(2 * depth, ' ') + "+-o " + name + "  <class " + kind + ">\n";
        depth_ = depth;
    }
    // The key is quoted here but the value is written as given, so a text value must pass through
    // quoted() first.
    void property(const std::string& key, const std::string& value) {
        if (properties_) out_ += std::string(2 * depth_ + 2, ' ') + "| " + quoted(key) + " = " + value + "\n";
    }
    std::string text() && { return std::move(out_); }

private:
    bool properties_;
    int depth_ = 0;
    std::string out_;
};

}  // namespace

std::string registryListing(const std::vector<TargetInfo>& targets, bool properties) {
    Listing listing(properties);
    listing.object(0, "Root", "RegistryRoot");
    listing.property("targets", std::to_string(targets.size()));
    for (const TargetInfo& target : targets) {
        // Every kind other than Subsystem is listed as a HostAdapter.
        listing.object(1, "target" + std::to_string(target.targetId),
                       target.kind == TargetKind::Subsystem ? "SCSITarget" : "HostAdapter");
        // The target's own properties must come before its units and paths, since the next
        // object() call moves the depth.
        listing.property("serial", quoted(target.serial));
        listing.property("vendor", quoted(target.inquiry.vendor));
        listing.property("product", quoted(target.inquiry.product));
        listing.property("revision", quoted(target.inquiry.revision));
        listing.property("peripheral type", hex(target.inquiry.peripheralType, 2));
        std::string wwn;
        // Two digits for each byte with the 0x cut off, so 0x20 0x00 adds 2000.
        for (uint8_t byte : target.worldWideName) wwn += hex(byte, 2).substr(2);
        listing.property("world wide name", quoted(wwn));
        listing.property("chain", std::to_string(target.chain));
        if (target.usbDevice) {
            listing.property("USB vendor name", quoted(target.usbDevice->vendorName));
            listing.property("USB product name", quoted(target.usbDevice->productName));
        }
        for (const LogicalUnit& unit : target.units) {
            listing.object(2, "unit" + std::to_string(unit.lun), "LogicalUnit");
            listing.property("peripheral type", hex(unit.peripheralType, 2));
            listing.property("BSD name", quoted(unit.bsdName));
        }
        for (const TargetPath& path : target.paths) {
            listing.object(2, "path" + std::to_string(path.pathId), "TargetPath");
            listing.property("name", quoted(path.name));
            listing.property("controller", std::to_string(path.controller));
            listing.property("USB bridge", path.usbBridge ? "Yes" : "No");
        }
    }
    return std::move(listing).text();
}

}  // namespace platform::devices
