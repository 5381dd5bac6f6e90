/* Enclosure decoders: values of the enclosure status buffer, texts of fans,
 * blowers, power supplies, batteries, temperatures and voltages, the voltage
 * sensors of each product, the FRU information and the management network
 * settings.
 *
 * The enclosure status buffer is a reply buffer (64-byte header, data size at
 * byte 36) with one byte per unit, laid out by the counts of the enclosure
 * information record (f fans, p power supplies, s slots, v voltage sensors,
 * t temperature sensors), offsets from the buffer start:
 *
 * | value                                  | byte                           |
 * |----------------------------------------|--------------------------------|
 * | fan status i                           | 64 + i                         |
 * | power supply status i                  | 64 + f + i                     |
 * | slot location i                        | 64 + f + p + i                 |
 * | temperature i                          | 66 + f + p + s + i             |
 * | voltage i                              | 69 + f + p + s + v + i         |
 * | fan speed reading i                    | 69 + f + p + s + v + t + i     |
 * | temperature status i                   | 69 + 2f + p + s + v + t + i    |
 * | voltage status i                       | 70 + 2f + p + s + 2v + t + i   |
 * | temperature warning threshold          | 69 + 2f + p + s + v + t        |
 * | temperature critical threshold         | 70 + 2f + p + s + v + t        |
 * | poll interval                          | 71 + 2f + p + s + v + t        |
 * | controller temperature                 | 72 + 2f + p + s + v + t        |
 * | controller temperature warning thresh. | 73 + 2f + p + s + v + t        |
 * | controller temperature critical thresh.| 74 + 2f + p + s + v + t        |
 *
 * The per-unit values take an index; the thresholds, the poll interval and
 * the controller temperature are one byte each and take none. The device
 * lays the thresholds over the first temperature status bytes; both readers
 * return the byte the device put there. Every accessor returns 0 for a null
 * argument or a byte that lies beyond the buffer's data. */
#ifndef TIDECORE_DECODE_ENCLOSURE_H
#define TIDECORE_DECODE_ENCLOSURE_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* The fields of the enclosure information record that the decoders read. */
typedef struct EnclosureInfoRecord {
    uint8_t ei_u8NumFans;             /* 0: f */
    uint8_t ei_u8NumPowerSupplies;    /* 1: p; also the most power supply FRUs */
    uint8_t ei_u8NumSlots;            /* 2: s */
    uint8_t ei_u8Reserved3;
    uint8_t ei_u8NumVoltageSensors;   /* 4: v */
    uint8_t ei_au8Reserved5[3];
    uint8_t ei_u8NumTempSensors;      /* 8: t */
    uint8_t ei_u8MaxBatteries;        /* 9: most battery backup units */
    uint8_t ei_au8Reserved10[4];
    uint8_t ei_u8ProductCode;         /* 14: c */
    uint8_t ei_u8Reserved15;
    uint8_t ei_u8MaxControllers;      /* 16 */
    uint8_t ei_u8MaxEnclProcessors;   /* 17 */
    uint8_t ei_u8MaxCoolingUnits;     /* 18 */
    uint8_t ei_u8NumLocatableFrus;    /* 19 */
    uint8_t ei_au8Reserved20[8];
    uint16_t ei_u16Platform;          /* 28: platform word; byte 29 is the platform byte P */
    uint8_t ei_au8Reserved30[2];
} EnclosureInfoRecord;

#pragma pack(pop)

/* FRU types of decod_getMaxNumOfFrus and decod_getStringFruType. */
#define FRU_TYPE_CONTROLLER 0u
#define FRU_TYPE_ENCLOSURE_PROCESSOR 1u
#define FRU_TYPE_BATTERY 2u
#define FRU_TYPE_COOLING_UNIT 3u
#define FRU_TYPE_POWER_SUPPLY 4u
#define FRU_TYPE_BACKPLANE 5u
#define FRU_TYPE_DAUGHTER_CARD 6u

/* Values of the status buffer (table above). */
TIDECORE_API uint8_t decod_getEnclFanStatus(const EnclosureInfoRecord *info, uint32_t index,
                                            const void *status);
TIDECORE_API uint8_t decod_getEnclPsuStatus(const EnclosureInfoRecord *info, uint32_t index,
                                            const void *status);
TIDECORE_API uint8_t decod_getEnclSlotLocation(const EnclosureInfoRecord *info, uint32_t index,
                                               const void *status);
TIDECORE_API uint8_t decod_getEnclTemperature(const EnclosureInfoRecord *info, uint32_t index,
                                              const void *status);
TIDECORE_API uint8_t decod_getVoltageStatus(const EnclosureInfoRecord *info, uint32_t index,
                                            const void *status);
