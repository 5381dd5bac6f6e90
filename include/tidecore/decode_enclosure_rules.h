/* Enclosure evaluation: the rules that depend on an enclosure's product code
 * c (ei_u8ProductCode) and platform byte P (the high byte of ei_u16Platform)
 * of its EnclosureInfoRecord: enclosure processor versions, locatable FRUs,
 * temperature sensor places, fans, blowers and the enclosure setting bytes.
 *
 * Functions that return a result code give 0x117 "command is not supported
 * by this product type" for a product their rules do not cover (their
 * outputs then stay as they are) and 0x402 for a null argument. */
#ifndef TIDECORE_DECODE_ENCLOSURE_RULES_H
#define TIDECORE_DECODE_ENCLOSURE_RULES_H

#include <stdint.h>

#include "tidecore/decode_enclosure.h"
#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* 1 when the enclosure processor version is supported: c of 4, 7, 8, 48 or
 * 49; else, with w the platform word, w with bit 10 set unless c is 6 or 22,
 * or w 0x402A with c 192. Else (and for a null record) 0. */
TIDECORE_API int decod_isSEPVersionSupported(const EnclosureInfoRecord *info);

/* The number of locatable FRUs: record byte 19 on platforms 4 and 5 and for
 * c of 0xD0-0xD2, 0xD5-0xD8, 0xE3, 4-10, 32, 48, 49, 127 and 129; 3 for c of
 * 0 to 3. */
TIDECORE_API uint32_t decod_getEnclFRULocatable(const EnclosureInfoRecord *info, uint8_t *count);

/* The location value of temperature sensor INDEX (its low byte i): on
 * platforms 4 and 5 and for c of 4-10, 32, 48, 49 and 0x80-0x82, 1 for i of
 * 4 or more, else 0; 0 for c of 0 to 3; for c of 0xD0-0xD8, 1 for i of 0,
 * else 0. */
TIDECORE_API uint32_t decod_getEnclTempSensorLocationValue(const EnclosureInfoRecord *info,
                                                          uint8_t *value, uint32_t index);

/* The fans in two groups (FIRST, SECOND) by product, from f (ei_u8NumFans):
 * platforms 4 and 5: 0 and, for the platform word 0x418 (low two bits
 * ignored) 2, else 0 for c of 5 and 4 otherwise; c 0-3: f and 0 below 3 fans,
 * else 2 and f - 2; 4-7: 4 and f - 4; 8: 2 and f - 2; 9, 10: 2 and 2; 32: f
 * and f; 48, 49, 127, 0xD0-0xD8, 0xE3: f and 0; 0x80, 0x81: 2 and f - 2;
 * 0x82: 1 and 0; 0xC0, 0xE0, 0xE2: 0 and 0. A difference below 0 gives 0. */
TIDECORE_API uint32_t decod_getEnclNumFan(const EnclosureInfoRecord *info, uint8_t *first,
                                          uint8_t *second);

/* The id of fan INDEX (its low byte i): platform 4: i; platform 5: 1, 3, 4, 5
 * for i of 0 to 3, else 0; c of 0-3, 5, 6, 9, 10, 48, 49, 127, 0x80-0x82,
 * 0xE3: i; c of 4, 7, 32: 1, 3, 4, 5 for i of 0 to 3, else 0; c of 8: i for
 * the platform word 0x320, else 1, 3 for i of 0, 1 and 0 beyond; other codes
 * (and a null record) 0. */
TIDECORE_API uint8_t decod_getEnclFanId(const EnclosureInfoRecord *info, uint32_t index);

/* Blowers in one cooling unit: 1 on platforms 4 and 5 and for c of 4-10, 32,
 * 48, 49; 2 for c of 0 to 3; 0 for c of 0x80 to 0x82. */
TIDECORE_API uint32_t decod_getEnclNumBlowerPerCooling(const EnclosureInfoRecord *info,
                                                       uint8_t *count);

/* The cooling unit and the blower within it (both from 1) of blower BLOWER
 * (from 0, its low byte i): unit i + 1, blower 1 on platforms 4 and 5 and
 * for c of 4-10, 32, 48, 49; unit 1, blower i + 1 for c of 2 and 3; else two
 * blowers a unit: unit i / 2 + 1, blower i mod 2 + 1. */
