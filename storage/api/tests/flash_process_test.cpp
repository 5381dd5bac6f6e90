// The flash process end to end against the simulated subsystem: the lock,
// the pieces of a transfer, the device's own checks, programming with its
// progress and the new version, the CPLD and EFI paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/transport/transport_clock.h"
#include "testing/flash_images.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_handlers.h"
#include "testing/temp_dir.h"
#include "tidecore/i2_flash.h"
#include "tidecore/i2_services.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

constexpr uint16_t kWebApiProduct = 0x48D1;

uint32_t be32(const std::vector<uint8_t>& cdb, size_t at) {
    return uint32_t{cdb[at]} << 24 | uint32_t{cdb[at + 1]} << 16 | uint32_t{cdb[at + 2]} << 8 | cdb[at + 3];
}

// The firmware completion key of a refusal (ASC << 8 | ASCQ for ASCQs from 0x50).
uint32_t firmwareKey(uint32_t rc) {
    if (!isCMICErrorCode(rc)) return 0;
    return getCMICErrorAscq(rc) >= 0x50 ? uint32_t{getCMICErrorAsc(rc)} << 8 | getCMICErrorAscq(rc)
                                        : getCMICErrorAscq(rc);
}

class FlashProcess : public ::testing::Test {
protected:
    void start(uint16_t product, uint8_t enclosureCode = 0) {
        storage.reset();
        SimSubsystemModel m;
        m.controllers.front().set("productId", product);
        if (enclosureCode) m.storage.enclosures.at(0).info.setNumber("productCode", enclosureCode);
        storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{m});
    }
    void TearDown() override {
        // The library's lock records outlive a test; leave them free.
        i2_finalizeFlashProcess(dev(), 1);
        i2_finalizeCPLDProcess(dev(), 1);
    }
    SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }

    FlashImageParam param(const std::string& name, const std::vector<uint8_t>& bytes, uint16_t product) {
        writeImageFile(dir.file(name), bytes);
        FlashImageParam p{};
        p.rpf_uTransfer.rpf_u16ProductId = product;
        std::snprintf(p.rpf_uTransfer.rpf_u8ImageFilePath, sizeof p.rpf_uTransfer.rpf_u8ImageFilePath, "%s",
                      dir.file(name).c_str());
        return p;
    }

    // The sub-operations of 0x1D01 the device saw, and the size the first start announced.
    std::vector<uint8_t> controls() {
        std::vector<uint8_t> ops;
        for (const auto& r : sim().recorded(0x1D01)) ops.push_back(r.cdb[14]);
        return ops;
    }
    uint32_t announced() {
        for (const auto& r : sim().recorded(0x1D01))
            if (r.cdb[14] == 0) return be32(r.cdb, 6);
        return 0;
    }
    // The payload of every 0x1D02 piece, with its framing checked.
    std::vector<std::vector<uint8_t>> pieces(uint8_t key) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& r : sim().recorded(0x1D02)) {
            EXPECT_EQ(r.cdb[4], key);
            EXPECT_EQ(size_t{r.cdb[10]} << 8 | r.cdb[11], r.dataOut.size());
            uint32_t length = 0;
            std::memcpy(&length, &r.dataOut[32], 4);
            EXPECT_EQ(length + 64u, r.dataOut.size());
            out.emplace_back(r.dataOut.begin() + 64, r.dataOut.end());
        }
        return out;
    }
    std::array<uint8_t, 4> version() {
        uint8_t info[192] = {};
        const uint8_t selector[2] = {0, 0};
        EXPECT_EQ(i2_getFlashImageVersionInfo(dev(), 1, selector, info, sizeof info), I2_RC_NO_ERROR);
        return {info[64], info[65], info[66], info[67]};
    }

    std::unique_ptr<SimulatedStorage> storage;
    TempDir dir{"flash-process"};
};

