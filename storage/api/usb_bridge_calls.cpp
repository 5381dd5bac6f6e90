// USB bridge maintenance: vendor command blocks sent to the bridge chip as
// raw SCSI command blocks through the direct request of the communication
// layer (the in-band transport asks the USB command lock around each).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "storage/api/client_access.h"
#include "storage/api/image_file.h"
#include "storage/api/usb_bridge_state.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/decode_common.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/i2_usb_bridge.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"
#include "tidecore/storage_client.h"

namespace tidecore {
namespace {

using Cdb = std::array<uint8_t, 16>;

constexpr uint32_t kSubsystemInfoLength = 576;
constexpr size_t kSubsystemWwnAt = RESULT_BUFFER_HEADER_SIZE + 120;
constexpr uint32_t kShortTimeout = 10;
constexpr uint32_t kRescanTimeout = 60;
constexpr int kRescanTries = 15;
constexpr uint32_t kPiece = 1024;
constexpr uint32_t kNvramTail = 512;
constexpr uint8_t kWriteBuffer = 0x3B;
constexpr uint8_t kWriteBufferMode = 0x0E;

constexpr Cdb kRescan{0xC0, 'C', 'o', 'r', 'v', 'a', 'n', 'e'};
constexpr Cdb kChipInfo{0xE0, 0xF4, 0xE7};
constexpr Cdb kGetNvram{0xDF, 0x10, 0, 0x02, 0, 0, 0, 0, 0x01, 0x10, 0, 0xFA};
constexpr Cdb kFlashNvram{0xDF, 0x01, 0, 0x02, 0, 0, 0, 0, 0x01, 0x10, 0, 0xFB};
constexpr Cdb kUsbSpeed{0xFF, 0x04, 0x29, 0x4A, 0x4D, 0, 0, 0x0F};

// NVRAM record fields.
constexpr size_t kNvVendorId = 0, kNvProductId = 2, kNvImageBytes = 4;
constexpr size_t kNvVendorLength = 12, kNvVendor = 14, kNvVendorSize = 16;
constexpr size_t kNvProductLength = 48, kNvProduct = 50, kNvProductSize = 24;
constexpr size_t kNvSerialLength = 84, kNvSerial = 86, kNvSerialSize = 40;
constexpr size_t kNvVolume = 200, kNvVolumeSize = 24;
constexpr size_t kNvOption = 244;

// A raw command block to the bridge: direction 1 reads LENGTH bytes into DATA.
uint32_t sendRaw(uint64_t device, uint32_t session, const Cdb& cdb, uint8_t direction, void* data, uint32_t length,
                 uint32_t timeout) {
    DirectPassThroughRecord rec{};
    rec.timeout = timeout;
    rec.direction = direction;
    rec.cdbLength = static_cast<uint8_t>(cdb.size());
    std::memcpy(rec.block, cdb.data(), cdb.size());
    rec.dataLength = length;
    rec.reply = static_cast<uint8_t*>(data);
    rec.replySize = length;
    return clientSendGroup(device, session, kRequestGroupFirmware, kVariantDirect, direction, timeout, &rec, data,
                           sizeof rec, length);
}

// 0 when DEVICE is reached through the USB bridge; 0x4027 (or NOT_USB)
// otherwise, or the failure of the reads that tell.
uint32_t requireUsb(uint64_t device, uint32_t session, const char* operation, uint32_t notUsb = 0x4027,
                    uint8_t* subsystemInfo = nullptr) {
    uint8_t info[kSubsystemInfoLength] = {};
    if (uint32_t rc = i2_getSubsystemInfo(device, session, subsystemInfo ? subsystemInfo : info)) return rc;
    DeviceInterfaceRecord interface{};
    if (uint32_t rc = i2_getCurrentDeviceInterface(device, session, &interface)) return rc;
    ErrorHandler* log = clientLogger();
    if (std::strcmp(interface.u8DeviceInterfaceString, "USB") != 0) {
        logInfoMsg(log, "thunderbolt device detected, end %s process\n", operation);
        return notUsb;
    }
    logInfoMsg(log, "usb device detected, start %s process\n", operation);
    return I2_RC_NO_ERROR;
}

template <typename Body>
uint32_t usbCall(uint64_t device, uint32_t session, const char* operation, const void* required, Body body) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!required) return I2_RC_INVALID_PARAMETER;
    if (uint32_t rc = requireUsb(device, session, operation)) return rc;
    return body();
}

uint32_t rescan(uint64_t device, uint32_t session) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (uint32_t rc = requireUsb(device, session, "rescan")) {
        if (rc == 0x4027) return rc;
    } else {
        sendRaw(device, session, kRescan, 0, nullptr, 0, kRescanTimeout);
    }
    auto& clock = transportClock();
    uint32_t rc = I2_RC_NO_ERROR;
    for (int i = 0; i < kRescanTries; ++i) {
        rc = i2_discover(1);
        uint32_t subsystems = 0, adapters = 0;
        i2_getNumberOfSubsystem(&subsystems);
        i2_getNumberOfHBA(&adapters);
        if (subsystems || adapters) break;
        clock.sleepFor(std::chrono::seconds(1));
    }
    return rc;
}

