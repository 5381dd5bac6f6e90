/* USB bridge maintenance: the USB-to-SAS bridge chip of subsystems attached
 * over USB, its firmware and the NVRAM that holds the USB identity.
 *
 * These calls send vendor command blocks to the bridge as raw SCSI command
 * blocks (no firmware command block). Each first reads the subsystem
 * information and the device interface: a device not reached through the USB
 * bridge gives 0x4027 (i2_getUSBFWVersion 0x117) and no bridge command. All
 * calls give 0x1001 without a storage client and 0x402 for null buffers. */
#ifndef TIDECORE_I2_USB_BRIDGE_H
#define TIDECORE_I2_USB_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/i2_flash.h"

TIDECORE_BEGIN_DECLS

#define I2_USB_CHIP_INFO_SIZE 16u
#define I2_USB_NVRAM_SIZE 516u
#define I2_USB_SPEED_SIZE 15u
#define I2_USB_FIRMWARE_MAX 131072u
#define I2_USB_VERSION_TEXT_MIN 64u

/* Asks the bridge to rescan (0xC0 "Corvane", 60 s), then rediscovers up to
 * 15 times, one second apart, until a subsystem or host adapter is found;
 * the last discovery's result (0x1001 when the library went away). */
TIDECORE_API uint32_t i2_rescanforH3u(uint64_t device, uint32_t session);

/* The chip information (16 bytes; bytes 12-15 the bridge firmware version),
 * the NVRAM image (516 bytes, read or written) and the link speed page (15
 * bytes). */
TIDECORE_API uint32_t i2_mac_getChipInfo(uint64_t device, uint32_t session, uint8_t *info);
TIDECORE_API uint32_t i2_mac_getNVRAM(uint64_t device, uint32_t session, uint8_t *nvram);
TIDECORE_API uint32_t i2_mac_flashNVRAM(uint64_t device, uint32_t session, const uint8_t *nvram);
TIDECORE_API uint32_t i2_mac_getUSBSpeed(uint64_t device, uint32_t session, uint8_t *speed);

/* Writes the bridge firmware in 1,024-byte WRITE BUFFER pieces (mode 0x0E,
 * offsets 0, 1024, ...; the last piece padded with zeros). Source flag
 * (usb_u32Source) 1: the firmware is the last usb_u32USBImagesize bytes of
 * the image file; 0: the whole file. Firmware of more than 131,072 bytes, or
 * of none, is refused (0x402) before anything is sent, as is another source
 * flag; a file that cannot be opened gives 0x5, one that ends early 0x11D,
 * no memory 0x101. The first failing piece's code is returned. */
TIDECORE_API uint32_t i2_mac_flashUSBFWbin(uint64_t device, uint32_t session, const FlashImageParam *param,
                                           const UsbImageParam *usb);

/* Builds the NVRAM record (I2_USB_NVRAM_SIZE bytes) for a later
 * i2_mac_flashNVRAM: USB vendor and product id (bytes 0-3), bytes 4-7 of the
 * image data (the file's last 512 bytes when it holds a USB part, else its
 * start), the vendor text (14), product name (50) and serial text (86, the
 * subsystem's WWN without its separators), volume name (200), option byte
 * (244) and the length bytes 0x22, 0x22, 0x28 (12, 48, 84). With the source
 * flag set the identity comes from USB; otherwise it is the default one, and
 * a later shutdown command is marked as following a USB firmware update. The
 * subsystem information's result; 0x5 or 0x11D for the file. */
TIDECORE_API uint32_t i2_mac_setNVRAM(uint64_t device, uint32_t session, const FlashImageParam *param,
                                      const UsbImageParam *usb, uint8_t *nvram);

/* *DIFFERENT = 0 when the chip's four version numbers equal the image's
 * (usb_u8VersionMajor, _Minor, _Build and the low byte of
 * usb_u32VersionFourth), else 1. The chip information's result. */
TIDECORE_API uint32_t i2_mac_checkUSBFWVersion(uint64_t device, uint32_t session, const UsbImageParam *usb,
                                               uint32_t *different);

/* "%u.%u.%u.%u" of the chip's version into TEXT (at least 64 bytes). */
TIDECORE_API uint32_t i2_getUSBFWVersion(uint64_t device, uint32_t session, char *text);

TIDECORE_END_DECLS

#endif
