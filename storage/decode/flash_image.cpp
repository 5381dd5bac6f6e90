// Flash image type names and the image-to-controller checks.
#include <strings.h>

#include <cstring>
#include <iterator>

#include "storage/decode/bytes.h"
#include "tidecore/decode_flash_image.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// cls_pstrFlashImageType: codes from 1; 128 stands apart.
constexpr const char* cls_pstrFlashImageType[] = {
    "Manufacturing",      "Universal Firmware", "Redboot ROM",       "Kernel",
    "Firmware",           "Software",           "User Configuration", "Ramdisk",
    "FIS Configuration",  "FIS Directory",      "Versions",          "SEP Firmware",
    "Redboot RAM",        "OEM Customization",  "Boot Diagnosis",    "conf_init",
    "conf_user",          "3rd Party Firmware", "BIOS",              "EFI",
    "3rd Party Microcode"};
constexpr uint8_t kZoningCode = 128;
constexpr const char* kZoningText = "Zoning Exp Firmware";

constexpr uint32_t kInvalid = I2_RC_INVALID_FLASH_IMAGE;

bool familyRules(const GVImageHeader_t& h, uint16_t product) {
    const uint16_t family = product & 0xFF00;
    const uint16_t pid = h.gv_u16ProductId;
    if (family == 0x8800) return h.gv_u16BoardCode == 0x8870 && pid == 0x8870;
    if (family >= 0x4300 && family <= 0x4700) {
        if (h.gv_u16BoardCode == 0x8870) return (pid & 0xFF) == 0 && pid >= 0x4300 && pid <= 0x4700;
        return h.gv_u16BoardCode == 0x5742 && h.gv_u16ModelCode == 0x5033;
    }
    if (family == 0x4200 && h.gv_u16BoardCode != 0 && (h.gv_u16BoardCode >> 4) != 0x876) {
        return false;
    }
    return pid == 0 || pid == product;
}

}  // namespace

extern "C" {

const char* decod_getStringFlashImageType(uint32_t code) {
    const uint8_t low = code & 0xFF;
    if (low == kZoningCode) return kZoningText;
    if (low >= 1 && low <= std::size(cls_pstrFlashImageType)) return cls_pstrFlashImageType[low - 1];
    return "Unknown";
}

uint32_t decod_getFlashImageType(const char* text, uint8_t* code) {
    if (text == nullptr || code == nullptr) return kInvalid;
    for (size_t i = 0; i < std::size(cls_pstrFlashImageType); ++i) {
        if (strcasecmp(text, cls_pstrFlashImageType[i]) == 0) {
            *code = static_cast<uint8_t>(i + 1);
            return I2_RC_NO_ERROR;
        }
    }
    if (strcasecmp(text, kZoningText) == 0) {
        *code = kZoningCode;
        return I2_RC_NO_ERROR;
    }
    return kInvalid;
}

uint32_t decod_getStatusFlashImageType(const ImgHeader* header) {
    if (header == nullptr) return kInvalid;
    const bool sepFlash = header->ih_u16FlashType == 12;
    switch (header->ih_u32ProductType) {
        case 4:
        case 5:
        case 6: return I2_RC_NO_ERROR;
        case 3:
            if (!sepFlash) return kInvalid;
            return header->ih_u8Major == 2 ? I2_RC_NO_ERROR : I2_RC_FLASH_IMAGE_VERSION_NOT_SUPPORTED;
        case 128:
        case 129: return sepFlash ? kInvalid : I2_RC_NO_ERROR;
        default: return kInvalid;
    }
}

uint32_t decod_getStatusFlashGVImageType(const GVImageHeader_t* header, const uint8_t* page0,
                                         const uint8_t* page1) {
    if (header == nullptr || page0 == nullptr || page1 == nullptr) return kInvalid;
    const uint16_t product = readU16(page0, 304);
    if (std::memcmp(header->gv_achSignature, "CV", 2) != 0) return kInvalid;
    if (!familyRules(*header, product)) return kInvalid;
    if (header->gv_u16VariantCode == 0x1033 && readU32(page1, 68) != 70) return kInvalid;
    if (header->gv_u8ProductFlag != (product == 0x45DB ? 1 : 0)) return kInvalid;
    return I2_RC_NO_ERROR;
}

}  // extern "C"
