/* Fibre Channel and parallel SCSI port decoders.
 *
 * Every text function writes into the caller's DST and returns 0, or 0x105
 * "operation failed. Usually due to some system error" without writing when
 * DST (or a list argument) is null. Codes not named give "Unknown" unless a
 * function names another text. The transceiver, connector and encoding codes
 * are those of the serial identification data of optical modules. Lists are
 * items joined by ", ". DST holds 128 bytes for any of them, 208 for the
 * classes of service. */
#ifndef TIDECORE_DECODE_PORTS_H
#define TIDECORE_DECODE_PORTS_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* "xx-xx-xx-xx-xx-xx-xx-xx" of the eight bytes, most significant first. */
TIDECORE_API uint32_t decod_getStringFCPortWWN(char *dst, uint64_t wwn);

/* "xx-xx-xx-xx-xx-xx-xx-xx" of 8 bytes in byte order. */
TIDECORE_API uint32_t decod_getStringFCTransceiverCode(char *dst, const uint8_t *code);

/* "xx-xx-xx" of 3 bytes. */
TIDECORE_API uint32_t decod_getStringFCVendorOUI(char *dst, const uint8_t *oui);

/* The 4 revision characters; "N/A" when the first byte is 0. */
TIDECORE_API uint32_t decod_getStringFCVendorRevision(char *dst, const uint8_t *revision);

/* VALUE in decimal. */
TIDECORE_API uint32_t decod_getStringFCu64(char *dst, int64_t value);

/* "0xHHMMLL" of bits 16-23, 8-15 and 0-7. */
TIDECORE_API uint32_t decod_getStringFCLoggedInDevicePortId(char *dst, uint32_t portId);

/* "A.BB.CC.DD" in hex of bits 24-31, 16-23, 8-15 and 0-7. */
TIDECORE_API uint32_t decode_getStringFCWareVersion(char *dst, uint32_t version);

/* Low byte 1 and 3 "Offline", 2 "Online", 4 "Bypassed", 5 "Diagnostic
 * Mode", 6 "Link Down", 7 "Error", 8 "Loopback Mode"; other "Invalid Mode". */
TIDECORE_API uint32_t decode_getStringFCPortState(char *dst, uint32_t state);

/* The first set of 0x100 "Point to Point", 0x200 "Private Loop", 0x400
 * "Fabric Direct", 0x800 "Public Loop"; none "Unknown". */
TIDECORE_API uint32_t decode_getStringFCTopologyAttached(char *dst, uint32_t bits);

/* Exactly 1 "1Gb/s"; else bit 1 "2Gb/s", bit 2 "10Gb/s", bit 3 "4Gb/s"
 * (first set bit in that order); else "Unknown". */
TIDECORE_API uint32_t decode_getStringFCCurrentSpeed(char *dst, uint32_t speed);

/* Low byte 0 "1Gb/s", 1 "2Gb/s", 2 "4Gb/s", 15 "Auto". */
TIDECORE_API uint32_t decode_getStringFCLinkConfigSpeed(char *dst, uint32_t speed);

/* Low byte 1 "NL-Port", 2 "N-Port", 15 "Auto". */
TIDECORE_API uint32_t decode_getStringFCTopologyConfiged(char *dst, uint32_t topology);

/* 0 "Reserved", 1 "Others", 3 "Copper Wire", 4 to 15 the fibre kinds. */
TIDECORE_API uint32_t decode_getStringFCLinkType(char *dst, uint32_t type);

/* Low byte 1 "GBIC", 2 "FIXED", 3 "SFP", 4 "SFP MIN", 127 "SFP MAX", 128
 * "Vendor Specific". */
TIDECORE_API uint32_t decode_getStringFCTransceiver(char *dst, uint32_t code);

/* Low byte 1 "SC" ... 11 "OPTICAL PIGT", 32 "HSSDC II", 33 "COPPER PIGT",
 * 128 "Vendor specific". */
