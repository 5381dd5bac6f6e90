// The image calls that read a file before anything is sent: its header, the
// FDL, CPLD and USB part information, and the checks that it fits the
// controller.
#include <cstdio>
#include <cstring>

#include "storage/api/client_access.h"
#include "storage/api/image_file.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/decode_flash_image.h"
#include "tidecore/i2_flash.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr size_t kFdlSizeAt = 40;
constexpr size_t kFdlTypeAt = 48;
constexpr uint8_t kFdlFlaggedType = 2;
constexpr std::string_view kUsbMarker = "USB_PART";
constexpr size_t kPage0FamilyAt = 305;
constexpr size_t kCvxfProductAt = 32;
constexpr uint32_t kCvxfProductMask = 0xFE00;
constexpr uint32_t kCvxfProductFamily = 0x4800;
constexpr uint8_t kCpldChipTypeAnyBit = 0x02;

uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

bool familyChecked(uint8_t family) { return hasGvHeader(family); }

// Whether the controller takes its image without the 128-byte header.
bool sendsWithoutHeader(const uint8_t* page1) {
    return (page1[15] == 4 && page1[14] == 5 && page1[16] < 27) || (page1[15] == 2 && page1[14] == 5);
}

uint32_t cpldInfo(const FlashImageParam& param, CpldImageParam& cpld, const UsbImageParam& usb, const uint8_t* page0,
                  const uint8_t* page1) {
    const uint8_t chipType = page1[kPage1CpldChipTypeAt];
    const bool found = scanCpldParts(param, cpld, usb, page0[kPage0FamilyAt], chipType);
    if (chipType & kCpldChipTypeAnyBit) return I2_RC_NO_ERROR;
    return found ? I2_RC_NO_ERROR : I2_RC_NO_CPLD_PART_FOR_CONTROLLER;
}

uint32_t checkImage(const void* buffer, FlashImageParam& param, UsbImageParam& usb, CpldImageParam& cpld,
                    const FdlCheckParam& fdl) {
    ErrorHandler* log = clientLogger();
    const uint8_t* page0 = nullptr;
    const uint8_t* page1 = nullptr;
    if (uint32_t rc = locatePages(buffer, kControllerInfoSize, page0, page1)) return rc;
    const uint8_t family = page0[kPage0FamilyAt];
    if (!familyChecked(family)) return I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT;
    if (family >= 0x43 && family <= 0x47) _getInitStringInfo(param);
    if (pathHas(param, ".fdl")) return I2_RC_NO_ERROR;

    ImageFile file(pathOf(param));
    if (!file.open()) return I2_RC_FILE_IS_NOT_FOUND;
    uint64_t size = 0;
    if (!file.size(size)) return I2_RC_FAILED_TO_READ_FILE;
    if (size <= GV_IMAGE_HEADER_SIZE) return I2_RC_INVALID_FLASH_IMAGE;  // nothing behind the header
    GVImageHeader_t header{};
    if (!file.readExact(0, &header, sizeof header)) return I2_RC_FAILED_TO_READ_FILE;
    if (!pathHas(param, "img")) return I2_RC_INVALID_FLASH_IMAGE;

    FlashTransfer& t = param.rpf_uTransfer;
    if (t.rpf_u8SkipCheck) {
        t.rpf_u8IsNeedSendHeader = 0;
    } else {
        if (uint32_t rc = decod_getStatusFlashGVImageType(&header, page0, page1)) return rc;
        t.rpf_u8IsNeedSendHeader = sendsWithoutHeader(page1) ? 0 : 1;
    }
    uint32_t kept = I2_RC_NO_ERROR;
    if (family == 0x42) kept = _getFlashImageCPLDCounts(param, usb, cpld, &fdl);
    else t.rpf_u8CPLDCounts = static_cast<uint8_t>(cpld.cpld_u32Count);

    // The image proper ends where the CPLD and USB parts begin.
    const uint64_t parts = uint64_t{usb.usb_u32checkUSB} * (USB_HEADER_SIZE + uint64_t{usb.usb_u32USBImagesize}) +
                           cpld.cpld_u32TotalImageSize;
    const uint64_t end = fdl.fdl_u32checkfwversion == 1 ? uint64_t{fdl.fdl_u32ImageSize} + GV_IMAGE_HEADER_SIZE
                         : parts < size                 ? size - parts
                                                        : 0;
    logInfoMsg(log,
               "u32ImageSize = %d, fileStat.st_size = %d, sizeof(GVImageHeader_t) = %d, "
               "cpldParam->cpld_u32TotalImageSize = %d, u32ExpanderFWSize = %d, u32MCUFWSize = %d, "
               "usbParam->usb_u32checkUSB = %d, USB_HEADER_SIZE = %d, usbParam->usb_u32USBImagesize = %d",
               static_cast<int>(end), static_cast<int>(size), static_cast<int>(sizeof header),
               static_cast<int>(cpld.cpld_u32TotalImageSize), 0, 0, static_cast<int>(usb.usb_u32checkUSB),
               static_cast<int>(USB_HEADER_SIZE), static_cast<int>(usb.usb_u32USBImagesize));
    uint32_t crc = 0;
    if (uint32_t rc = imageCrc(file, end, crc)) return rc;
    logInfoMsg(log, "image header size: %d, calculated u32Crc32: %d, crc in header: %d",
               static_cast<int>(sizeof header), static_cast<int>(crc), static_cast<int>(header.gv_u32Crc));
    if (crc != header.gv_u32Crc) return I2_RC_FLASH_IMAGE_CRC_MISMATCH;
    return kept;
}

