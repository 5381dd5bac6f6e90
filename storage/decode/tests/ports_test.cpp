// Fibre Channel and parallel SCSI port texts and the front-end type.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controller_fixture.h"
#include "reply_fixture.h"
#include "tidecore/decode_ports.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Bytes;
using decode_test::Reply;

// The text a port function writes, checking that it reports success.
std::string text(const std::function<uint32_t(char*)>& write) {
    // The initial text exposes a function that reports success without writing. The size covers
    // the longest class list: eight times "Class Of Service Unknown" is 192 characters, and seven
    // separators and the terminator bring it to 207.
    char dst[208] = "untouched";
    // An EXPECT is needed here because the fatal ASSERT macros work only in functions returning
    // void. After a failure the text is still returned and compared.
    EXPECT_EQ(write(dst), I2_RC_NO_ERROR);
    return dst;
}

TEST(FibreChannelText, IdentifiersAndCodes) {
    // The last byte needs hex letters, which shows that they are written in lower case; the small
    // values show that each byte keeps its leading zero.
    const uint8_t code[8] = {0, 1, 2, 3, 4, 5, 6, 0xAB};
    const uint8_t oui[3] = {0x00, 0x1b, 0x4c};
    const uint8_t revision[4] = {'A', '1', '0', '2'};
    // A zero in the first byte means no revision at all, even though characters follow it.
    const uint8_t noRevision[4] = {0, '1', '0', '2'};
    // The calls run while this array is being initialised, and the loop below only compares their
    // results. Several rows carry bits outside the field that is read: a port id keeps its low 24
    // bits, so 0xFF010203 becomes 0x010203, and 0x10F still decodes as "Auto". The current speed
    // is a mask from which the fastest set bit wins, so 3 gives 2Gb/s and not 1Gb/s. In a version
    // just the first number loses its leading zero.
    const struct {
        std::string got;
        const char* expected;
    } cases[] = {
        {text([](char* d) { return decod_getStringFCPortWWN(d, 0x2100001B32A0B1C2ull); }),
         "21-00-00-1b-32-a0-b1-c2"},
        {text([&](char* d) { return decod_getStringFCTransceiverCode(d, code); }),
         "00-01-02-03-04-05-06-ab"},
        {text([&](char* d) { return decod_getStringFCVendorOUI(d, oui); }), "00-1b-4c"},
        {text([&](char* d) { return decod_getStringFCVendorRevision(d, revision); }), "A102"},
        {text([&](char* d) { return decod_getStringFCVendorRevision(d, noRevision); }), "N/A"},
        {text([](char* d) { return decod_getStringFCu64(d, -42); }), "-42"},
        {text([](char* d) { return decod_getStringFCLoggedInDevicePortId(d, 0xFF010203); }),
         "0x010203"},
        {text([](char* d) { return decode_getStringFCWareVersion(d, 0x1020304); }), "1.02.03.04"},
        {text([](char* d) { return decode_getStringFCPortState(d, 0x103); }), "Offline"},
        {text([](char* d) { return decode_getStringFCPortState(d, 9); }), "Invalid Mode"},
        {text([](char* d) { return decode_getStringFCTopologyAttached(d, 0xC00); }), "Fabric Direct"},
        {text([](char* d) { return decode_getStringFCTopologyAttached(d, 0xFF); }), "Unknown"},
        {text([](char* d) { return decode_getStringFCCurrentSpeed(d, 3); }), "2Gb/s"},
        {text([](char* d) { return decode_getStringFCCurrentSpeed(d, 1); }), "1Gb/s"},
        {text([](char* d) { return decode_getStringFCCurrentSpeed(d, 0xC); }), "10Gb/s"},
        {text([](char* d) { return decode_getStringFCCurrentSpeed(d, 0x10); }), "Unknown"},
        {text([](char* d) { return decode_getStringFCLinkConfigSpeed(d, 0x10F); }), "Auto"},
        {text([](char* d) { return decode_getStringFCTopologyConfiged(d, 3); }), "Unknown"},
        {text([](char* d) { return decode_getStringFCLinkType(d, 2); }), "Unknown"},
        {text([](char* d) { return decode_getStringFCLinkType(d, 15); }), "1500nm Long Wave"},
        {text([](char* d) { return decode_getStringFCLinkType(d, 16); }), "Unknown"},
        {text([](char* d) { return decode_getStringFCTransceiver(d, 127); }), "SFP MAX"},
        {text([](char* d) { return decode_getStringFCConnector(d, 33); }), "COPPER PIGT"},
        {text([](char* d) { return decode_getStringFCConnector(d, 12); }), "Unknown"},
        {text([](char* d) { return decod_getStringFCSerialEncoding(d, 4); }), "Manchester"},
    };
    // Nonfatal checks let every row be compared, so one wrong text does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FibreChannelText, Lists) {
    // The value 0xFFFF ends the list, so the ones after it must not appear. Class 7 is shown as F.
    const uint16_t classes[8] = {3, 7, 0xFFFF, 1, 1, 1, 1, 1};
    // Class 9 is left out without a trace, whereas 0 is listed as "Unknown", so the expected text
    // has two entries and not three.
    const uint16_t skipped[8] = {9, 0, 2, 0xFFFF};
    // A list that fills all eight places has no room for an end mark, so the reader also has to
    // stop at the array's length.
    const uint16_t full[8] = {1, 2, 3, 4, 5, 6, 7, 0};  // no end mark: eight entries
    // Type 5 is left out and the repeated 8 is listed twice: unlisted types are dropped, but
    // duplicates are not merged.
    const uint16_t types[8] = {8, 5, 8, 0xFFFF};
    // Separators go only between entries that are written, so a skipped entry leaves no stray
    // comma. A speed mask with no bits set still succeeds and gives an empty text, while a set
    // mask is listed from the fastest speed down.
    const struct {
        std::string got;
        const char* expected;
    } cases[] = {
        {text([](char* d) { return decod_getStringFCSupportedSpeed(d, 0xF); }),
         "10Gb/s, 4Gb/s, 2Gb/s, 1Gb/s"},
        {text([](char* d) { return decod_getStringFCSupportedSpeed(d, 0); }), ""},
        {text([&](char* d) { return decode_getStringFCTSupportedCOS(d, classes); }),
         "Class Of Service 3, Class Of Service F"},
        {text([&](char* d) { return decode_getStringFCTSupportedCOS(d, skipped); }),
         "Class Of Service Unknown, Class Of Service 2"},
        {text([&](char* d) { return decode_getStringFCTSupportedCOS(d, full); }),
         "Class Of Service 1, Class Of Service 2, Class Of Service 3, Class Of Service 4, "
         "Class Of Service 5, Class Of Service 6, Class Of Service F, Class Of Service Unknown"},
        {text([&](char* d) { return decode_getStringFCSupportedTypes(d, types); }),
         "SCSI - FCP, SCSI - FCP"},
        {text([](char* d) { return decode_getStringFCTSupportedFeature(d, 0x2C, 0x5); }),
         "Initiator Mode, Target Mode, Alias, Service Class 1, Service Class 3"},
        {text([](char* d) { return decode_getStringFCTSupportedFeature(d, 0x10, 0); }), "Alias"},
        {text([](char* d) { return decode_getStringFCPortType(d, 0x300, 10); }),
         "N-Port (Point to Point)"},
        {text([](char* d) { return decode_getStringFCPortType(d, 0x800, 11); }),
         "NL-Port (Public Loop)"},
        {text([](char* d) { return decode_getStringFCPortType(d, 0, 12); }), "N/A"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(ScsiPortText, CodesAndEmptyDefaults) {
    // Unlike most Fibre Channel texts, these leave the text empty for a code they do not know. The
    // target status keeps its id and space in that case, giving "7 ". The running mode is written
    // with its decimal digits as hex, so 0x160 is 160MB/s, while decimal 160, which is 0xA0, falls
    // back to 0MB/s.
    const struct {
        std::string got;
        const char* expected;
    } cases[] = {
        {text([](char* d) { return decode_getStringSCSIPortMaxRate(d, 0x102); }), "160MB/s"},
        {text([](char* d) { return decode_getStringSCSIPortMaxRate(d, 4); }), ""},
        {text([](char* d) { return decode_getStringSCSITermStatus(d, 1); }), "ON"},
        {text([](char* d) { return decode_getStringSCSITermStatus(d, 2); }), "OFF"},
        {text([](char* d) { return decode_getStringSCSITargetRunningMode(d, 0x160); }), "160MB/s"},
        {text([](char* d) { return decode_getStringSCSITargetRunningMode(d, 160); }), "0MB/s"},
        {text([](char* d) { return decode_getStringSCSITargetBusWidth(d, 2); }), "Wide"},
        {text([](char* d) { return decode_getStringSCSITargetStatus(d, 2, 7); }), "7 Active"},
        {text([](char* d) { return decode_getStringSCSITargetStatus(d, 0, 7); }), "7 "},
        {text([](char* d) { return decode_getStringSCSIPortSetTermCtl(d, 3); }), "ON"},
        {text([](char* d) { return decode_getStringSCSIPortSetTermCtl(d, 2); }), "OFF"},
        {text([](char* d) { return decode_getStringSCSIPortSetDVCtl(d, 0); }), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(PortText, NullDestinationWritesNothing) {
    // A valid list with nothing in it, since the end mark comes first. The null destination is
    // then the one thing wrong in the call that uses it.
    const uint16_t list[8] = {0xFFFF};
    EXPECT_EQ(decod_getStringFCPortWWN(nullptr, 1), I2_RC_OPERATION_FAILED);
    EXPECT_EQ(decode_getStringFCTSupportedCOS(nullptr, list), I2_RC_OPERATION_FAILED);
    // Holds a known text to show that a null list is refused before anything is written, not after
    // the destination has been emptied.
    char dst[8] = "keep";
    EXPECT_EQ(decode_getStringFCTSupportedCOS(dst, nullptr), I2_RC_OPERATION_FAILED);
    EXPECT_STREQ(dst, "keep");
    // The port text functions answer a null pointer with I2_RC_OPERATION_FAILED, unlike the
    // front-end lookup below, which answers with I2_RC_INVALID_PARAMETER. Callers cannot test for
    // one code across both.
    EXPECT_EQ(decode_getStringSCSITargetStatus(nullptr, 2, 7), I2_RC_OPERATION_FAILED);
    EXPECT_EQ(decod_getStringFCSupportedSpeed(nullptr, 1), I2_RC_OPERATION_FAILED);
}

// A controller information record of page 0 for controller ID, LENGTH data bytes.
Bytes controllerRecord(uint16_t id, uint16_t length, uint8_t frontEnd) {
    // LENGTH leaves out the four header bytes, just as in the record itself, so 400 data bytes
    // make a record of 404.
    Bytes record(4 + length);
    record.u16(0, 0).u16(2, length).u16(4, id);
    // Byte 306 exists only from 303 data bytes on. With 302 the record has bytes 0 to 305, and the
    // front-end type is left out rather than written past the end.
    if (4 + length > 306) record.u8(306, frontEnd);
    return record;
}

TEST(FrontendType, ByteOfControllerZerosFirstPage) {
    uint8_t type = 0;
    Reply reply;
    reply.add(controllerRecord(0, 400, 4));
    // The later checks use the type this call stores, so the test stops here if the lookup fails.
    ASSERT_EQ(decod_getFrontendType(&type, reply.data(), reply.size()), I2_RC_NO_ERROR);
    EXPECT_EQ(type, 4);

    Reply other;
    // The same record under controller id 1 is not accepted in place of controller 0's, even
    // though it is the only one in the reply.
    other.add(controllerRecord(1, 400, 4));
    EXPECT_EQ(decod_getFrontendType(&type, other.data(), other.size()), I2_RC_NOT_FOUND);

    // A record that ends before byte 306 has no front-end type.
    Reply shortRecord;
    // One data byte short of reaching the type. The controller is found, but the field lies beyond
    // its record, which gives a different error from a missing controller.
    shortRecord.add(controllerRecord(0, 302, 4));
    // Replaces the 4 left by the successful call, so the check below can tell an untouched output
    // from a stored one.
    type = 9;
    EXPECT_EQ(decod_getFrontendType(&type, shortRecord.data(), shortRecord.size()),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(decod_getFrontendType(&type, nullptr, 0), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_getFrontendType(nullptr, reply.data(), reply.size()), I2_RC_INVALID_PARAMETER);
}

}  // namespace