TEST_F(FlashProcess, AnImageTravelsInPiecesOfAtMost60000Bytes) {
    struct Case {
        size_t size;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        {60000, {60000}},
        {60001, {60000, 1}},
        {120000, {60000, 60000}},
        {120001, {60000, 60000, 1}},
        {257, {257}},
    };
    start(kWebApiProduct);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        sim().clearRecord();
        const std::vector<uint8_t> image = buildCvxfImage(0x4912, c.size);
        FlashImageParam p = param("web.bin", image, kWebApiProduct);
        ConfigLockRecord lock{};
        ASSERT_EQ(i2_initializeFlashProcessEx(dev(), 1, &lock), I2_RC_NO_ERROR);
        ASSERT_EQ(lock.rdl_u8Locked, 1);
        ASSERT_EQ(i2_transferCVXFFlashImage(dev(), 1, &p, &lock), I2_RC_NO_ERROR);
        EXPECT_EQ(announced(), c.size);
        std::vector<size_t> lengths;
        std::vector<uint8_t> stream;
        for (const auto& piece : pieces(lock.rdl_u8LockKey)) {
            lengths.push_back(piece.size());
            stream.insert(stream.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(lengths, c.pieces);
        EXPECT_EQ(stream, image);
        EXPECT_EQ(i2_verifyFlashImageEx(dev(), 1, &p, &lock), I2_RC_NO_ERROR);
        EXPECT_EQ(i2_finalizeFlashProcessEx(dev(), 1, &lock), I2_RC_NO_ERROR);
        EXPECT_EQ(lock.rdl_u8Locked, 1);  // the caller's record is the caller's to clear
        EXPECT_FALSE(sim().lockState().held);
    }
}

TEST_F(FlashProcess, AControllerImageIsCheckedSentVerifiedAndFlashedWithItsProgress) {
    start(0x43D3, 0xD0);  // an enclosure that takes its init-string part
    ControllerImageSpec spec;
    spec.boardCode = 0x8870;
    spec.productId = 0x4300;
    spec.version = {3, 1, 4, 1};
    spec.initStrings = {0x44D1, 0x43D3, 0x45D2};
    spec.bodySize = 150000;
    spec.cpld = {{0x4300, 1, 1000}};
    spec.usb = UsbPartSpec{};
    const BuiltImage image = buildControllerImage(spec);
    FlashImageParam p = param("fw.img", image.bytes, 0x43D3);
    UsbImageParam usb{};
    CpldImageParam cpld{};
    FdlCheckParam fdl{};
    ASSERT_EQ(version(), (std::array<uint8_t, 4>{1, 0, 0, 0}));

    ASSERT_EQ(i2_initializeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
    ASSERT_EQ(i2_getUSBImageInfo(&p, &usb), I2_RC_NO_ERROR);
    i2_getCPLDImageInfoEx(dev(), 1, &p, &cpld, &usb);
    ASSERT_EQ(i2_checkFlashImageEx(dev(), 1, &p, &usb, &cpld, &fdl), I2_RC_NO_ERROR);
    sim().clearRecord();
    ASSERT_EQ(i2_transferFlashImage(dev(), 1, &p, &usb, &cpld, &fdl), I2_RC_NO_ERROR);

    // The header goes with the image; of the three init-string parts only the
    // controller's own, the second, and the FDL header counts it alone.
    const uint8_t key = sim().lockState().key;
    std::vector<uint8_t> stream;
    for (const auto& piece : pieces(key)) stream.insert(stream.end(), piece.begin(), piece.end());
    const size_t first = image.initStringAt[0], part = 8216;
    std::vector<uint8_t> expected(image.bytes.begin(), image.bytes.begin() + first);
    expected[138] = 1;
    expected.insert(expected.end(), image.bytes.begin() + first + part, image.bytes.begin() + first + 2 * part);
    expected.insert(expected.end(), image.bytes.begin() + first + 3 * part, image.bytes.begin() + image.imageEnd);
    EXPECT_EQ(announced(), image.imageEnd - 2 * part);
    EXPECT_EQ(stream.size(), expected.size());
    EXPECT_TRUE(stream == expected);

    // The device takes the assembled image, then flashes it on its own clock.
    int dummy = 0;
    ASSERT_EQ(i2_verifyFlashImage(dev(), 1, &dummy), I2_RC_NO_ERROR);
    ASSERT_EQ(i2_flashImage(dev(), 1), I2_RC_NO_ERROR);
    std::vector<uint64_t> seen;
    for (int poll = 0; poll < 20; ++poll) {
        uint64_t progress = 0;
        ASSERT_EQ(i2_getFlashProgress(dev(), 1, &progress), I2_RC_NO_ERROR);
        seen.push_back(progress);
        if (progress >= 100) break;
        sim().advanceDeviceTime(3);
    }
    EXPECT_EQ(seen, (std::vector<uint64_t>{0, 30, 60, 90, 100}));
    EXPECT_EQ(version(), (std::array<uint8_t, 4>{3, 1, 4, 1}));
    EXPECT_EQ(i2_finalizeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
    EXPECT_EQ(controls(), (std::vector<uint8_t>{0, 1, 4, 3}));
    EXPECT_FALSE(sim().lockState().held);
}

TEST_F(FlashProcess, TheDeviceRefusesAnImageThatDoesNotFitIt) {
    struct Case {
        const char* name;
        uint16_t controller;
        std::vector<uint8_t> image;
        const char* file;
        uint32_t key;
    };
    ControllerImageSpec badCrc;
    badCrc.boardCode = 0x8870;
    badCrc.productId = 0x4300;
    badCrc.badCrc = true;
    ControllerImageSpec otherProduct = badCrc;
    otherProduct.badCrc = false;
    otherProduct.productId = 0x45DB;
    const Case cases[] = {
        {"CRC-32 of another image", 0x43D3, buildControllerImage(badCrc).bytes, "fw.img", 0x8059},
        {"built for another product", 0x43D3, buildControllerImage(otherProduct).bytes, "fw.img", 0x8055},
        {"a web-API image of another family", kWebApiProduct, buildCvxfImage(0x4A01, 5000), "web.bin", 0x8055},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.controller);
        FlashImageParam p = param(c.file, c.image, c.controller);
        p.rpf_uTransfer.rpf_u8IsNeedSendHeader = 1;
        ConfigLockRecord lock{};
        UsbImageParam usb{};
        CpldImageParam cpld{};
        FdlCheckParam fdl{};
        ASSERT_EQ(i2_initializeFlashProcessEx(dev(), 1, &lock), I2_RC_NO_ERROR);
        ASSERT_EQ(c.controller == kWebApiProduct ? i2_transferCVXFFlashImage(dev(), 1, &p, &lock)
                                                 : i2_transferFlashImageEx(dev(), 1, &p, &lock, &usb, &cpld, &fdl),
                  I2_RC_NO_ERROR);
        int dummy = 0;
        EXPECT_EQ(firmwareKey(i2_verifyFlashImageEx(dev(), 1, &dummy, &lock)), c.key);
        EXPECT_NE(i2_flashImageExEx(dev(), 1, 4, &lock, &p), I2_RC_NO_ERROR);
        EXPECT_EQ(i2_finalizeFlashProcessEx(dev(), 1, &lock), I2_RC_NO_ERROR);
        EXPECT_EQ(version(), (std::array<uint8_t, 4>{1, 0, 0, 0}));
    }
}

TEST_F(FlashProcess, AFailedTransferStillFinalisesAndReleasesTheLock) {
    start(kWebApiProduct);
    SimHandler piece = *defaultHandlerTable().find(0x1D02);
    int n = 0;
    sim().setHandler(0x1D02, [&](SimulatedSubsystem& s, const SimCommand& c) {
        return ++n == 2 ? SimReply::fail(kFwInvalidParameter) : piece(s, c);
    });
    FlashImageParam p = param("web.bin", buildCvxfImage(0x4912, 200000), kWebApiProduct);
    ASSERT_EQ(i2_initializeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
    ASSERT_TRUE(sim().lockState().held);
    EXPECT_EQ(firmwareKey(i2_transferCVXFFlashImage(dev(), 1, &p, nullptr)), kFwInvalidParameter);
    EXPECT_EQ(sim().recorded(0x1D02).size(), 2u);  // nothing after the failing piece

    EXPECT_EQ(i2_finalizeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
    EXPECT_EQ(controls(), (std::vector<uint8_t>{0, 3}));
    EXPECT_FALSE(sim().lockState().held);
    EXPECT_FALSE(sim().flashState().open);
    // The record was cleared: a second finalise sends nothing.
    sim().clearRecord();
    EXPECT_EQ(i2_finalizeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
    EXPECT_TRUE(sim().recorded().empty());
}

TEST_F(FlashProcess, AnotherSessionsLockRefusesTheFlashAndLeavesTheVersion) {
    start(kWebApiProduct);
    I2LockInfo theirs{};
    ASSERT_EQ(i2_lock(dev(), 2, 3600, &theirs), I2_RC_NO_ERROR);
    FlashImageParam p = param("web.bin", buildCvxfImage(0x4912, 70000, {9, 9, 9}), kWebApiProduct);

    EXPECT_NE(i2_initializeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
    EXPECT_EQ(firmwareKey(i2_transferCVXFFlashImage(dev(), 1, &p, nullptr)), kFwInvalidLock);
    int dummy = 0;
    EXPECT_EQ(firmwareKey(i2_verifyFlashImage(dev(), 1, &dummy)), kFwInvalidLock);
    EXPECT_EQ(firmwareKey(i2_flashImage(dev(), 1)), kFwInvalidLock);
    EXPECT_TRUE(sim().flashState().image.empty());
    EXPECT_EQ(version(), (std::array<uint8_t, 4>{1, 0, 0, 0}));

    sim().clearRecord();
    EXPECT_EQ(i2_finalizeFlashProcess(dev(), 1), I2_RC_NO_ERROR);  // nothing held here
    EXPECT_TRUE(sim().recorded().empty());
    EXPECT_TRUE(sim().lockState().held);
    EXPECT_EQ(sim().lockState().key, theirs.li_u8Key);
    EXPECT_EQ(i2_unlock(dev(), 2, theirs.li_u8Key), I2_RC_NO_ERROR);
}

TEST_F(FlashProcess, TheCallersFinaliseNeverForcesAnotherLockFree) {
    start(kWebApiProduct);
    I2LockInfo theirs{};
    ASSERT_EQ(i2_lock(dev(), 2, 3600, &theirs), I2_RC_NO_ERROR);
    ConfigLockRecord mine{};
    EXPECT_EQ(i2_finalizeFlashProcessEx(dev(), 1, &mine), I2_RC_DEVICE_IS_BUSY);  // not held
    mine.rdl_u8Locked = 1;
    mine.rdl_u8LockKey = 1;  // byte 1 of a release request would force it
    EXPECT_EQ(i2_finalizeFlashProcessEx(dev(), 1, &mine), I2_RC_LOCK_NOT_OWNED);
    EXPECT_TRUE(sim().recorded(0x010A).empty());
    EXPECT_TRUE(sim().lockState().held);
    EXPECT_EQ(sim().lockState().key, theirs.li_u8Key);
    EXPECT_EQ(i2_unlock(dev(), 2, theirs.li_u8Key), I2_RC_NO_ERROR);
}

TEST_F(FlashProcess, TheSizeIsCheckedAgainstTheFileBeforeAndDuringTheTransfer) {
    start(0x43D3);
    ControllerImageSpec spec;
    spec.boardCode = 0x8870;
    spec.productId = 0x4300;
    const std::vector<uint8_t> bytes = buildControllerImage(spec).bytes;
    struct Case {
        const char* name;
        uint32_t cpldTotal, usbSize, checkUsb;
    };
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    const Case cases[] = {
        {"CPLD parts larger than the file", size + 1, 0, 0},
        {"a USB part larger than the file", 0, size, 1},
        {"nothing left to send", size, 0, 0},
    };
    ConfigLockRecord lock{};
    ASSERT_EQ(i2_initializeFlashProcessEx(dev(), 1, &lock), I2_RC_NO_ERROR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim().clearRecord();
        FlashImageParam p = param("fw.img", bytes, 0x43D3);
        p.rpf_uTransfer.rpf_u8IsNeedSendHeader = 1;
        UsbImageParam usb{};
        usb.usb_u32checkUSB = c.checkUsb;
        usb.usb_u32USBImagesize = c.usbSize;
        CpldImageParam cpld{};
        cpld.cpld_u32TotalImageSize = c.cpldTotal;
        FdlCheckParam fdl{};
        EXPECT_EQ(i2_transferFlashImageEx(dev(), 1, &p, &lock, &usb, &cpld, &fdl), I2_RC_FAILED_TO_READ_FILE);
        EXPECT_TRUE(sim().recorded(0x1D01).empty());
    }

    // A file that ends before the announced size has been sent.
    sim().clearRecord();
    FlashImageParam p = param("big.bin", buildCvxfImage(0x4912, 150000), kWebApiProduct);
    SimHandler control = *defaultHandlerTable().find(0x1D01);
    const std::string path = dir.file("big.bin");
    sim().setHandler(0x1D01, [&](SimulatedSubsystem& s, const SimCommand& c) {
        if (c.block[14] == 0) {
            EXPECT_EQ(::truncate(path.c_str(), 70000), 0);
        }
        return control(s, c);
    });
    EXPECT_EQ(i2_transferCVXFFlashImage(dev(), 1, &p, &lock), I2_RC_FAILED_TO_READ_FILE);
    EXPECT_EQ(sim().recorded(0x1D02).size(), 1u);
    EXPECT_EQ(i2_finalizeFlashProcessEx(dev(), 1, &lock), I2_RC_NO_ERROR);
}

TEST_F(FlashProcess, ACpldPartGoesAsOnePieceOfTheControllersPart) {
    struct Case {
        const char* name;
        uint16_t controller;
        ControllerImageSpec spec;
        CpldImageParam cpld;
        uint32_t rc;
        size_t payload;  // of the one 0x1D04 piece, 0: none sent
    };
    auto parts42 = [](std::vector<uint16_t> ids, bool marked = true) {
        ControllerImageSpec s;
        s.cpld42 = std::move(ids);
        s.cpld42Marked = marked;
        return s;
    };
    auto generic = [](uint32_t size) {
        ControllerImageSpec s;
        s.cpld = {{0x4300, 1, size}};
        return s;
    };
    const Case cases[] = {
        {"family 0x42, the walk ends at the controller's part", 0x42D5, parts42({0x42D6, 0x4242}), {}, 0, 32768},
        {"family 0x42 without the trailer", 0x42D5, parts42({0x42D6}, false), {}, I2_RC_INVALID_FLASH_IMAGE, 0},
        {"family 0x42, no part ends the walk", 0x42D5, parts42({0x4242}), {}, I2_RC_INVALID_FLASH_IMAGE, 0},
        {"a part of another family", 0x43D1, generic(1000), {0x4300, 1000, 0, 0, 1, 1000, 1}, 0, 1000},
        {"a part larger than one piece", 0x43D1, generic(70000), {0x4300, 70000, 0, 0, 1, 70000, 1},
         I2_RC_INVALID_FLASH_IMAGE, 0},
        {"parts beyond the file", 0x43D1, generic(1000), {0x4300, 1000, 0, 0, 1, 900000, 1},
         I2_RC_FAILED_TO_READ_FILE, 0},
        {"a product without CPLD updates", 0x43DB, generic(1000), {0x4300, 1000, 0, 0, 1, 1000, 1},
         I2_RC_CPLD_PRODUCT_NOT_SUPPORTED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.controller);
        const std::vector<uint8_t> bytes = buildControllerImage(c.spec).bytes;
        FlashImageParam p = param("fw.img", bytes, c.controller);
        UsbImageParam usb{};
        FdlCheckParam fdl{};
        ASSERT_EQ(i2_initializeCPLDProcess(dev(), 1), I2_RC_NO_ERROR);
        sim().clearRecord();
        EXPECT_EQ(i2_win_flashCPLDBin(dev(), 1, &p, &usb, &c.cpld, &fdl), c.rc);
        const auto sent = sim().recorded(0x1D04);
        ASSERT_EQ(sent.size(), c.payload ? 1u : 0u);
        if (c.payload) {
            EXPECT_EQ(sent[0].cdb[4], sim().lockState().key);
            const size_t at = c.controller == 0x42D5 ? bytes.size() - 2 * 32768 : bytes.size() - c.payload;
            EXPECT_TRUE(std::equal(sent[0].dataOut.begin() + 64, sent[0].dataOut.end(), bytes.begin() + at));
            EXPECT_EQ(sent[0].dataOut.size(), 64 + c.payload);
            uint8_t progress[76] = {};
            EXPECT_EQ(i2_getCPLDProgress(dev(), 1, progress), I2_RC_NO_ERROR);
            EXPECT_EQ(progress[64], 1);
        }
        EXPECT_EQ(i2_finalizeCPLDProcess(dev(), 1), I2_RC_NO_ERROR);
        EXPECT_FALSE(sim().lockState().held);
    }
}

TEST_F(FlashProcess, AnEfiFileIsSentWholeOnlyWhenItIsOne) {
    start(0x43D3);
    ASSERT_EQ(i2_initializeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
    FlashImageParam notEfi = param("efi.bin", buildEfiImage(70000, 1, 13), 0x43D3);
    EXPECT_EQ(i2_transferEFIFW(dev(), 1, &notEfi), I2_RC_INVALID_FLASH_IMAGE);
    EXPECT_TRUE(sim().recorded(0x1D01).empty());
    FlashImageParam efi = param("efi.bin", buildEfiImage(70000), 0x43D3);
    EXPECT_EQ(i2_transferEFIFW(dev(), 1, &efi), I2_RC_NO_ERROR);
    EXPECT_EQ(announced(), 70000u);
    EXPECT_EQ(pieces(sim().lockState().key).size(), 2u);
    int dummy = 0;
    EXPECT_EQ(i2_verifyFlashImage(dev(), 1, &dummy), I2_RC_NO_ERROR);
    EXPECT_EQ(i2_finalizeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
}

TEST_F(FlashProcess, CallsThatNeedNoDeviceAnswerWithoutOne) {
    start(0x43D3);
    EXPECT_EQ(i2_finalizeFlashProcess(dev(), 1), I2_RC_NO_ERROR);
    uint8_t buffer[191];
    const uint8_t selector[2] = {1, 2};
    EXPECT_EQ(i2_getFlashImageVersionInfo(dev(), 1, selector, buffer, sizeof buffer), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_TRUE(sim().recorded().empty());
    EXPECT_EQ(i2_verifyFlashImage(dev(), 1, nullptr), I2_RC_INVALID_PARAMETER);

    // After programming, a controller image gets 20 seconds on the clock; an
    // expander image none.
    std::vector<uint8_t> expander = buildCvxfImage(0x4912, 1000);
    std::memcpy(&expander[245], "09/23/22", 8);
    const struct {
        std::vector<uint8_t> bytes;
        std::chrono::seconds waited;
    } cases[] = {{buildCvxfImage(0x4912, 1000), std::chrono::seconds(20)},
                 {expander, std::chrono::seconds(0)},
                 {std::vector<uint8_t>(expander.begin(), expander.begin() + 511), std::chrono::seconds(20)}};
    for (const auto& c : cases) {
        FlashImageParam p = param("image.bin", c.bytes, 0x43D3);
        const auto before = tidecore::transportClock().now();
        i2_flashImageEx(dev(), 1, 4, &p);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(tidecore::transportClock().now() - before),
                  c.waited);
    }
    EXPECT_EQ(sim().recorded(0x1D01).size(), 3u);
}

}  // namespace