bool argumentsMissing(const FlashImageParam* param, const void* a, const void* b, const void* c) {
    return !param || !a || !b || !c || param->rpf_uTransfer.rpf_u8TransferKind != 0;
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_getFlashImageHeader(uint64_t, uint32_t, const FlashImageParam* param, void* out) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param || !out) return I2_RC_INVALID_PARAMETER;
        const size_t length = hasGvHeader(familyOf(param->rpf_uTransfer.rpf_u16ProductId)) ? GV_IMAGE_HEADER_SIZE
                                                                                            : IMG_HEADER_SIZE;
        ImageFile file(pathOf(*param));
        if (!file.open()) return I2_RC_FILE_IS_NOT_FOUND;
        return file.readExact(0, out, length) ? I2_RC_NO_ERROR : I2_RC_FAILED_TO_READ_FILE;
    });
}

uint32_t i2_getFDLImageInfo(const FlashImageParam* param, FdlImageInfo* info) {
    return cBoundary([&]() -> uint32_t {
        if (!param || !info) return I2_RC_INVALID_PARAMETER;
        ImageFile file(pathOf(*param));
        if (!file.open()) return I2_RC_FILE_IS_NOT_FOUND;
        uint8_t head[kFdlTypeAt + 1] = {};
        const size_t got = file.readAt(0, head, sizeof head);
        if (got < 2 || std::memcmp(head, "CV", 2) != 0) return I2_RC_NO_ERROR;
        if (got < sizeof head) return I2_RC_FAILED_TO_READ_FILE;  // a header cut off by the file's end
        info->fii_u8Flag = head[kFdlTypeAt] == kFdlFlaggedType ? 1 : 0;
        info->fii_u32Size = le32(head + kFdlSizeAt);
        return I2_RC_NO_ERROR;
    });
}

uint32_t i2_getUSBImageInfo(const FlashImageParam* param, UsbImageParam* usb) {
    return cBoundary([&]() -> uint32_t {
        if (!param || !usb) return I2_RC_INVALID_PARAMETER;
        ImageFile file(pathOf(*param));
        uint64_t size = 0;
        if (!file.open() || !file.size(size)) return I2_RC_FILE_IS_NOT_FOUND;
        std::vector<uint8_t> data(static_cast<size_t>(std::min<uint64_t>(size, kInfoScanLimit)));
        data.resize(file.readAt(0, data.data(), data.size()));
        usb->usb_u32USBImagesize = 0;
        for (size_t at = 0; at + USB_HEADER_SIZE <= data.size(); ++at) {
            if (!markerAt(data, at, kUsbMarker)) continue;
            const uint8_t* h = &data[at];
            const uint32_t firmware = le32(h + 40);
            if (at + USB_HEADER_SIZE + uint64_t{firmware} > size) continue;  // a part beyond the file
            usb->usb_u32checkUSB = 1;
            usb->usb_u32USBImagesize = firmware;
            usb->usb_u8VersionMajor = h[16];
            usb->usb_u8VersionMinor = h[17];
            usb->usb_u8VersionBuild = h[18];
            usb->usb_u32VersionFourth = h[19];
            usb->usb_u16VendorId = static_cast<uint16_t>(h[48] | h[49] << 8);
            usb->usb_u16ProductId = static_cast<uint16_t>(h[50] | h[51] << 8);
            usb->usb_u8NvramOption = h[52];
            std::memcpy(usb->usb_achVendor, h + 53, sizeof usb->usb_achVendor);
            std::memcpy(usb->usb_achVolumeName, h + 69, sizeof usb->usb_achVolumeName);
            std::memcpy(usb->usb_achProductName, h + 93, sizeof usb->usb_achProductName);
            usb->usb_u32Source = 1;
            break;
        }
        return I2_RC_NO_ERROR;
    });
}

