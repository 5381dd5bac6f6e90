// Image files and their checks against the simulated controller: the check
// flow over built images, the scans for init-string, CPLD and USB parts, the
// generic header calls and cksum32.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "testing/flash_images.h"
#include "platform/process/child_process.h"
#include "testing/simulated_storage.h"
#include "testing/temp_dir.h"
#include "tidecore/i2_flash.h"
#include "tidecore/image_header.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

// An image of family 0x43 that the controller-match check takes.
ControllerImageSpec family43() {
    ControllerImageSpec s;
    s.boardCode = 0x8870;
    // Only the high byte, the family, has to agree with the controller: 0x4300 passes on a 0x43D3,
    // while 0x4200 is refused there.
    s.productId = 0x4300;
    return s;
}

// The simulated controller is not started in a SetUp, because some calls work on the file alone
// and take no device. A test that calls check or passes dev() must start one first.
class FlashImages : public ::testing::Test {
protected:
    void start(uint16_t product) {
        // The old simulation is destroyed before the new one is built. A plain assignment would
        // build the new one first, and both would exist at once.
        storage.reset();
        SimSubsystemModel m;
        // The model has its product changed before the simulation is made from it; the front
        // controller is the one the tests address as 1.
        m.controllers.front().set("productId", product);
        storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{m});
    }
    static uint64_t dev() { return SimulatedStorage::device(); }

    FlashImageParam param(const std::string& path, uint16_t product) {
        // All other fields start at zero, so whatever a test later finds in them was put there by
        // the call.
        FlashImageParam p{};
        p.rpf_uTransfer.rpf_u16ProductId = product;
        // A path longer than the field is cut and still ends in a zero byte.
        std::snprintf(p.rpf_uTransfer.rpf_u8ImageFilePath, sizeof p.rpf_uTransfer.rpf_u8ImageFilePath, "%s",
                      path.c_str());
        return p;
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Writing under a name already used replaces the content. Tests rely on this to shorten a
        // file while an earlier param still points at it.
        writeImageFile(dir.file(name), bytes);
        return dir.file(name);
    }

    // The caller's flow: the USB and CPLD part information, then the check.
    uint32_t check(FlashImageParam& p, UsbImageParam& usb, CpldImageParam& cpld, FdlCheckParam fdl = {}) {
        // The USB information comes first because the CPLD scan takes it as input and counts the
        // USB size into the bytes it skips.
        EXPECT_EQ(i2_getUSBImageInfo(&p, &usb), I2_RC_NO_ERROR);
        // The result is dropped on purpose: an image without a CPLD part for the controller gives
        // an error here, and such an image may still pass the check that follows.
        i2_getCPLDImageInfoEx(dev(), 1, &p, &cpld, &usb);
        return i2_checkFlashImageEx(dev(), 1, &p, &usb, &cpld, &fdl);
    }

    std::unique_ptr<SimulatedStorage> storage;
    TempDir dir{"flash-images"};
};

// ---- The check flow ----------------------------------------------------------------

