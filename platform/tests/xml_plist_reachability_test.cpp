// XML property lists read into dictionaries, and the default-route test
// that stands in for the reachability monitor.
#include "platform/files/bundle_info.h"
#include "platform/network/reachability.h"
#include "platform/plist/xml_plist.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace {

using nlohmann::json;

TEST(XmlPlist, ValuesOfEveryKind) {
    // Integers, reals and booleans become JSON values of their own kind, while dates and data stay
    // text. The blanks and line breaks around "AAEC" are dropped and its base64 is not decoded.
    // The plist element itself leaves no trace: the outer array is the result.
    const auto value =
        platform::parseXmlPlist(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><array><dict>
  <key>_items</key><array><dict>
    <key>spext_bundleid</key><string>com.example</string>
    <key>count</key><integer>-3</integer><key>ratio</key><real>0.5</real>
    <key>on</key><true/><key>off</key><false/>
    <key>when</key><date>2024-01-02T03:04:05Z</date><key>blob</key><data>
      AAEC
    </data>
  </dict></array>
</dict></array></plist>)");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, json::parse(R"([{"_items": [{"spext_bundleid": "com.example", "count": -3, "ratio": 0.5,
        "on": true, "off": false, "when": "2024-01-02T03:04:05Z", "blob": "AAEC"}]}])"));
}

TEST(XmlPlist, RefusesWhatIsNotAPropertyList) {
    // In turn: no text, no XML, a key without a value, digits followed by a letter, another root
    // element, two values under one root, and an element of unknown kind. The last two declare
    // entities, one with inline text and one that names a file; both are refused instead of
    // expanded.
    for (const char* text : {"", "not xml", "<plist><dict><key>a</key></dict></plist>",
                             "<plist><integer>12x</integer></plist>", "<other><string>a</string></other>",
                             "<plist><string>a</string><string>b</string></plist>", "<plist><unknown/></plist>",
                             // Entities: a wide one used many times expands into gigabytes.
                             "<!DOCTYPE plist [<!ENTITY e \"aaaa\">]><plist><string>&e;&e;</string></plist>",
                             "<!DOCTYPE plist [<!ENTITY e SYSTEM \"/etc/hostname\">]><plist><string>&e;</string></plist>"})
        EXPECT_FALSE(platform::parseXmlPlist(text)) << text;
    // A file that cannot be read gives an empty result, just like text that cannot be parsed.
    EXPECT_FALSE(platform::readXmlPlist("/nonexistent/file.plist"));
}

// The bundle's Info.plist lookup goes through the same reader.
TEST(XmlPlist, InfoDictionaryTexts) {
    testing_support::TempDir dir;
    // Each call overwrites the same Info.plist and returns the same path, so "plain" and "wide"
    // name one file and the checks on "plain" have to come before the second write. The temporary
    // stream closes at the end of its statement, so the text is on disk before the path is
    // returned.
    const auto write = [&](const char* text) {
        std::ofstream(dir.file("Info.plist")) << text;
        return dir.file("Info.plist");
    };
    const auto plain = write("<plist><dict><key>Vender name</key><string>parvex</string>"
                             "<key>count</key><integer>3</integer></dict></plist>");
    EXPECT_EQ(platform::propertyListString(plain, "Vender name"), "parvex");
    // The key exists but holds an integer. The lookup answers for string values alone and does not
    // convert, so this looks the same to a caller as a missing key.
    EXPECT_FALSE(platform::propertyListString(plain, "count"));
    EXPECT_FALSE(platform::propertyListString(plain, "missing"));
    const auto wide = write("<!DOCTYPE plist [<!ENTITY e \"aaaa\">]>"
                            "<plist><dict><key>Vender name</key><string>&e;&e;</string></dict></plist>");
    // The parser refuses the whole document because of its entity, so the result is nothing, not
    // "aaaaaaaa".
    EXPECT_FALSE(platform::propertyListString(wide, "Vender name"));
    EXPECT_FALSE(platform::propertyListString(dir.file("none.plist"), "Vender name"));
}

TEST(Reachability, DefaultRouteThatIsUp) {
    const std::string heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // A default route has destination and mask zero, and it counts when the lowest bit of the
    // hexadecimal Flags column, the one for "up", is set: 0003 has it.
    EXPECT_TRUE(platform::hasDefaultRoute(heading + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"));
    // This route is up (0001), but its destination and mask are those of one subnet, so it leads
    // to the local network alone.
    EXPECT_FALSE(platform::hasDefaultRoute(heading + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"));
    // Flags 0002 lack the "up" bit, so a default route that is configured but down does not count.
    EXPECT_FALSE(platform::hasDefaultRoute(heading + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"));
    // 0201 has the "up" bit, yet the additional bit 0200 rules the route out; testing the lowest
    // bit alone would accept it.
    EXPECT_FALSE(platform::hasDefaultRoute(heading + "eth0\t00000000\t0102A8C0\t0201\t0\t0\t100\t00000000\t0\t0\t0\n"));
    EXPECT_FALSE(platform::hasDefaultRoute(heading));
    // An IPv6 address is written as 32 hexadecimal digits without colons. The IPv6 table has no
    // heading line, and its flags are the last number before the interface name: 00000003 here, up
    // as in the IPv4 case.
    const std::string zero(32, '0');
    EXPECT_TRUE(platform::hasDefaultRoute6(zero + " 00 " + zero + " 00 fe800000000000000000000000000001 00000400 "
                                                                  "00000001 00000000 00000003 eth0\n"));
    // The kernel's own unreachable entry on lo is no route out.
    EXPECT_FALSE(platform::hasDefaultRoute6(zero + " 00 " + zero + " 00 " + zero +
                                            " ffffffff 00000001 00000000 00200200 lo\n"));
}

}  // namespace