uint32_t i2_getCPLDImageInfo(const FlashImageParam* param, CpldImageParam* cpld, const UsbImageParam* usb,
                             const void* page0, const void* page1) {
    return cBoundary([&]() -> uint32_t {
        if (!param || !cpld || !usb || !page0 || !page1) return I2_RC_INVALID_PARAMETER;
        return cpldInfo(*param, *cpld, *usb, static_cast<const uint8_t*>(page0), static_cast<const uint8_t*>(page1));
    });
}

uint32_t i2_getCPLDImageInfoEx(uint64_t device, uint32_t session, const FlashImageParam* param,
                               CpldImageParam* cpld, const UsbImageParam* usb) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param || !cpld || !usb) return I2_RC_INVALID_PARAMETER;
        std::vector<uint8_t> info;
        const uint8_t* page0 = nullptr;
        const uint8_t* page1 = nullptr;
        if (uint32_t rc = readControllerInfo(device, session, info, page0, page1)) return rc;
        return cpldInfo(*param, *cpld, *usb, page0, page1);
    });
}

uint32_t i2_checkFlashImage(uint64_t, uint32_t, const void* buffer, FlashImageParam* param, UsbImageParam* usb,
                            CpldImageParam* cpld, const FdlCheckParam* fdl) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!buffer || argumentsMissing(param, usb, cpld, fdl)) return I2_RC_INVALID_PARAMETER;
        return checkImage(buffer, *param, *usb, *cpld, *fdl);
    });
}

uint32_t i2_checkFlashImageEx(uint64_t device, uint32_t session, FlashImageParam* param, UsbImageParam* usb,
                              CpldImageParam* cpld, const FdlCheckParam* fdl) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (argumentsMissing(param, usb, cpld, fdl)) return I2_RC_INVALID_PARAMETER;
        std::vector<uint8_t> info;
        const uint8_t* page0 = nullptr;
        const uint8_t* page1 = nullptr;
        if (uint32_t rc = readControllerInfo(device, session, info, page0, page1)) return rc;
        std::printf("i2client: pPage0->ci_ProductID = %x\n",
                    static_cast<unsigned>(page0[kPage0ProductIdAt] | page0[kPage0ProductIdAt + 1] << 8));
        return checkImage(info.data(), *param, *usb, *cpld, *fdl);
    });
}

uint32_t i2_checkCVXFFlashImage(uint64_t, uint32_t, const FlashImageParam* param, void* out) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param || !out) return I2_RC_INVALID_PARAMETER;
        ErrorHandler* log = clientLogger();
        logInfoMsg(log, "i2_checkCVXFFlashImage() start, pParam->rpf_uTransfer.rpf_u8ImageFilePath = %s", pathOf(*param));
        const uint32_t rc = [&]() -> uint32_t {
            ImageFile file(pathOf(*param));
            if (!file.open()) return I2_RC_FILE_IS_NOT_FOUND;
            uint64_t size = 0;
            if (!file.size(size)) return I2_RC_FAILED_TO_READ_FILE;
            if (size <= IMG_HEADER_SIZE) return I2_RC_INVALID_FLASH_IMAGE;
            if (!file.readExact(0, out, IMG_HEADER_SIZE)) return I2_RC_FAILED_TO_READ_FILE;
            const uint32_t product = le32(static_cast<const uint8_t*>(out) + kCvxfProductAt);
            return (product & kCvxfProductMask) == kCvxfProductFamily ? I2_RC_NO_ERROR : I2_RC_INVALID_FLASH_IMAGE;
        }();
        logInfoMsg(log, "i2_checkCVXFFlashImage() end, u32Ret = %d", static_cast<int>(rc));
        return rc;
    });
}

}  // extern "C"
