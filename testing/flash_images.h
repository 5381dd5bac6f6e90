// Firmware image files for tests, built from the image layouts: a controller
// image (128-byte header, FDL body with init-string parts, CPLD parts, USB
// part), a web-API device image (256-byte header), an EFI firmware file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A generic CPLD part: 128-byte "CPL_PART" header, then SIZE bytes.
struct CpldPartSpec {
    uint16_t productId = 0x4300;
    uint8_t chipType = 1;
    uint32_t size = 1024;
};

struct UsbPartSpec {
    std::array<uint8_t, 4> version{3, 1, 4, 1};
    uint32_t size = 2048;
    uint16_t vendorId = 0x1A2B, productId = 0x3C4D;
    std::string vendor = "Corvane", volume = "VELTRIX", product = "Veltrix Bridge";
};

struct ControllerImageSpec {
    // The 128-byte header.
    uint16_t modelCode = 0;
    uint16_t boardCode = 0;
    uint16_t variantCode = 0;
    uint16_t productId = 0;       // the product the image is built for (0 = any)
    uint8_t productFlag = 0;      // byte 49
    std::array<uint8_t, 4> version{2, 0, 0, 0};  // bytes 12-15, as the simulated device reads them
    bool badCrc = false;          // the header's CRC-32 one off
    // The FDL body behind it: its header, the init-string parts (one per
    // product id) from FDL byte 256, then filler up to BODYSIZE bytes at least.
    std::vector<uint16_t> initStrings;
    size_t bodySize = 4096;
    std::string bodyTail;         // the last bytes of the body (inside the CRC range)
    // Parts at the end of the file, in this order: generic CPLD parts, the
    // family-0x42 parts (32,768 bytes each, "Corvane" trailer with the product
    // id, MARKED false leaves the trailer out), then the USB part.
    std::vector<CpldPartSpec> cpld;
    std::vector<uint16_t> cpld42;
    bool cpld42Marked = true;
    std::optional<UsbPartSpec> usb;
};

struct BuiltImage {
    std::vector<uint8_t> bytes;
    // Where the image proper (the CRC range from byte 128) ends: the file's
    // size less the USB part, the data of the generic CPLD parts (their
    // headers stay inside) and the family-0x42 parts.
    size_t imageEnd = 0;
    std::vector<size_t> initStringAt;    // file offsets of the init-string parts
    uint32_t cpldTotal = 0;              // data bytes of the generic CPLD parts
};

BuiltImage buildControllerImage(const ControllerImageSpec& spec);

// A web-API device image of SIZE bytes in all: the 256-byte header with the
// signature, PRODUCTTYPE, VERSION (Major, Minor, Build Num), then a pattern.
std::vector<uint8_t> buildCvxfImage(uint32_t productType, size_t size, std::array<uint8_t, 3> version = {5, 2, 1});

// An EFI firmware file of SIZE bytes: byte 10 KIND, byte 38 TYPE.
std::vector<uint8_t> buildEfiImage(size_t size, uint8_t kind = 1, uint8_t type = 14);

// A file of BYTES at PATH.
void writeImageFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testing_support