TIDECORE_API uint32_t decode_getStringFCConnector(char *dst, uint32_t code);

/* Low byte 0 "UNSPEC", 1 "8B10B", 2 "4B5B", 3 "NRZ", 4 "Manchester". */
TIDECORE_API uint32_t decod_getStringFCSerialEncoding(char *dst, uint32_t code);

/* "Initiator Mode" (feature bit 3), "Target Mode" (bit 2), "Alias" (bit 4
 * or 5), then "Service Class 1" to "Service Class 3" for class bits 0 to 2. */
TIDECORE_API uint32_t decode_getStringFCTSupportedFeature(char *dst, uint32_t features,
                                                          uint32_t classes);

/* "10Gb/s" (bit 2), "4Gb/s" (bit 3), "2Gb/s" (bit 1), "1Gb/s" (bit 0) in
 * that order; no bit gives "". */
TIDECORE_API uint32_t decod_getStringFCSupportedSpeed(char *dst, uint32_t bits);

/* Up to 8 entries until 0xFFFF: 0 "Class Of Service Unknown", 1 to 6 "Class
 * Of Service 1" to "... 6", 7 "Class Of Service F"; others skipped. */
TIDECORE_API uint32_t decode_getStringFCTSupportedCOS(char *dst, const uint16_t *classes);

/* "SCSI - FCP" for each entry 8 of up to 8 entries until 0xFFFF. */
TIDECORE_API uint32_t decode_getStringFCSupportedTypes(char *dst, const uint16_t *types);

/* 11 "NL-Port", 10 "N-Port", other "N/A"; then " (Point to Point)",
 * " (Private Loop)", " (Fabric Direct)" or " (Public Loop)" for the first set
 * topology bit of 0x100, 0x200, 0x400, 0x800. */
TIDECORE_API uint32_t decode_getStringFCPortType(char *dst, uint32_t topologyBits, uint16_t portType);

/* The front-end type: byte 306 of the controller information record of page
 * 0 for controller 0 in a controller information reply. The validation codes
 * of the reply (0x402, 0x406), 0x402 for a null TYPE, 0x100 when the first
 * page 0 record is not controller 0's, 0x406 when that record ends before
 * byte 306. */
TIDECORE_API uint32_t decod_getFrontendType(uint8_t *type, const void *buffer, uint32_t bufferSize);

/* Parallel SCSI port texts: each first empties DST; codes not named leave it
 * empty unless a fallback is given. */
/* Low byte 1 "320MB/s", 2 "160MB/s", 3 "80MB/s", 255 "Unknown". */
TIDECORE_API uint32_t decode_getStringSCSIPortMaxRate(char *dst, uint32_t rate);
/* Low byte 1 "ON", other "OFF". */
TIDECORE_API uint32_t decode_getStringSCSITermStatus(char *dst, uint32_t status);
/* 5, 16, 32, 64, 128 "5MB/s" ... "80MB/s", 0x160 "160MB/s", 0x320
 * "320MB/s"; other "0MB/s". */
TIDECORE_API uint32_t decode_getStringSCSITargetRunningMode(char *dst, uint16_t mode);
/* Low byte 1 "Narrow", 2 "Wide". */
TIDECORE_API uint32_t decode_getStringSCSITargetBusWidth(char *dst, uint32_t width);
/* "%d " of the id's low byte, then 1 "Deactive" or 2 "Active". */
TIDECORE_API uint32_t decode_getStringSCSITargetStatus(char *dst, uint32_t status, uint32_t id);
/* Low byte 1 "Automatic", 3 "ON", other "OFF". */
TIDECORE_API uint32_t decode_getStringSCSIPortSetTermCtl(char *dst, uint32_t control);
/* Low byte 1 "None", 2 "Basic", 3 "Enhanced". */
TIDECORE_API uint32_t decode_getStringSCSIPortSetDVCtl(char *dst, uint32_t control);

TIDECORE_END_DECLS

#endif
