/* Physical drive decoders: counting and locating the records of the physical
 * drive information and settings replies, a drive's status from its status
 * word, the checks before a drive joins an array or a rebuild, and the texts
 * of its interface, speed, transfer modes, type, protocol and identity.
 *
 * The information reply holds tagged records (u16 page, u16 length, then the
 * data, whose first u16 is the drive id), pages 0 to 4 per drive. Record
 * pointers point at a record's 4-byte tag, and the offsets below count from
 * there. Page 0 fields read here: u16 disk array id at 6, u16 sequence
 * number in the array at 24, u32 status word at 84, u8 SATA link speed at 89
 * (1 1.5 Gb/s, 2 3 Gb/s, 3 6 Gb/s), u16 drive type at 102.
 *
 * The status word: bits 0-7 configuration (PHYDRV_CONFIG_...); bits 8-15 the
 * running activity (5 media patrol, 7 transition, 8 migration, 9 physical
 * drive migration); bit 17 PFA; bit 18 forced online or offline; bit 19
 * temporarily offline; bit 20 revertible spare; bit 21 present; bit 22
 * accessible; bits 24-31 the state (1 online, 2 missing, 8 rebuilding, any
 * other offline).
 *
 * Buffers are validated in the library's order: null buffer 0x402, a buffer
 * shorter than 64 bytes or than 64 + its data size 0x406, null output 0x402.
 * Output pointers are written only on success. */
#ifndef TIDECORE_DECODE_PHYDRV_H
#define TIDECORE_DECODE_PHYDRV_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Configuration codes of the status word's low byte. */
#define PHYDRV_CONFIG_UNCONFIGURED 0u
#define PHYDRV_CONFIG_ARRAY_MEMBER 1u
#define PHYDRV_CONFIG_GLOBAL_SPARE 2u
#define PHYDRV_CONFIG_DEDICATED_SPARE 4u
#define PHYDRV_CONFIG_STALE 8u
#define PHYDRV_CONFIG_PASSTHRU 16u

/* Slots of the physical drive status list; 0xFFFF marks an empty slot. */
#define PHYDRV_STATUS_SLOTS 4u

/* Room the status texts need: decod_getStringPhyDrvOpStatusEx joins at most
 * four texts ("Media Patrol Running, Forced Offline, ..."). */
#define PHYDRV_STATUS_TEXT_SIZE 96u

/* ---- Counting and locating ---- */

/* The number of drives in an information reply: the changes of drive id over
 * the records, starting from the id 0xFFFF. Records shorter than a drive id
 * are skipped, and a record that runs past the data ends the walk; an empty
 * reply gives 0. */
TIDECORE_API uint32_t decod_getBufferCountPhyDrvInfo(const void *buffer, uint32_t bufferSize,
                                                     uint32_t *count);

/* The first record of PAGE whose drive id is at least ID (pass the last id
 * found + 1 to walk the drives in order); 0x4020 "physical drive not found"
 * when none (also for an id above 0xFFFF). The walk stops as the count's
 * does. */
TIDECORE_API uint32_t decod_locateBufferPhyDrvInfo(const void *buffer, uint32_t bufferSize,
                                                   uint32_t id, uint32_t page,
                                                   const uint8_t **record);

/* As decod_locateBufferPhyDrvInfo, but the drive id must equal ID. A PAGE
 * above 4 gives 0x402 once the buffer and output have passed their checks,
 * before any record is read; an id that no record has (0xFFFFFFFF included)
 * gives 0x4020. */
TIDECORE_API uint32_t decod_locateBufferPhyDrvInfoPrecise(const void *buffer, uint32_t bufferSize,
                                                          uint32_t id, uint32_t page,
                                                          const uint8_t **record);

/* Settings reply: the u16 page code at byte 64, for page 0 the u16 drive id
 * at byte 72. Page 0 with a drive id equal to ID: *OUT = byte 72; any other
 * reply 0x100 "not found", also when its data does not reach past the drive
 * id (10 bytes). */
TIDECORE_API uint32_t decod_locatePDPage0Settings(const void *buffer, uint32_t bufferSize,
                                                  uint32_t id, const uint8_t **out);

/* Page 1, 3 or 4 (ID is not compared): *OUT = byte 72; 0x100 for another page
 * or data that does not reach past byte 73 (10 bytes). */
TIDECORE_API uint32_t decod_locatePDPage1Settings(const void *buffer, uint32_t bufferSize,
                                                  uint32_t id, const uint8_t **out);
TIDECORE_API uint32_t decod_locatePDPage3Settings(const void *buffer, uint32_t bufferSize,
                                                  uint32_t id, const uint8_t **out);
TIDECORE_API uint32_t decod_locatePDPage4Settings(const void *buffer, uint32_t bufferSize,
                                                  uint32_t id, const uint8_t **out);

/* Page 2 (ID is not compared): *OUT = byte 64, the page code itself; 0x100
 * for another page or data shorter than the page code. */
TIDECORE_API uint32_t decod_locatePDPage2Settings(const void *buffer, uint32_t bufferSize,
                                                  uint32_t id, const uint8_t **out);