TEST_F(FlashImages, TheCheckFlowAcceptsOnlyImagesThatFitTheController) {
    struct Case {
        const char* name;
        uint16_t controller;
        ControllerImageSpec spec;
        size_t cutTo;      // 0: the whole file
        bool zeroCrc;      // header CRC set to 0
        const char* file;
        uint32_t rc;
    };
    // Starts from the good image and changes one thing, so a refused row is refused for that
    // change alone.
    auto with = [](auto change) {
        ControllerImageSpec s = family43();
        change(s);
        return s;
    };
    ControllerImageSpec f42;
    // This spec keeps its defaults instead of family43 and is run on a 0x42D5 controller. The two
    // numbers are the products of its CPLD parts.
    f42.cpld42 = {0x42D6, 0x42D5};
    ControllerImageSpec f42Unmarked = f42;
    // The same parts without their trailer turn an accepted image into a CRC mismatch, so the
    // trailer decides how the bytes of the parts enter the check.
    f42Unmarked.cpld42Marked = false;
    ControllerImageSpec f42Tail;
    // The zero byte is added by hand, since a string made from a literal stops before its
    // terminator.
    f42Tail.bodyTail = std::string("Corvane") + '\0';
    // The cut rows differ by what is left. 1000 bytes keep the 128-byte header and some body, so
    // the CRC fails; 100 bytes don't hold the header, and 128 bytes hold nothing else, so both are
    // invalid, the latter even with its CRC zeroed. The rows with a marker in the last bytes are
    // good images in which a scan finds the start of a part but no room for the rest.
    const Case cases[] = {
        {"good", 0x43D3, family43(), 0, false, "fw.img", 0},
        {"wrong CRC", 0x43D3, with([](auto& s) { s.badCrc = true; }), 0, false, "fw.img", I2_RC_FLASH_IMAGE_CRC_MISMATCH},
        {"wrong family", 0x43D3, with([](auto& s) { s.productId = 0x4200; }), 0, false, "fw.img",
         I2_RC_INVALID_FLASH_IMAGE},
        {"truncated body", 0x43D3, family43(), 1000, false, "fw.img", I2_RC_FLASH_IMAGE_CRC_MISMATCH},
        {"shorter than its header", 0x43D3, family43(), 100, false, "fw.img", I2_RC_INVALID_FLASH_IMAGE},
        {"header only with CRC 0", 0x43D3, family43(), 128, true, "fw.img", I2_RC_INVALID_FLASH_IMAGE},
        {"init-string marker in the last bytes", 0x43D3, with([](auto& s) { s.bodyTail = "PMC_PARTxx\x04"; }), 0,
         false, "fw.img", 0},
        {"CPLD trailer in the last bytes", 0x42D5, f42Tail, 0, false, "fw.img", 0},
        {"family 0x42 with its CPLD parts", 0x42D5, f42, 0, false, "fw.img", 0},
        {"family 0x42, parts without trailer", 0x42D5, f42Unmarked, 0, false, "fw.img",
         I2_RC_FLASH_IMAGE_CRC_MISMATCH},
        {"USB and CPLD parts", 0x43D3, with([](auto& s) {
             s.cpld = {{0x4300, 1, 1000}, {0x4500, 2, 700}};
             s.usb = UsbPartSpec{};
         }),
         0, false, "fw.img", 0},
        {"USB marker in the last bytes", 0x43D3, with([](auto& s) { s.bodyTail = "USB_PART"; }), 0, false, "fw.img",
         0},
        {"a bare FDL image", 0x43D3, family43(), 0, false, "fw.fdl", 0},
        {"neither img nor fdl", 0x43D3, family43(), 0, false, "fw.bin", I2_RC_INVALID_FLASH_IMAGE},
        {"a family without controller images", 0x48D1, family43(), 0, false, "fw.img",
         I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT},
    };
    // No row uses product 0, so the first one always starts a controller. Later rows restart it
    // only when their product differs from the one running.
    uint16_t running = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.controller != running) start(running = c.controller);
        std::vector<uint8_t> bytes = buildControllerImage(c.spec).bytes;
        if (c.cutTo) bytes.resize(c.cutTo);
        // The header keeps its CRC in bytes 44 to 47. This comes after the cut, which in the row
        // that uses it leaves 128 bytes, enough to hold them.
        if (c.zeroCrc) std::memset(&bytes[44], 0, 4);
        FlashImageParam p = param(write(c.file, bytes), c.controller);
        UsbImageParam usb{};
        CpldImageParam cpld{};
        EXPECT_EQ(check(p, usb, cpld), c.rc);
        // param left the flag at 0, so a 1 was set by the check. It is tested for accepted .img
        // files only, not for the .fdl row.
        if (c.rc == 0 && std::string(c.file) == "fw.img") {
            EXPECT_EQ(p.rpf_uTransfer.rpf_u8IsNeedSendHeader, 1);
        }
        std::remove(dir.file(c.file).c_str());
    }
}

TEST_F(FlashImages, TheImageSizeOfTheFdlRecordBoundsTheCrcRange) {
    start(0x43D3);
    const BuiltImage image = buildControllerImage(family43());
    FlashImageParam p = param(write("fw.img", image.bytes), 0x43D3);
    UsbImageParam usb{};
    CpldImageParam cpld{};
    // The size counts from the end of the 128-byte header. One byte less leaves the range
    // incomplete and the CRC no longer agrees.
    const uint32_t body = static_cast<uint32_t>(image.imageEnd - 128);
    EXPECT_EQ(check(p, usb, cpld, {1, body}), I2_RC_NO_ERROR);
    EXPECT_EQ(check(p, usb, cpld, {1, body - 1}), I2_RC_FLASH_IMAGE_CRC_MISMATCH);
    // An end beyond the file is refused, never read.
    EXPECT_EQ(check(p, usb, cpld, {1, body + 1}), I2_RC_INVALID_FLASH_IMAGE);
    // With the first field set, a size of 0 is refused and does not mean "no bound". Leaving both
    // fields zero, as check does by default, is what leaves the range unbounded by the record.
    EXPECT_EQ(check(p, usb, cpld, {1, 0}), I2_RC_INVALID_FLASH_IMAGE);
}

