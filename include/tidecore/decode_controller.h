/* Controller decoders: counting and locating the tagged records of the
 * controller information and controller settings replies, the controller's
 * operational and overall RAID status, and the texts of its enumerated fields.
 *
 * Buffers are validated in the library's order: a null buffer 0x402 "invalid
 * parameter"; a buffer shorter than 64 bytes, or than 64 + the data size of
 * its header, 0x406 "invalid data buffer"; a null output 0x402. Locate
 * functions find the first record of the page whose controller id is at
 * least ID, so passing the last id found plus 1 walks every controller.
 *
 * A controller record pointer is a record as the locate functions return it:
 * its 4-byte tag {u16 page, u16 length} followed by LENGTH bytes of data.
 * Field offsets count from the tag. A reader whose field lies beyond the
 * record's length treats the record as not holding it (see each function).
 *
 * Enumeration texts compare the low 8 bits of the code; codes not listed give
 * "Unknown". */
#ifndef TIDECORE_DECODE_CONTROLLER_H
#define TIDECORE_DECODE_CONTROLLER_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Three-slot status lists (controllers, logical drives, disk arrays,
 * physical drives): slot 0 the primary status, slots 1 and 2 additional
 * conditions; DECOD_NO_STATUS marks an empty slot. */
#define DECOD_STATUS_SLOTS 3u
#define DECOD_NO_STATUS 0xFFFFu

/* Offsets in the controller information record (from the tag) read here. */
#define CTRL_INFO_OVERALL_RAID_STATUS_OFFSET 325u
#define CTRL_INFO_BGA_COUNTS_OFFSET 624u /* nine u16 counts, to byte 641 */
#define CTRL_INFO_BGA_COUNTS 9u
#define CTRL_INFO_ORPHAN_WATERMARK_OFFSET 777u
#define CTRL_INFO_STATE_OFFSET 903u

/* Number of controllers in a controller information reply: the changes of
 * controller id from one complete record to the next (records of length 0
 * skipped, a record cut off by the end of the data not counted). */
TIDECORE_API uint32_t decod_getBufferCountCtrlInfo(const void *buffer, uint32_t bufferSize,
                                                   uint32_t *count);

/* The same over a controller settings reply. */
TIDECORE_API uint32_t decod_getBufferCountCtrlSettings(const void *buffer, uint32_t bufferSize,
                                                       uint32_t *count);

/* The first complete record of PAGE whose controller id is at least ID; *RECORD
 * points at its tag. 0x100 "not found" when none. (The id comes before the
 * page in every controller locator.) */
TIDECORE_API uint32_t decod_locateBufferCtrlInfo(const void *buffer, uint32_t bufferSize,
                                                 uint16_t id, uint16_t page,
                                                 const uint8_t **record);

/* As decod_locateBufferCtrlInfo; the controller id must equal ID, else 0x100. */
TIDECORE_API uint32_t decod_locateBufferCtrlInfoPrecise(const void *buffer, uint32_t bufferSize,
                                                        uint16_t id, uint16_t page,
                                                        const uint8_t **record);

/* As decod_locateBufferCtrlInfo over a settings reply; a null RECORD gives
 * 0x106 "program error" (the buffer checks come first). */
TIDECORE_API uint32_t decod_locateBufferCtrlSettings(const void *buffer, uint32_t bufferSize,
                                                     uint16_t id, uint16_t page,
                                                     const uint8_t **record);

/* The association information reply: a u32 entry count at byte 64, then
 * entries of 24 bytes from byte 68, each beginning {u16 object id, u16 count}.
 * Writes the count of the entry of object ID (only entries that lie wholly
 * within the data are read). 0x100 for a bad buffer, a null COUNT or no such
 * entry. */
TIDECORE_API uint32_t decod_getBufferCountAssnInfo(const void *buffer, uint32_t bufferSize,
                                                   uint16_t id, uint32_t *count);

/* The controller's three-slot status list from its information record:
 * slot 0 from the state byte (903): -4 "Not Present", -3 "Shutdown",
 * -2 "Not Accessible", -1 "Unknown", 0 and 1 "OK", 2 "Maintenance", other
 * values "Unknown"; slot 1 "BGA Running" when any of the nine activity counts
 * (624-641) is not zero; slot 2 "Orphan Watermark" when byte 777 is set.
 * *SLOTCOUNT becomes 3. Returns 0; 0x402 for a null argument; 0x406 when the
 * record's length does not reach byte 903 (the outputs are left alone). */
TIDECORE_API uint32_t decod_getCtrlOpStatusEx(const void *record, uint16_t *slots,
                                              uint32_t *slotCount);

/* One status: slot 0 of the list, except that an OK controller reports
 * "Orphan Watermark" when set, else "BGA Running" when set. Results as
 * decod_getCtrlOpStatusEx. */
TIDECORE_API uint32_t decod_getCtrlOpStatus(const void *record, uint16_t *status);

/* The text of decod_getCtrlOpStatus ("Unknown" for a record that fails);
 * returns its length. DST holds 32. */
TIDECORE_API int decod_getStringCtrlOpStatus(char *dst, const void *record);

/* The non-empty slots of the list as texts joined by ", " ("OK, BGA Running,
 * Orphan Watermark"); DST is left unchanged, and 0 returned, when the record
 * fails. Returns the length written. DST holds 96. */
TIDECORE_API int decod_getStringCtrlOpStatusEx(char *dst, const void *record);