/* A PAGE above 4 gives 0x8022 "invalid page code" before anything else;
 * otherwise the page function above. */
TIDECORE_API uint32_t decod_locateBufferPhyDrvSettingsPrecise(const void *buffer,
                                                              uint32_t bufferSize, uint32_t id,
                                                              uint32_t page, const uint8_t **out);

/* ---- Status and checks ---- */

/* The status list of a status word into SLOTS (PHYDRV_STATUS_SLOTS codes):
 * slot 0 the primary status, slot 1 the running activity, slot 2 a further
 * condition, slot 3 "Not usable" for a drive that is not accessible; *COUNT
 * is 3 or 4. Returns 0, or 0x402 for a null output. */
TIDECORE_API uint32_t decod_getPhyDrvOpStatus(uint32_t statusWord, uint16_t *slots,
                                              uint32_t *count);

/* One status text: slot 0, or, when slot 0 is "OK", the first non-empty of
 * slots 1 to 3. DST holds PHYDRV_STATUS_TEXT_SIZE. Returns its length. */
TIDECORE_API int decod_getStringPhyDrvOpStatus(char *dst, uint32_t statusWord);

/* The non-empty slots' texts joined by ", ". DST holds
 * PHYDRV_STATUS_TEXT_SIZE. Returns the length. */
TIDECORE_API int decod_getStringPhyDrvOpStatusEx(char *dst, uint32_t statusWord);

/* The configuration text of a page-0 information RECORD (from its tag):
 * "N/A" for a present drive that is not accessible; else "StaleConfig",
 * "Array<A> No.<S>" (disk array id, sequence number), "Unconfigured",
 * "Global Spare", "Dedicated Spare" (each after "Revert " for a revertible
 * spare), "PassThru" or "Unknown"; "Unknown" also for a record whose length
 * does not reach its status word (byte 84). DST holds 32. Returns the length. */
TIDECORE_API int decod_getStringPhyDrvConfigStatus(char *dst, const uint8_t *record);

/* 1 when the configuration byte is 0, else 0. */
TIDECORE_API int decod_isPhyDrvUnconfigured(uint32_t statusWord);

/* 1 when bit 22 (accessible) is set, else 0. */
TIDECORE_API int decod_isPhyDrvAccessible(uint32_t statusWord);

/* Whether the drive may join a new disk array: 0x4026 "physical drive has a
 * stale configuration", 0x4021 "physical drive in use" for any other
 * configuration, 0x4029 "physical drive is not accessible", 0x4025 "physical
 * drive has a PFA condition", else 0. */
TIDECORE_API uint32_t decod_checkPhyDrvForConfig(uint32_t statusWord);

/* Whether the drive may be the target of a rebuild, a physical drive
 * migration or a transition: stale 0x4026; a spare 0; another configuration
 * 0x4021; an unconfigured drive 0x4029 when not accessible, 0x4025 with PFA,
 * else 0. */
TIDECORE_API uint32_t decod_checkPhyDrvForRebuild(uint32_t statusWord);
TIDECORE_API uint32_t decod_checkPhyDrvForPDM(uint32_t statusWord);
TIDECORE_API uint32_t decod_checkPhyDrvForTransition(uint32_t statusWord);

/* Sets the configuration byte of *STATUSWORD from TEXT, whose first eight
 * characters (any case) must read "unconfig" (0) or "passthru" (16); so
 * "Unconfigured" and "PassThru" are taken as well. Any other text, or a null
 * argument, gives 0x402 with the word unchanged. */
TIDECORE_API uint32_t decod_setPDConfigFlags(const char *text, uint32_t *statusWord);

/* The same as decod_setPDConfigFlags: the texts "Unconfigured" and
 * "PassThru" already pass its eight-character rule. */
TIDECORE_API uint32_t decod_setPDConfigFlagsEx(const char *text, uint32_t *statusWord);

/* ---- Settings texts to codes (any case; 0x2013 "invalid setting
 * parameters" for any other text or a null argument) ---- */

/* "auto" 0, "1.5gb" 1, "3gb" 2. */
TIDECORE_API uint32_t decod_getPDSpeed(const char *text, uint32_t *code);

/* "UDMA0" to "UDMA5" 0x40 to 0x45, "MDMA0" to "MDMA2" 0x20 to 0x22. */
TIDECORE_API uint32_t decod_getPDTransferMode(const char *text, uint32_t *code);

/* ---- Value texts ---- */

/* Kind 0: mode 1-6 "UDMA0" to "UDMA5"; kind 1, 2, 3: "MDMA0", "MDMA1",
 * "MDMA2"; otherwise "Not Selected". */
TIDECORE_API const char *decod_getStringPDDMAMode(uint32_t kind, uint32_t mode);

/* Mode 1-3 "MDMA0" to "MDMA2", else "Not Selected". */
TIDECORE_API const char *decod_getStringPDMultiDMAMode(uint32_t mode);