/* 1 without reading when the platform byte is 4 or the product code is 0,
 * 1, 2, 3, 5, 6, 9 or 10. */
TIDECORE_API uint8_t decod_getEnclTemperatueStatus(const EnclosureInfoRecord *info, uint32_t index,
                                                   const void *status);
TIDECORE_API uint8_t decod_getEnclPollInterval(const EnclosureInfoRecord *info, const void *status);
TIDECORE_API uint8_t decod_getEnclCtrlTemp(const EnclosureInfoRecord *info, const void *status);
TIDECORE_API uint8_t decod_getEnclTempThWarning(const EnclosureInfoRecord *info, const void *status);
TIDECORE_API uint8_t decod_getEnclTempThCritical(const EnclosureInfoRecord *info, const void *status);
TIDECORE_API uint8_t decod_getEnclCtrlTempThWarning(const EnclosureInfoRecord *info,
                                                    const void *status);
TIDECORE_API uint8_t decod_getEnclCtrlTempThCritical(const EnclosureInfoRecord *info,
                                                     const void *status);

/* The most FRUs of TYPE: controllers (byte 16), enclosure processors (17),
 * battery backup units (9), cooling units (18), power supplies (1); 1
 * backplane and 1 daughter card. 0x4058 "invalid FRU type" above 6, 0x402
 * for a null argument, else 0. */
TIDECORE_API uint32_t decod_getMaxNumOfFrus(const EnclosureInfoRecord *info, uint8_t type,
                                            uint8_t *count);

/* Fan INDEX's speed (RPM) from its reading r: 0 for r of 0 or 0xFF; r x 100
 * on platform 5, product codes 0xD0-0xD8, 0xE3, 127, 4, 7, 8, 32, 48 and 49;
 * 1350000 / 4r on codes 5, 6, 9, 10, 0-3 and 0x80-0x82, and on platform 4
 * for other codes. Other codes on other platforms have no speed: 0. */
TIDECORE_API uint32_t decod_getEnclFanSpeed(const EnclosureInfoRecord *info, uint32_t index,
                                            const void *status);

/* Voltage byte INDEX. With a firmware VERSION text from "6.00.0000.01"
 * (inclusive) to "6.00.0000.30" (exclusive), a byte whose high half is 5 and
 * low half 3 or more is one lower (those versions read 0.1 V high). */
TIDECORE_API uint8_t decod_getEnclVoltage(const EnclosureInfoRecord *info, uint32_t index,
                                          const void *status, const char *version);

/* The number of missing physical drive records (u16 at byte 66, 264-byte
 * records from byte 72); 0 for a null buffer, data below 272 bytes or records
 * that do not fit the data. */
TIDECORE_API uint32_t decod_getNumOfMissingPD(const void *buffer);

/* The FRU information at byte 64, which begins with "CV". 0x406 for data
 * below 256 bytes or without the mark, 0x402 for a null argument; the
 * pointer is written only on success. */
TIDECORE_API uint32_t decod_locateFruInfo(const void *buffer, const uint8_t **record);

/* Network settings of management port KIND:
 *  - 5 and 7: the data holds tagged records {u16 type, u16 length, data};
 *    the last complete record of type KIND whose u16 at record byte 4 is A
 *    and at byte 8 is B; *RECORD points at its byte 8.
 *  - 4: the reply holds u16 4 at byte 64, A at 68 and a non-zero count at 70;
 *    the first 152-byte record from byte 72 (within the count and the data)
 *    whose u16 at byte 0 is B.
 * 0x402 / 0x406 for a bad buffer (as every sized decoder), 0x402 for a null
 * RECORD, 0x4051 "mgmt port not found" for no match or another kind. */
TIDECORE_API uint32_t decod_locateNetworkSettings(const void *buffer, uint32_t bufferSize,
                                                  uint16_t kind, uint16_t a, uint16_t b,
                                                  const uint8_t **record);

/* Low byte 0 "Kestrix-3U-15Bay", 1 "KelpShore-3U-15Bay", 2 "Kestrix-2U-12Bay",
 * 3 "Kestrix-2U-8Bay". */
TIDECORE_API const char *decod_getStringEnclosureType(uint32_t code);

/* 0 "Controller", 1 "Storage Enclosure Processor", 2 "Battery Backup Unit",
 * 3 "Cooling Unit", 4 "Power Supply Unit", 5 "Backplane", 6 "Daughter Card". */
TIDECORE_API const char *decod_getStringFruType(uint16_t type);

/* "Off" when STATUS's low byte is 3 or more and FLAGS without bit 4 is 1;
 * else 0 "Functional", 1 "Malfunction", 2 "Not Installed". */
