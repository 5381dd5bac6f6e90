// The ATA command names by command code.
#include "ata_command_names.h"

namespace tidecore::decode {

const char* const command_table[256] = {
    "NOP",  // 0x00
    "[RESERVED]",  // 0x01
    "[RESERVED]",  // 0x02
    "CFA REQUEST EXTENDED ERROR CODE",  // 0x03
    "[RESERVED]",  // 0x04
    "[RESERVED]",  // 0x05
    "[RESERVED]",  // 0x06
    "[RESERVED]",  // 0x07
    "DEVICE RESET",  // 0x08
    "[RESERVED]",  // 0x09
    "[RESERVED]",  // 0x0A
    "[RESERVED]",  // 0x0B
    "[RESERVED]",  // 0x0C
    "[RESERVED]",  // 0x0D
    "[RESERVED]",  // 0x0E
    "[RESERVED]",  // 0x0F
    "RECALIBRATE [OBS-4]",  // 0x10
    "RECALIBRATE [RET-4]",  // 0x11
    "RECALIBRATE [RET-4]",  // 0x12
    "RECALIBRATE [RET-4]",  // 0x13
    "RECALIBRATE [RET-4]",  // 0x14
    "RECALIBRATE [RET-4]",  // 0x15
    "RECALIBRATE [RET-4]",  // 0x16
    "RECALIBRATE [RET-4]",  // 0x17
    "RECALIBRATE [RET-4]",  // 0x18
    "RECALIBRATE [RET-4]",  // 0x19
    "RECALIBRATE [RET-4]",  // 0x1A
    "RECALIBRATE [RET-4]",  // 0x1B
    "RECALIBRATE [RET-4]",  // 0x1C
    "RECALIBRATE [RET-4]",  // 0x1D
    "RECALIBRATE [RET-4]",  // 0x1E
    "RECALIBRATE [RET-4]",  // 0x1F
    "READ SECTOR(S)",  // 0x20
    "READ SECTOR(S) [OBS-5]",  // 0x21
    "READ LONG (w/ retry) [OBS-4]",  // 0x22
    "READ LONG (w/o retry) [OBS-4]",  // 0x23
    "READ SECTOR(S) EXT",  // 0x24
    "READ DMA EXT",  // 0x25
    "READ DMA QUEUED EXT",  // 0x26
    "READ NATIVE MAX ADDRESS EXT",  // 0x27
    "[RESERVED]",  // 0x28
    "READ MULTIPLE EXT",  // 0x29
    "READ STREAM DMA",  // 0x2A
    "READ STREAM PIO",  // 0x2B
    "[RESERVED]",  // 0x2C
    "[RESERVED]",  // 0x2D
    "[RESERVED]",  // 0x2E
    "READ LOG EXT",  // 0x2F
    "WRITE SECTOR(S)",  // 0x30
    "WRITE SECTOR(S) [OBS-5]",  // 0x31
    "WRITE LONG(w/ retry) [OBS-4]",  // 0x32
    "WRITE LONG(w/o retry) [OBS-4]",  // 0x33
    "WRITE SECTORS(S) EXT",  // 0x34
    "WRITE DMA EXT",  // 0x35
    "WRITE DMA QUEUED EXT",  // 0x36
    "SET MAX ADDRESS EXT",  // 0x37
    "CFA WRITE SECTORS WITHOUT ERASE",  // 0x38
    "WRITE MULTIPLE EXT",  // 0x39
    "WRITE STREAM DMA",  // 0x3A
    "WRITE STREAM PIO",  // 0x3B
    "WRITE VERIFY [OBS-4]",  // 0x3C
    "WRITE DMA FUA EXT",  // 0x3D
    "WRITE DMA QUEUED FUA EXT",  // 0x3E
    "WRITE LOG EXT",  // 0x3F
    "READ VERIFY SECTOR(S)",  // 0x40
    "READ VERIFY SECTOR(S) [OBS-5]",  // 0x41
    "READ VERIFY SECTOR(S) EXT",  // 0x42
    "[RESERVED]",  // 0x43
    "[RESERVED]",  // 0x44
    "[RESERVED]",  // 0x45
    "[RESERVED]",  // 0x46
    "[RESERVED]",  // 0x47
    "[RESERVED]",  // 0x48
    "[RESERVED]",  // 0x49
    "[RESERVED]",  // 0x4A
    "[RESERVED]",  // 0x4B
    "[RESERVED]",  // 0x4C
    "[RESERVED]",  // 0x4D
    "[RESERVED]",  // 0x4E
    "[RESERVED]",  // 0x4F
    "FORMAT TRACK [OBS-4]",  // 0x50
    "CONFIGURE STREAM",  // 0x51
    "[RESERVED]",  // 0x52
    "[RESERVED]",  // 0x53
    "[RESERVED]",  // 0x54
    "[RESERVED]",  // 0x55
    "[RESERVED]",  // 0x56
    "[RESERVED]",  // 0x57
    "[RESERVED]",  // 0x58
    "[RESERVED]",  // 0x59
    "[RESERVED]",  // 0x5A
    "[RESERVED]",  // 0x5B
    "[RESERVED]",  // 0x5C
    "[RESERVED]",  // 0x5D
    "[RESERVED]",  // 0x5E
    "[RESERVED]",  // 0x5F
    "READ FPDMA QUEUED",  // 0x60
    "WRITE FPDMA QUEUED",  // 0x61
    "[RESERVED FOR SERIAL ATA]",  // 0x62
    "[RESERVED FOR SERIAL ATA]",  // 0x63
    "[RESERVED FOR SERIAL ATA]",  // 0x64
    "[RESERVED FOR SERIAL ATA]",  // 0x65
    "[RESERVED FOR SERIAL ATA]",  // 0x66
    "[RESERVED FOR SERIAL ATA]",  // 0x67
    "[RESERVED]",  // 0x68
    "[RESERVED]",  // 0x69
    "[RESERVED]",  // 0x6A
    "[RESERVED]",  // 0x6B
    "[RESERVED]",  // 0x6C
    "[RESERVED]",  // 0x6D
    "[RESERVED]",  // 0x6E
    "[RESERVED]",  // 0x6F
    "SEEK [OBS-7]",  // 0x70
    "SEEK [RET-4]",  // 0x71
    "SEEK [RET-4]",  // 0x72
    "SEEK [RET-4]",  // 0x73
    "SEEK [RET-4]",  // 0x74
    "SEEK [RET-4]",  // 0x75
    "SEEK [RET-4]",  // 0x76
    "SEEK [RET-4]",  // 0x77
    "SEEK [RET-4]",  // 0x78
    "SEEK [RET-4]",  // 0x79
    "SEEK [RET-4]",  // 0x7A
    "SEEK [RET-4]",  // 0x7B
    "SEEK [RET-4]",  // 0x7C
    "SEEK [RET-4]",  // 0x7D
    "SEEK [RET-4]",  // 0x7E
    "SEEK [RET-4]",  // 0x7F
    "[VENDOR SPECIFIC]",  // 0x80
    "[VENDOR SPECIFIC]",  // 0x81
    "[VENDOR SPECIFIC]",  // 0x82
    "[VENDOR SPECIFIC]",  // 0x83
    "[VENDOR SPECIFIC]",  // 0x84
    "[VENDOR SPECIFIC]",  // 0x85
    "[VENDOR SPECIFIC]",  // 0x86
    "CFA TRANSLATE SECTOR [VS IF NO CFA]",  // 0x87
    "[VENDOR SPECIFIC]",  // 0x88
    "[VENDOR SPECIFIC]",  // 0x89
    "[VENDOR SPECIFIC]",  // 0x8A
    "[VENDOR SPECIFIC]",  // 0x8B
    "[VENDOR SPECIFIC]",  // 0x8C
    "[VENDOR SPECIFIC]",  // 0x8D
    "[VENDOR SPECIFIC]",  // 0x8E
    "[VENDOR SPECIFIC]",  // 0x8F
    "EXECUTE DEVICE DIAGNOSTIC",  // 0x90
    "INITIALIZE DEVICE PARAMETERS [OBS-6]",  // 0x91
    "DOWNLOAD MICROCODE",  // 0x92
    "[RESERVED]",  // 0x93
    "STANDBY IMMEDIATE [RET-4]",  // 0x94
    "IDLE IMMEDIATE [RET-4]",  // 0x95
    "STANDBY [RET-4]",  // 0x96
    "IDLE [RET-4]",  // 0x97
    "CHECK POWER MODE [RET-4]",  // 0x98
    "SLEEP [RET-4]",  // 0x99
    "[VENDOR SPECIFIC]",  // 0x9A
    "[RESERVED]",  // 0x9B
    "[RESERVED]",  // 0x9C
    "[RESERVED]",  // 0x9D
    "[RESERVED]",  // 0x9E
    "[RESERVED]",  // 0x9F
    "PACKET",  // 0xA0
    "IDENTIFY PACKET DEVICE",  // 0xA1
    "SERVICE",  // 0xA2
    "[RESERVED]",  // 0xA3
    "[RESERVED]",  // 0xA4
    "[RESERVED]",  // 0xA5
    "[RESERVED]",  // 0xA6
    "[RESERVED]",  // 0xA7
    "[RESERVED]",  // 0xA8
    "[RESERVED]",  // 0xA9
    "[RESERVED]",  // 0xAA
    "[RESERVED]",  // 0xAB
    "[RESERVED]",  // 0xAC
    "[RESERVED]",  // 0xAD
    "[RESERVED]",  // 0xAE
    "[RESERVED]",  // 0xAF
    "SMART",  // 0xB0
    "DEVICE CONFIGURATION",  // 0xB1
    "[RESERVED]",  // 0xB2
    "[RESERVED]",  // 0xB3
    "[RESERVED]",  // 0xB4
    "[RESERVED]",  // 0xB5
    "[RESERVED]",  // 0xB6
    "[RESERVED]",  // 0xB7
    "[RESERVED FOR COMPACTFLASH ASSOCIATION]",  // 0xB8
    "[RESERVED FOR COMPACTFLASH ASSOCIATION]",  // 0xB9
    "[RESERVED FOR COMPACTFLASH ASSOCIATION]",  // 0xBA
    "[RESERVED FOR COMPACTFLASH ASSOCIATION]",  // 0xBB
    "[RESERVED FOR COMPACTFLASH ASSOCIATION]",  // 0xBC
    "[RESERVED FOR COMPACTFLASH ASSOCIATION]",  // 0xBD
    "[RESERVED FOR COMPACTFLASH ASSOCIATION]",  // 0xBE
    "[RESERVED FOR COMPACTFLASH ASSOCIATION]",  // 0xBF
    "CFA ERASE SECTORS [VS IF NO CFA]",  // 0xC0
    "[VENDOR SPECIFIC]",  // 0xC1
    "[VENDOR SPECIFIC]",  // 0xC2
    "[VENDOR SPECIFIC]",  // 0xC3
    "READ MULTIPLE",  // 0xC4
    "WRITE MULTIPLE",  // 0xC5
    "SET MULTIPLE MODE",  // 0xC6
    "READ DMA QUEUED",  // 0xC7
    "READ DMA",  // 0xC8
    "READ DMA [OBS-5]",  // 0xC9
    "WRITE DMA",  // 0xCA
    "WRITE DMA [OBS-5]",  // 0xCB
    "WRITE DMA QUEUED",  // 0xCC
    "CFA WRITE MULTIPLE WITHOUT ERASE",  // 0xCD
    "WRITE MULTIPLE FUA EXT",  // 0xCE
    "[RESERVED]",  // 0xCF
    "[RESERVED]",  // 0xD0
    "CHECK MEDIA CARD TYPE",  // 0xD1
    "[RESERVED FOR MEDIA CARD PASS THROUGH]",  // 0xD2
    "[RESERVED FOR MEDIA CARD PASS THROUGH]",  // 0xD3
    "[RESERVED FOR MEDIA CARD PASS THROUGH]",  // 0xD4
    "[RESERVED]",  // 0xD5
    "[RESERVED]",  // 0xD6
    "[RESERVED]",  // 0xD7
    "[RESERVED]",  // 0xD8
    "[RESERVED]",  // 0xD9
    "GET MEDIA STATUS",  // 0xDA
    "ACKNOWLEDGE MEDIA CHANGE [RET-4]",  // 0xDB
    "BOOT POST-BOOT [RET-4]",  // 0xDC
    "BOOT PRE-BOOT [RET-4]",  // 0xDD
    "MEDIA LOCK",  // 0xDE
    "MEDIA UNLOCK",  // 0xDF
    "STANDBY IMMEDIATE",  // 0xE0
    "IDLE IMMEDIATE",  // 0xE1
    "STANDBY",  // 0xE2
    "IDLE",  // 0xE3
    "READ BUFFER",  // 0xE4
    "CHECK POWER MODE",  // 0xE5
    "SLEEP",  // 0xE6
    "FLUSH CACHE",  // 0xE7
    "WRITE BUFFER",  // 0xE8
    "WRITE SAME [RET-4]",  // 0xE9
    "FLUSH CACHE EXIT",  // 0xEA
    "[RESERVED]",  // 0xEB
    "IDENTIFY DEVICE",  // 0xEC
    "MEDIA EJECT",  // 0xED
    "IDENTIFY DEVICE DMA [OBS-4]",  // 0xEE
    "SET FEATURES",  // 0xEF
    "[VENDOR SPECIFIC]",  // 0xF0
    "SECURITY SET PASSWORD",  // 0xF1
    "SECURITY UNLOCK",  // 0xF2
    "SECURITY ERASE PREPARE",  // 0xF3
    "SECURITY ERASE UNIT",  // 0xF4
    "SECURITY FREEZE LOCK",  // 0xF5
    "SECURITY DISABLE PASSWORD",  // 0xF6
    "[VENDOR SPECIFIC]",  // 0xF7
    "READ NATIVE MAX ADDRESS",  // 0xF8
    "SET MAX",  // 0xF9
    "[VENDOR SPECIFIC]",  // 0xFA
    "[VENDOR SPECIFIC]",  // 0xFB
    "[VENDOR SPECIFIC]",  // 0xFC
    "[VENDOR SPECIFIC]",  // 0xFD
    "[VENDOR SPECIFIC]",  // 0xFE
    "[VENDOR SPECIFIC]",  // 0xFF
};

}  // namespace tidecore::decode