// The firmware's place in the file: [FROM, FROM + LENGTH).
uint32_t firmwareSpan(const ImageFile& file, const UsbImageParam& usb, uint64_t& from, uint64_t& length) {
    uint64_t size = 0;
    if (!file.size(size)) return I2_RC_FAILED_TO_READ_FILE;
    if (usb.usb_u32Source == 1) {
        length = usb.usb_u32USBImagesize;
        if (length > size) return I2_RC_FAILED_TO_READ_FILE;
        from = size - length;
    } else if (usb.usb_u32Source == 0) {
        from = 0;
        length = size;
    } else {
        return I2_RC_INVALID_PARAMETER;
    }
    // Offsets past 128 KiB do not fit the bridge's buffer: nothing goes out.
    if (length == 0 || length > I2_USB_FIRMWARE_MAX) return I2_RC_INVALID_PARAMETER;
    return I2_RC_NO_ERROR;
}

uint32_t flashFirmware(uint64_t device, uint32_t session, const FlashImageParam& param, const UsbImageParam& usb) {
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[I2_USB_FIRMWARE_MAX]());
    if (!buffer) {
        std::printf("Allocate read/Write buffer Error!!\n");
        return I2_RC_OUT_OF_MEMORY;
    }
    ImageFile file(pathOf(param));
    if (!file.open()) {
        std::printf("Open File Error!!\n");
        return I2_RC_IMAGE_FILE_CANNOT_OPEN;
    }
    uint64_t from = 0, length = 0;
    if (uint32_t rc = firmwareSpan(file, usb, from, length)) return rc;
    if (!file.readExact(from, buffer.get(), static_cast<size_t>(length))) return I2_RC_FAILED_TO_READ_FILE;
    for (uint32_t offset = 0; offset < length; offset += kPiece) {
        Cdb cdb{kWriteBuffer, kWriteBufferMode};
        cdb[3] = static_cast<uint8_t>(offset >> 16), cdb[4] = static_cast<uint8_t>(offset >> 8);
        cdb[5] = static_cast<uint8_t>(offset);
        cdb[7] = static_cast<uint8_t>(kPiece >> 8), cdb[8] = static_cast<uint8_t>(kPiece);
        if (uint32_t rc = sendRaw(device, session, cdb, 0, buffer.get() + offset, kPiece, kShortTimeout)) return rc;
    }
    return I2_RC_NO_ERROR;
}

void putText(uint8_t* record, size_t at, const char* text, size_t room) {
    std::memcpy(record + at, text, strnlen(text, room));
}

uint32_t setNvram(uint64_t device, uint32_t session, const FlashImageParam& param, const UsbImageParam& usb,
                  uint8_t* record) {
    uint8_t info[kSubsystemInfoLength] = {};
    if (uint32_t rc = requireUsb(device, session, "set NVRAM", 0x4027, info)) return rc;
    std::memset(record, 0, I2_USB_NVRAM_SIZE);

    ImageFile file(pathOf(param));
    if (!file.open()) return I2_RC_IMAGE_FILE_CANNOT_OPEN;
    uint64_t size = 0;
    if (!file.size(size)) return I2_RC_FAILED_TO_READ_FILE;
    const bool tail = usb.usb_u32checkUSB || usb.usb_u32USBImagesize;
    const uint64_t from = tail ? (size > kNvramTail ? size - kNvramTail : 0) : 0;
    if (!file.readExact(from + kNvImageBytes, record + kNvImageBytes, 4)) return I2_RC_FAILED_TO_READ_FILE;

    char wwn[32] = {};
    decod_getStringWWN(wwn, info + kSubsystemWwnAt);
    std::string serial;
    for (const char* c = wwn; *c; ++c)
        if (*c != '-') serial += *c;
    putText(record, kNvSerial, serial.c_str(), kNvSerialSize);

    uint16_t vendorId = 0x04E5, productId = 0x8870;
    if (usb.usb_u32Source) {
        vendorId = usb.usb_u16VendorId, productId = usb.usb_u16ProductId;
        putText(record, kNvVendor, usb.usb_achVendor, std::min(kNvVendorSize, sizeof usb.usb_achVendor));
        putText(record, kNvProduct, usb.usb_achProductName, std::min(kNvProductSize, sizeof usb.usb_achProductName));
        putText(record, kNvVolume, usb.usb_achVolumeName, std::min(kNvVolumeSize, sizeof usb.usb_achVolumeName));
        record[kNvOption] = usb.usb_u8NvramOption;
    } else {
        putText(record, kNvVendor, "Corvane", kNvVendorSize);
        putText(record, kNvProduct, "Veltrix RAID System", kNvProductSize);
        putText(record, kNvVolume, "Veltrix RAID Volume", kNvVolumeSize);
        usbfw_flag = 1;
    }
    std::memcpy(record + kNvVendorId, &vendorId, sizeof vendorId);
    std::memcpy(record + kNvProductId, &productId, sizeof productId);
    record[kNvVendorLength] = 0x22;
    record[kNvProductLength] = 0x22;
    record[kNvSerialLength] = 0x28;
    return I2_RC_NO_ERROR;
}