TIDECORE_API const char *decod_getStringFanStatus(uint32_t status, uint32_t flags);

/* 0 "Functional", 1 "Malfunction", 2 "Not Installed". */
TIDECORE_API const char *decod_getStringBlowerStatus(uint32_t status);

/* Low byte 0 "Powered On and Functional", 1 "Powered Off and Functional",
 * 16 "Detected and Powered On", 17 "Detected and Powered Off", 32 "Not
 * Present", 33 "Present". */
TIDECORE_API const char *decod_getStringPsuStatus(uint32_t status);

/* Low byte 0 "Charging", 1 "Discharging", 2 "FullyCharged", 3 "Malfunction",
 * 4 "Recondition", 5 "Shutdown". */
TIDECORE_API const char *decod_getStringBatteryStatus(uint32_t status);

/* Low byte 1 "Up", 2 "Down", 3 "Error". */
TIDECORE_API const char *decod_getStringPortLinkStatus(uint32_t status);

/* 0 "Malfunctioning", 1 "Operational", 2 "Not Present", other "N/A"
 * (DST holds 15). Returns the length. */
TIDECORE_API int decod_getStringVoltageStatus(char *dst, uint32_t status);

/* By the low bytes: below WARNING "normal", below CRITICAL "warning", else
 * "critical". */
TIDECORE_API const char *decod_getStringTemperaturStatus(uint32_t value, uint32_t warning,
                                                         uint32_t critical);

/* "40C/104F" (Fahrenheit rounded down); "Not present" when PRESENT is 0.
 * DST holds 32. Returns the length. */
TIDECORE_API int decod_getStringTemperature(char *dst, int celsius, int present);

/* "H.LV" of the byte's high and low half ("3.3V" for 0x33); 0 gives "Not
 * present". DST holds 12. Returns the length. */
TIDECORE_API int decod_getStringVoltage(char *dst, uint8_t value);

/* The date text of decod_getStringDate of a packed date: day bits 0-4, month
 * bits 5-8, year bits 9 up plus 1980. Returns the length. */
TIDECORE_API int decod_getStringBatteryDate(char *dst, uint16_t packed);

/* "N/A" when bit 1 of BATTERY's byte 305 is set, else the low 16 bits of
 * SERIAL in decimal. DST holds 8. Returns the length. */
TIDECORE_API int decod_getStringBatterySerialNum(char *dst, uint32_t serial, const uint8_t *battery);

/* The 6-byte chemistry field without its trailing non-printable bytes; "N/A"
 * when its first byte is not printable. DST holds 7. Returns the length. */
TIDECORE_API int decod_getStringBatteryChemistryType(char *dst, const uint8_t *field);

/* The name of voltage sensor INDEX by product code and platform ("3.3V",
 * "5.0V", "12.0V", "1.1V", "1.2V", "1.0V", "N/A" or "Unknown"; DST holds 8)
 * and in *KIND its kind (1 3.3 V, 2 5.0 V, 3 12.0 V or 1.0 V, 4 1.1 V, 5
 * 1.2 V, 0 none). Sensor 2 of products that name no sensor 2 gets no name:
 * DST and *KIND stay as they are. Returns the length of the name written. */
TIDECORE_API int decod_getStringVoltageSensorType(char *dst, const EnclosureInfoRecord *info,
                                                  uint32_t index, uint8_t *kind);

/* The healthy range of voltage sensor INDEX, as "+/- 5% (3.13 - 3.46) V",
 * "N/A" or "Unknown" (DST holds 32); sensor 2 of products that name none
 * leaves DST as it is. Returns the length written. */
TIDECORE_API int decod_getStringVoltageHealthyThreshold(char *dst, const EnclosureInfoRecord *info,
                                                        uint32_t index);

/* "Operational" when the voltage text ("12.5V") lies within the range text
 * ("+/- 8% (11.04 - 12.96) V"), else "Malfunctioning" (also for texts that
 * do not read as a voltage and a range). Returns DST. */
TIDECORE_API char *decod_getVoltageStatusByThreshold(char *dst, const char *voltage,
                                                     const char *range);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(EnclosureInfoRecord) == 32);
static_assert(offsetof(EnclosureInfoRecord, ei_u8ProductCode) == 14);
static_assert(offsetof(EnclosureInfoRecord, ei_u8NumLocatableFrus) == 19);
static_assert(offsetof(EnclosureInfoRecord, ei_u16Platform) == 28);
#else
_Static_assert(sizeof(EnclosureInfoRecord) == 32, "EnclosureInfoRecord is 32 bytes");
#endif

#endif