TEST_F(FlashImages, TheHeaderIsLeftOutForControllersThatTakeTheirImageWithoutIt) {
    SimSubsystemModel m;
    m.controllers.front().patches.push_back({1, 14, {5, 2}});  // page-1 bytes 14-15
    // Built here and not through start, which would replace the patched model by a plain one.
    storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{m});
    FlashImageParam p = param(write("fw.img", buildControllerImage(family43()).bytes), 0x43D3);
    UsbImageParam usb{};
    CpldImageParam cpld{};
    // 7 is neither of the values the check gives, so the 0 found afterwards proves that the flag
    // was written and not just left alone.
    p.rpf_uTransfer.rpf_u8IsNeedSendHeader = 7;
    EXPECT_EQ(check(p, usb, cpld), I2_RC_NO_ERROR);
    EXPECT_EQ(p.rpf_uTransfer.rpf_u8IsNeedSendHeader, 0);
}

// ---- The part scans ---------------------------------------------------------------

TEST_F(FlashImages, InitStringPartsAreFoundUpToSixWithTheirProducts) {
    start(0x43D3);
    ControllerImageSpec s = family43();
    // Seven parts, one more than is reported; the last, 0x45D2, must be missing from the result
    // without making the image bad.
    s.initStrings = {0x43D1, 0x43D2, 0x43D3, 0x44D1, 0x44D2, 0x45D1, 0x45D2};
    const BuiltImage image = buildControllerImage(s);
    FlashImageParam p = param(write("fw.img", image.bytes), 0x43D3);
    UsbImageParam usb{};
    CpldImageParam cpld{};
    ASSERT_EQ(check(p, usb, cpld), I2_RC_NO_ERROR);
    const InitStringInfo& info = p.rpf_ipiInitString;
    EXPECT_EQ(info.rpi_u32TotalInitStringCount, 6u);
    // The count byte lies at 10 of the FDL, which here follows the 128-byte header: 128 + 10 =
    // 138.
    EXPECT_EQ(info.rpi_u32FDLCountPosition, 138u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(info.rpi_u16ProdId[i], s.initStrings[i]);
        EXPECT_EQ(info.rpi_u16PartPosition[i], image.initStringAt[i]);
    }

    // The bare FDL image: the count byte at 10; a part cut off by the file's
    // end is not taken.
    std::vector<uint8_t> fdl(image.bytes.begin() + 128, image.bytes.begin() + 128 + 256 + 8216 + 100);
    FlashImageParam f = param(write("fw.fdl", fdl), 0x43D3);
    ASSERT_EQ(check(f, usb, cpld), I2_RC_NO_ERROR);
    // The cut leaves only the first of the seven parts whole.
    EXPECT_EQ(f.rpf_ipiInitString.rpi_u32TotalInitStringCount, 1u);
    EXPECT_EQ(f.rpf_ipiInitString.rpi_u32FDLCountPosition, 10u);
}

TEST_F(FlashImages, TheUsbPartIsReadFromItsHeaderAndOnlyWhenItLiesInTheFile) {
    ControllerImageSpec s = family43();
    s.usb = UsbPartSpec{};
    std::vector<uint8_t> bytes = buildControllerImage(s).bytes;
    FlashImageParam p = param(write("fw.img", bytes), 0x43D3);
    UsbImageParam usb{};
    // No controller is started: this call takes no device and reads the file alone.
    ASSERT_EQ(i2_getUSBImageInfo(&p, &usb), I2_RC_NO_ERROR);
    EXPECT_EQ(usb.usb_u32checkUSB, 1u);
    EXPECT_EQ(usb.usb_u32USBImagesize, 2048u);
    EXPECT_EQ(usb.usb_u8VersionMajor, 3);
    EXPECT_EQ(usb.usb_u32VersionFourth, 1u);
    EXPECT_EQ(usb.usb_u16VendorId, 0x1A2B);
    EXPECT_EQ(usb.usb_u16ProductId, 0x3C4D);
    EXPECT_STREQ(usb.usb_achProductName, "Veltrix Bridge");
    EXPECT_EQ(usb.usb_u32Source, 1u);

    // A part whose firmware would run past the end of the file is not taken.
    bytes.resize(bytes.size() - 1);
    write("fw.img", bytes);
    UsbImageParam cut{};
    // Values the call would not produce show what it touches. The size is set to 0, but the flag
    // keeps its 9, so a caller has to clear the flag beforehand or go by the size.
    cut.usb_u32checkUSB = 9;
    cut.usb_u32USBImagesize = 77;
    ASSERT_EQ(i2_getUSBImageInfo(&p, &cut), I2_RC_NO_ERROR);
    EXPECT_EQ(cut.usb_u32checkUSB, 9u);
    EXPECT_EQ(cut.usb_u32USBImagesize, 0u);
}