/* The overall RAID status byte (325) as a status code: 0 0x0000 "Unknown",
 * 1 0x0002 "OK", 2 0x8032 "Critical", 3 0x8033 "Offline", 4 0x0003
 * "Degraded", other values (and a record too short for the byte) 0xFFFF.
 * Writes it into *STATUS when STATUS is not null, and returns it. */
TIDECORE_API uint16_t decod_getCtrlOverallRaidStatus(const void *record, uint16_t *status);

/* A three-slot list with the overall RAID status in slot 0 (0xFFFF for
 * values outside 0-4) and slots 1 and 2 empty; *SLOTCOUNT 3. Returns 0,
 * 0x402 for a null argument, 0x406 for a record too short for byte 325. */
TIDECORE_API uint32_t decod_getCtrlOverallRaidStatusEx(const void *record, uint16_t *slots,
                                                       uint32_t *slotCount);

/* The text of decod_getCtrlOverallRaidStatus; returns its length. DST holds 32. */
TIDECORE_API int decod_getStringCtrlOverallRaidStatus(char *dst, const void *record);

/* 1 "Other", 2 "SCSI-2", 3 "SCSI-3". */
TIDECORE_API const char *decod_getStringCtrlCmdProtocol(uint32_t code);

/* Always "8KB". */
TIDECORE_API const char *decod_getStringCtrlCacheLineSize(void);

/* 1 "Debug", 2 "Info", 3 "Warning", 4 "Error", 5 "Fatal", 6 "Silent". */
TIDECORE_API const char *decod_getStringControllerDebugLevel(uint32_t code);

/* The code 1-6 of a debug level text (any case, the whole text); 0x4013
 * "invalid controller debug level" otherwise, 0x402 for a null argument. */
TIDECORE_API uint32_t decod_getControllerDebugLevel(const char *text, uint8_t *level);

/* 0 for a background activity rate of 1 to 100, else 0x2030 "invalid
 * background activity rate". */
TIDECORE_API uint32_t decod_validateBgaRate(uint32_t rate);

/* "Low" 25, "Medium" 50, "High" 75 (any case); 0x2013 "invalid setting
 * parameters" otherwise. */
TIDECORE_API uint32_t decod_getBgaRate(const char *text, uint8_t *rate);

/* Below 31 "Low", below 71 "Medium", below 101 "High", else "Unknown". */
TIDECORE_API const char *decod_getStringBgaRate(uint32_t rate);

/* 0 "GBTruncate", 1 "10GBTruncate", 2 "GrpRounding", 3 "TableRounding" (any
 * case); 0x2013 otherwise. */
TIDECORE_API uint32_t decod_getCtrlCoercionMethod(const char *text, uint8_t *method);

/* The coercion method texts of 0 to 3. */
TIDECORE_API const char *decod_getStringCtrlCoercionMethod(uint32_t code);

/* 0 "DDF", 1 "NVRAM". */
TIDECORE_API const char *decod_getStringMigrationStorage(uint32_t code);

/* "DDF" 0, "NVRAM" 1 (any case); 0x2013 otherwise. */
TIDECORE_API uint32_t decod_getMigrationStorage(const char *text, uint8_t *storage);

/* 1 "DDR SDRAM", 2 "DDR2 SDRAM", 3 "DDR3 SDRAM", 4 "DDR4 SDRAM". */
TIDECORE_API const char *decod_getStringMemoryType(uint32_t code);

/* 1 and 2 "Flash Memory". */
TIDECORE_API const char *decod_getStringFlashType(uint32_t code);

/* 1 "FRAM", 2 "SRAM". */
TIDECORE_API const char *decod_getStringNvramType(uint32_t code);

/* 0 "NO ECC", 1 "ECC". */
TIDECORE_API const char *decod_getStringMemoryECCType(uint32_t code);

/* 1 "Not Applicable", 2 "Master", 3 "Slave". */
TIDECORE_API const char *decod_getStringMasterMode(uint32_t code);

/* 1 "Active", 2 "Passive". */
TIDECORE_API const char *decod_getStringActiveMode(uint32_t code);

/* 0 "Not Redundant", 1 "Redundant", 2 "Critical". */
TIDECORE_API const char *decod_getStringRedundancyStatus(uint32_t code);

/* 0 "N/A", 1 "Active-Active", 2 "Active-Standby", 3 "Active-Active". */
TIDECORE_API const char *decod_getStringRedundancyType(uint32_t code);

/* 1 "Enabled", 3 "Disabled", any other code "N/A", written into DST
 * (holds 9); returns the length. */
TIDECORE_API int decod_getStringCacheMirroring(char *dst, uint32_t code);

/* "Primary" / "Secondary" (0). */
TIDECORE_API const char *decod_getStringControllerRole(uint32_t flag);

/* 0 "Active", 1 "Standby", other codes "N/A". */
TIDECORE_API const char *decod_getStringReadinessStatus(uint32_t code);

/* 0 "WWN Based", 1 "Slot Based", other codes "N/A". */
TIDECORE_API const char *decod_getStringLunmappingMethod(uint32_t code);

/* 0 "Disable", 1 "Enable". */
TIDECORE_API const char *decod_getStringPowerMgtSetting(uint32_t code);

/* The SGPIO backplane types 0 "Default/Generic" to 13 "AMI 918". */
TIDECORE_API const char *decod_getStringSGPIOType(uint32_t code);

TIDECORE_END_DECLS

#endif