/* Mode 1-6 "UDMA0" to "UDMA5", else "Not Selected". */
TIDECORE_API const char *decod_getStringPDUltraDMAMode(uint32_t mode);

/* 0 "Not Supported", 1 "TCQ", 2 "NCQ", else "Unknown". */
TIDECORE_API const char *decod_getStringPDCmdQueuingSupport(uint32_t code);

/* 1 for the codes 1 (TCQ) and 2 (NCQ), else 0. */
TIDECORE_API int decod_isPDCmdQueuingSupported(uint32_t code);

/* "Encl<E> Slot<S>" when both are below 0xFFFF, else "Unknown". DST holds 32.
 * Returns the length. */
TIDECORE_API int decod_getStringPhyDrvLocation(char *dst, uint32_t enclosure, uint32_t slot);

/* 4 "SAS", 7 "NVMe", any other "SATA". */
TIDECORE_API const char *decod_getStringPhyDrvType(uint32_t type);

/* 0 "HDD", 2 "SSD", any other "NVMe". */
TIDECORE_API const char *decod_getStringPnyDrvMediaType(uint32_t media);

/* "<type> <media>" of the two texts above ("SAS SSD"). DST holds 16. Returns
 * the length. */
TIDECORE_API int decod_getStringPhyDrvFullType(uint32_t type, uint32_t media, char *dst);

/* "<type> <peripheral device type>" of the type text and the SCSI peripheral
 * device type (0 "Disk", 1 "Tape", 4 and 5 "CDROM", 12 "Array Ctrl", 13 "SES
 * Expender", the other codes up to 13 empty, above 13 "Unknown"), cut to 15
 * characters. The text lies in one module buffer that the next call
 * overwrites: callers serialise and copy it. */
TIDECORE_API const char *decod_getStringPhyDrvTypeEx(uint32_t type, uint32_t peripheralType);

/* 0-5 "2.5 GT/s", "5.0 GT/s", "8.0 GT/s", "16.0 GT/s", "32.0 GT/s",
 * "64.0 GT/s"; else "Unknown". */
TIDECORE_API const char *decod_getStringNVMESpeed(uint32_t code);

/* 0-4 "x1", "x2", "x4", "x8", "x16"; else "Unknown". */
TIDECORE_API const char *decod_getStringNVMEWidth(uint32_t code);

/* "<major>.<minor>" of bits 16-31 and 8-15 of VERSION. DST holds 12. Returns
 * the length. */
TIDECORE_API int decod_getStringNVMEVersion(uint32_t version, char *dst);

/* A transfer size in 512-byte units: "<n> MB" from 2048 units up, "<n> B"
 * for 0 and 1, else "<n> KB". DST holds 16. Returns the length. */
TIDECORE_API int decod_getStringNVMEMaxIOSize(uint32_t size, char *dst);

/* 1 "1.5Gb/s", 2 "3Gb/s", 3 "6Gb/s", else "Unknown (<code>)". DST holds 24.
 * Returns the length. */
TIDECORE_API int decod_getStringPhyDrvSpeed(char *dst, uint32_t code);

/* The drive's link: "SAS 1.5Gb/s", "SAS 3Gb/s", "SAS 6Gb/s" by the link rate
 * (8, 9, 10) at byte 36 of SASPORT for a SAS drive (type 4), or "SAS
 * unknown(<rate>)"; "SATA 1.5Gb/s" ... "SATA 6Gb/s" by the link speed of
 * RECORD for types 1 and 7, or "Unknown (<speed>)"; "Unknown" for other
 * types, for a SAS drive without SASPORT (which may be null) and for a
 * RECORD whose length does not reach its drive type (byte 102). DST holds
 * 24. Returns the length. */
TIDECORE_API int decod_getStringPhyDrvInterface(char *dst, const uint8_t *record,
                                                const uint8_t *sasPort);

/* "Not reported" for a major version of 0 or 0xFFFF (low 16 bits); the
 * highest of bits 14 to 3 gives "ATA-3" (bit 3) or "ATA/ATAPI-<bit>"; without
 * one, 5 "SPC-3", 4 "SPC-2", 3 "SPC", else "SCSI <major>.<minor>". DST holds
 * 32. Returns the length. */
TIDECORE_API int decod_getStringPhyDrvProtocolVersion(char *dst, uint32_t major, uint32_t minor);

/* 0 "Not Support TRIM", 1 "IRAT", 2 "DRAT", 3 "RZAT", above 3 "Unknow". DST
 * holds 20. Returns the length. */
TIDECORE_API int decod_getStringTrimType(char *dst, uint32_t type);

/* The blank-padded identity fields: model (40 bytes), serial number (24) and
 * firmware revision (8), trimmed and cut at a NUL. DST holds the width + 1.
 * Return the length. */
TIDECORE_API int decod_getStringPhyDrvModel(char *dst, const uint8_t *field);
TIDECORE_API int decod_getStringPhyDrvSerialNo(char *dst, const uint8_t *field);
TIDECORE_API int decod_getStringPhyDrvFirmwareRev(char *dst, const uint8_t *field);

TIDECORE_END_DECLS

#endif