TEST_F(FlashImages, TheCpldPartOfTheControllerIsTheFirstOfItsFamilyAndChip) {
    struct Case {
        const char* name;
        std::vector<CpldPartSpec> parts;
        size_t cut;  // bytes taken off the end
        uint8_t chipType;
        // count and total cover all parts found, whatever their family or chip; size is that of
        // the matching part, or 0 when none matches.
        uint32_t rc, count, total, size, skip;
    };
    const uint32_t usb = 2048;
    // In the first row total is 300 + 1000 + 50 = 1350, and the second part wins over the third,
    // which matches as well. Its skip is 2048 + 128 for the USB part, 300 + 128 for the part
    // before it and 128 for its own header, 2732 in all. Without a match, the skip runs past every
    // part: 2048 + 128 + 1128 = 3304 in the second row. Chip type 3 has bit 1 set, which turns a
    // missing match into success with size 0.
    const Case cases[] = {
        {"the second part matches", {{0x4500, 1, 300}, {0x4300, 1, 1000}, {0x4300, 1, 50}}, 0, 1, 0, 3, 1350, 1000,
         usb + 128 + 300 + 128 + 128},
        {"no part of this chip", {{0x4300, 2, 1000}}, 0, 1, I2_RC_NO_CPLD_PART_FOR_CONTROLLER, 1, 1000, 0, usb + 128 + 1128},
        {"chip type bit 1: any answer will do", {{0x4500, 1, 300}}, 0, 3, 0, 1, 300, 0, usb + 128 + 428},
        {"a part cut off by the file's end", {{0x4300, 1, 1000}}, 2048 + 128 + 1, 1, I2_RC_NO_CPLD_PART_FOR_CONTROLLER,
         0, 0, 0, usb + 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerImageSpec s = family43();
        s.cpld = c.parts;
        s.usb = UsbPartSpec{};
        std::vector<uint8_t> bytes = buildControllerImage(s).bytes;
        bytes.resize(bytes.size() - c.cut);
        FlashImageParam p = param(write("fw.img", bytes), 0x43D3);
        UsbImageParam u{};
        // Filled by hand and not by i2_getUSBImageInfo, so the USB size is 2048 in the row with
        // the cut file too, and its skip remains 2048 + 128.
        u.usb_u32checkUSB = 1;
        u.usb_u32USBImagesize = usb;
        CpldImageParam cpld{};
        uint8_t page0[1048] = {}, page1[144] = {};
        // The scan takes the family from page-0 byte 305 and the chip type from page-1 byte 82.
        // Handing in the pages directly lets this test do without a controller.
        page0[305] = 0x43;
        page1[82] = c.chipType;
        EXPECT_EQ(i2_getCPLDImageInfo(&p, &cpld, &u, page0, page1), c.rc);
        EXPECT_EQ(cpld.cpld_u32Count, c.count);
        EXPECT_EQ(cpld.cpld_u32TotalImageSize, c.total);
        EXPECT_EQ(cpld.cpld_u32cpldImagesize, c.size);
        EXPECT_EQ(cpld.cpld_u32totalskipsize, c.skip);
        // Size 0 means no part was chosen, so there is no product to compare.
        if (c.size) {
            EXPECT_EQ(cpld.cpld_u32ProductId, 0x4300u);
        }
    }
}

TEST_F(FlashImages, HeaderAndFdlInformationComeFromTheFileWithinItsBytes) {
    start(0x43D3);
    const std::vector<uint8_t> bytes = buildControllerImage(family43()).bytes;
    FlashImageParam p = param(write("fw.img", bytes), 0x43D3);
    uint8_t out[256];
    // The fill shows where the copy ends.
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(i2_getFlashImageHeader(dev(), 1, &p, out), I2_RC_NO_ERROR);
    EXPECT_EQ(std::memcmp(out, bytes.data(), 128), 0);
    EXPECT_EQ(out[128], 0xEE);  // 128 bytes for family 0x43
    // The product in the param, not the running controller, decides the header's length: the same
    // file now gives 256 bytes. An output buffer must therefore have room for 256.
    p.rpf_uTransfer.rpf_u16ProductId = 0x48D1;
    ASSERT_EQ(i2_getFlashImageHeader(dev(), 1, &p, out), I2_RC_NO_ERROR);
    EXPECT_EQ(std::memcmp(out, bytes.data(), 256), 0);

    // The FDL header: at byte 0 of a bare FDL file.
    std::vector<uint8_t> fdl(bytes.begin() + 128, bytes.end());
    FlashImageParam f = param(write("fw.fdl", fdl), 0x43D3);
    FdlImageInfo info{};
    ASSERT_EQ(i2_getFDLImageInfo(&f, &info), I2_RC_NO_ERROR);
    EXPECT_EQ(info.fii_u8Flag, 1);
    // The size reported is that of the whole bare file.
    EXPECT_EQ(info.fii_u32Size, fdl.size());
    // 40 bytes are too few for the FDL header, which counts as a failed read and not as an invalid
    // image.
    fdl.resize(40);
    write("fw.fdl", fdl);
    EXPECT_EQ(i2_getFDLImageInfo(&f, &info), I2_RC_FAILED_TO_READ_FILE);
    // Back to the family with 128 bytes, of which the file below has only 100.
    p.rpf_uTransfer.rpf_u16ProductId = 0x43D3;
    write("fw.img", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
    EXPECT_EQ(i2_getFlashImageHeader(dev(), 1, &p, out), I2_RC_FAILED_TO_READ_FILE);
    FlashImageParam missing = param(dir.file("none.img"), 0x43D3);
    EXPECT_EQ(i2_getFlashImageHeader(dev(), 1, &missing, out), I2_RC_FILE_IS_NOT_FOUND);
}

TEST_F(FlashImages, AWebApiImageMustBeLongerThanItsHeaderAndOfTheWebApiFamily) {
    start(0x43D3);
    struct Case {
        uint32_t productType;
        size_t size;
        uint32_t rc;
    };
    // 256 bytes are the header and nothing more, so 257 is the least size accepted. Families 0x48
    // and 0x49 both pass whatever their low byte, although the param names 0x4912 in each row;
    // 0x4A does not.
    const Case cases[] = {
        {0x4912, 256, I2_RC_INVALID_FLASH_IMAGE},
        {0x4912, 257, 0},
        {0x4801, 5000, 0},
        {0x4A01, 5000, I2_RC_INVALID_FLASH_IMAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The name ends in .bin, which the check for controller images refuses but this one takes.
        FlashImageParam p = param(write("web.bin", buildCvxfImage(c.productType, c.size)), 0x4912);
        uint8_t header[256] = {};
        EXPECT_EQ(i2_checkCVXFFlashImage(dev(), 1, &p, header), c.rc);
    }
}

// ---- The generic header -----------------------------------------------------------

TEST_F(FlashImages, GenericHeadersAndFlashMapsAreAppendedReadAndPrinted) {
    ImgHeader h{};
    h.ih_u32CvxSignature = IH_CVX_SIGNATURE;
    h.ih_u32ImageSize = 4096;
    h.ih_u8CheckSumType = 1;
    // The year is stored as an offset from 2000, so 7 is printed as 2007.
    h.ih_u8BuildYear = 7;
    // The map is appended right behind the header, and reading it back goes by this offset, so it
    // has to be the place where the header ends.
    h.ih_u32FlashMapHeaderOffset = 256;
    // Twelve bytes are the text without its terminator; the zeroed struct provides that.
    std::memcpy(h.ih_achCvxString, "firmware 7.1", 12);
    FlashMapHeader map{};
    map.fmh_u32PartitionCount = 1000;  // more than the map holds: only 64 are printed
    std::memcpy(map.fmh_aPartitions[0].fp_achName, "kernel", 6);
    map.fmh_aPartitions[0].fp_u32Length = 0x2000;
    const std::string path = dir.file("generic.bin");
    ASSERT_EQ(ih_WriteImgHeader(path.c_str(), &h), IH_OK);
    ASSERT_EQ(ih_WriteFlashMapHeader(path.c_str(), &map), IH_OK);

    ImgHeader back{};
    FlashMapHeader mapBack{};
    ASSERT_EQ(ih_ReadImgHeader(path.c_str(), &back, 0), IH_OK);
    EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);
    // Needs the header read just before, as the map is located through it.
    ASSERT_EQ(ih_ReadFlashMapHeader(path.c_str(), &back, &mapBack), IH_OK);
    EXPECT_EQ(std::memcmp(&mapBack, &map, sizeof map), 0);
    // From byte 2100 on, no whole header is left in the file, which is told apart from a file that
    // can't be opened.
    EXPECT_EQ(ih_ReadImgHeader(path.c_str(), &back, 2100), IH_READ_FAILED);
    EXPECT_EQ(ih_ReadImgHeader(dir.file("none").c_str(), &back, 0), IH_OPEN_FAILED);

    ::testing::internal::CaptureStdout();
    ih_PrintImgHeader(&h);
    ih_PrintFlashMapHeader(&map);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("  CvxSignature = 0xab105acd\n"), std::string::npos);
    EXPECT_NE(printed.find("  Image Size = 4096 (0x1000)\n"), std::string::npos);
    EXPECT_NE(printed.find("  CvxString = firmware 7.1"), std::string::npos);
    EXPECT_NE(printed.find("  Build Year = 2007\n"), std::string::npos);
    EXPECT_NE(printed.find("Flash Partition Count = 1000\n"), std::string::npos);
    EXPECT_NE(printed.find("[0] Name = kernel, Type = 0, Address = 0x0, Length = 0x2000"), std::string::npos);
    // The count is printed as stored, 1000, but the list ends with index 63, the last entry the
    // map holds.
    EXPECT_NE(printed.find("[63] Name = "), std::string::npos);
    EXPECT_EQ(printed.find("[64] Name = "), std::string::npos);
    EXPECT_NE(printed.find(std::string(80, '-') + "\n"), std::string::npos);
}

TEST(ImageHeaderChecks, ValuesAreValidInTheirRanges) {
    struct Case {
        // The five checks share one signature, so a single table can drive them.
        int (*check)(uint32_t);
        std::vector<uint32_t> valid, invalid;
    };
    // Each range is tried at its edges and just outside them. The product types are not one range:
    // 2 and 7 to 127 are gaps, and 0x4801, a type the web API images use, is not valid in a
    // generic header.
    const Case cases[] = {
        {ih_ValidateCheckSumType, {1, 2}, {0, 3}},
        {ih_ValidateCompressionFormat, {1, 5}, {0, 6}},
        {ih_ValidateFlashType, {1, 30}, {0, 31}},
        {ih_ValidateProductType, {1, 3, 4, 5, 6, 128, 129}, {0, 2, 7, 127, 130, 0x4801}},
        {ih_ValidateCvxSignature, {0xAB105ACD}, {0, 0xAB105ACC}},
    };
    for (const Case& c : cases) {
        for (uint32_t v : c.valid) EXPECT_EQ(c.check(v), 1) << v;
        for (uint32_t v : c.invalid) EXPECT_EQ(c.check(v), 0) << v;
    }
}

TEST_F(FlashImages, Cksum32IsThePosixCksumOfTheRange) {
    std::vector<uint8_t> bytes = buildCvxfImage(0x4801, 20000);
    const std::string path = write("range.bin", bytes);
    // The system's cksum over the same bytes.
    const std::string part = write("part.bin", std::vector<uint8_t>(bytes.begin() + 100, bytes.begin() + 17000));
    // cksum prints the checksum, the size and the name; stoul stops at the first space and so
    // takes the checksum alone.
    auto systemCksum = [](const std::string& file) {
        platform::ChildSpec spec;
        spec.program = "/usr/bin/cksum";
        spec.arguments = {file};
        const platform::ChildResult r = platform::runChild(spec);
        EXPECT_TRUE(r.succeeded()) << r.describe();
        return static_cast<uint32_t>(std::stoul(r.standardOutput));
    };
    EXPECT_EQ(cksum32(path.c_str(), 0, 20000), systemCksum(path));
    EXPECT_EQ(cksum32(path.c_str(), 0, 50000), systemCksum(path));  // the file ends first
    // part.bin holds bytes 100 to 16999, which is 17000 - 100 = 16900 bytes, so offset and length
    // are both put to the test.
    EXPECT_EQ(cksum32(path.c_str(), 100, 16900), systemCksum(part));
    // An empty range leaves the register at 0, and the final complement makes it 0xFFFFFFFF.
    EXPECT_EQ(cksum32(path.c_str(), 30, 0), 0xFFFFFFFFu);
    // A file that can't be opened gives 0, which a caller can't tell from a range whose checksum
    // happens to be 0.
    EXPECT_EQ(cksum32(dir.file("none").c_str(), 0, 10), 0u);
}

}  // namespace