uint32_t checkVersion(uint64_t device, uint32_t session, const UsbImageParam& usb, uint32_t& different) {
    uint8_t chip[I2_USB_CHIP_INFO_SIZE] = {};
    const uint32_t rc = sendRaw(device, session, kChipInfo, 1, chip, sizeof chip, kShortTimeout);
    const uint8_t image[4] = {usb.usb_u8VersionMajor, usb.usb_u8VersionMinor, usb.usb_u8VersionBuild,
                              static_cast<uint8_t>(usb.usb_u32VersionFourth)};
    different = std::memcmp(chip + 12, image, sizeof image) != 0;
    ErrorHandler* log = clientLogger();
    std::printf("Device usb fw version: %d.%d.%d.%d\n", chip[12], chip[13], chip[14], chip[15]);
    std::printf("Image file usb version: %d.%d.%d.%d\n", image[0], image[1], image[2], image[3]);
    logInfoMsg(log, "Device usb fw version: %d.%d.%d.%d\n", chip[12], chip[13], chip[14], chip[15]);
    logInfoMsg(log, "Image file usb version: %d.%d.%d.%d\n", image[0], image[1], image[2], image[3]);
    return rc;
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_rescanforH3u(uint64_t device, uint32_t session) {
    return cBoundary([&] { return rescan(device, session); });
}

uint32_t i2_mac_getChipInfo(uint64_t device, uint32_t session, uint8_t* info) {
    return cBoundary([&] {
        return usbCall(device, session, "get chip info", info, [&] {
            return sendRaw(device, session, kChipInfo, 1, info, I2_USB_CHIP_INFO_SIZE, kShortTimeout);
        });
    });
}

uint32_t i2_mac_getNVRAM(uint64_t device, uint32_t session, uint8_t* nvram) {
    return cBoundary([&] {
        return usbCall(device, session, "get NVRAM", nvram, [&] {
            return sendRaw(device, session, kGetNvram, 1, nvram, I2_USB_NVRAM_SIZE, kShortTimeout);
        });
    });
}

uint32_t i2_mac_flashNVRAM(uint64_t device, uint32_t session, const uint8_t* nvram) {
    return cBoundary([&] {
        return usbCall(device, session, "flash NVRAM", nvram, [&] {
            return sendRaw(device, session, kFlashNvram, 0, const_cast<uint8_t*>(nvram), I2_USB_NVRAM_SIZE,
                           kShortTimeout);
        });
    });
}

uint32_t i2_mac_getUSBSpeed(uint64_t device, uint32_t session, uint8_t* speed) {
    return cBoundary([&] {
        return usbCall(device, session, "get USB speed", speed, [&] {
            return sendRaw(device, session, kUsbSpeed, 1, speed, I2_USB_SPEED_SIZE, kShortTimeout);
        });
    });
}

uint32_t i2_mac_flashUSBFWbin(uint64_t device, uint32_t session, const FlashImageParam* param,
                              const UsbImageParam* usb) {
    return cBoundary([&] {
        return usbCall(device, session, "flash USB firmware", param && usb ? param : nullptr,
                       [&] { return flashFirmware(device, session, *param, *usb); });
    });
}

uint32_t i2_mac_setNVRAM(uint64_t device, uint32_t session, const FlashImageParam* param, const UsbImageParam* usb,
                         uint8_t* nvram) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param || !usb || !nvram) return I2_RC_INVALID_PARAMETER;
        return setNvram(device, session, *param, *usb, nvram);
    });
}

uint32_t i2_mac_checkUSBFWVersion(uint64_t device, uint32_t session, const UsbImageParam* usb, uint32_t* different) {
    return cBoundary([&] {
        return usbCall(device, session, "check USB firmware version", usb && different ? usb : nullptr,
                       [&] { return checkVersion(device, session, *usb, *different); });
    });
}

uint32_t i2_getUSBFWVersion(uint64_t device, uint32_t session, char* text) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!text) return I2_RC_INVALID_PARAMETER;
        if (uint32_t rc = requireUsb(device, session, "get USB firmware version", I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT))
            return rc;
        uint8_t chip[I2_USB_CHIP_INFO_SIZE] = {};
        const uint32_t rc = sendRaw(device, session, kChipInfo, 1, chip, sizeof chip, kShortTimeout);
        if (rc == I2_RC_NO_ERROR)
            std::snprintf(text, I2_USB_VERSION_TEXT_MIN, "%u.%u.%u.%u", chip[12], chip[13], chip[14], chip[15]);
        return rc;
    });
}

}  // extern "C"