TIDECORE_API uint32_t decod_getEnclBlowerIndex(const EnclosureInfoRecord *info, uint32_t blower,
                                               uint8_t *unit, uint8_t *blowerInUnit);

/* The four setting values A to D from the enclosure SETTING record (bytes 8,
 * 9, 16 and 17 are read; s8 ... s17): c of 4, 7, 8, 32, 0xE3, 127: s8, s9,
 * s16, s17. Else on platform 5: c of 5 sets A, B = s8, s9, other codes C, D =
 * s8, s9 (the other two stay as they are). On platform 4: c of 5 sets A, B =
 * s8, s9; c of 211 all four as above; other codes C, D = s8, s9 and A, B =
 * s16, s17. Other platforms: c of 211 is 0x117; other codes as on platform 4. */
TIDECORE_API uint32_t decod_getEnclSetting(uint8_t *a, uint8_t *b, uint8_t *c, uint8_t *d,
                                           const uint8_t *setting, const EnclosureInfoRecord *info);

/* Writes A to D into the enclosure SETTING record as byte pairs: c of 4 or
 * platform 5: eight pairs at bytes 8-23, pairs 4 and 6 (from 0) C, D and the
 * others A, B; c of 7, 8, 32: four pairs A, B at 8-15 and four pairs C, D at
 * 16-23; c of 48, 49, 211: four pairs C, D at 8-15 and six pairs A, B at
 * 16-27 (the record holds 28 bytes). Other codes: 0x117, nothing written. */
TIDECORE_API uint32_t decod_setEnclSetting(uint8_t a, uint8_t b, uint8_t c, uint8_t d,
                                           uint8_t *setting, const EnclosureInfoRecord *info);

/* The number of temperature sensors (ei_u8NumTempSensors) of the products
 * whose sensor places decod_getEnclTempSensorLocationValue knows; 0x117 for
 * the others. */
TIDECORE_API uint32_t decod_getEnclNumTempSensor(const EnclosureInfoRecord *info, uint8_t *count);

/* The state of voltage sensor INDEX judged by its healthy range: the
 * reading of decod_getEnclVoltage (with VERSION) as decod_getStringVoltage
 * gives it, against decod_getStringVoltageHealthyThreshold, as
 * decod_getVoltageStatusByThreshold says ("Operational" or "Malfunctioning";
 * DST holds 15). 0x117 when the product names no range for the sensor, or
 * names it "N/A" or "Unknown". */
TIDECORE_API uint32_t decod_getVoltageSensorStatusEx(char *dst, const EnclosureInfoRecord *info,
                                                     uint32_t index, const void *status,
                                                     const char *version);

/* Evaluations whose rules this library does not know for any product: each
 * returns 0x117 (0x402 for a null argument) and writes nothing. */
TIDECORE_API uint32_t decod_getEnclTemperatureSettingRange(const EnclosureInfoRecord *info,
                                                           uint8_t *low, uint8_t *high);
TIDECORE_API uint32_t decod_getEnclosureOpStatusEx(const EnclosureInfoRecord *info,
                                                   const void *status, uint16_t *slots,
                                                   uint32_t *slotCount);
TIDECORE_API uint32_t decod_getEnclosureOpStatus(const EnclosureInfoRecord *info, const void *status,
                                                 uint16_t *opStatus);
TIDECORE_API uint32_t decod_getEnclNumFanPerPSU(const EnclosureInfoRecord *info, uint8_t *count);
TIDECORE_API uint32_t decod_getEnclBlowerId(const EnclosureInfoRecord *info, uint32_t index,
                                            uint8_t *id);
TIDECORE_API uint32_t decod_getEnclPSUFanSpeedThreshold(const EnclosureInfoRecord *info,
                                                        uint32_t *low, uint32_t *high);
TIDECORE_API uint32_t decod_getEnclTempSensorLocation(const EnclosureInfoRecord *info,
                                                      uint32_t index, uint8_t *location);

TIDECORE_END_DECLS

#endif
