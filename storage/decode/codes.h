// Result codes used by the decoders and request checks.
#pragma once

#include <cstdint>

namespace tidecore::decode::rc {

inline constexpr uint32_t kOk = 0x0;
inline constexpr uint32_t kNotFound = 0x100;
inline constexpr uint32_t kNotSupported = 0x104;
inline constexpr uint32_t kProgramError = 0x106;
inline constexpr uint32_t kBufferTooSmall = 0x107;
inline constexpr uint32_t kNotImplemented = 0x109;
inline constexpr uint32_t kNotSupportedByProduct = 0x117;
inline constexpr uint32_t kInvalidIpType = 0x180;
inline constexpr uint32_t kIpAllZero = 0x181;
inline constexpr uint32_t kInvalidParameter = 0x402;
inline constexpr uint32_t kInvalidDataBuffer = 0x406;
inline constexpr uint32_t kInvalidCount = 0x407;
inline constexpr uint32_t kInvalidSize = 0x409;
inline constexpr uint32_t kInvalidSettingParameters = 0x2013;
inline constexpr uint32_t kInvalidIpAddress = 0x2031;
inline constexpr uint32_t kInvalidDate = 0x2032;
inline constexpr uint32_t kInvalidTime = 0x2033;
inline constexpr uint32_t kInvalidStartId = 0x4001;
inline constexpr uint32_t kDuplicatedId = 0x4002;
inline constexpr uint32_t kInvalidCtrlId = 0x4011;
inline constexpr uint32_t kPhyDrvNotFound = 0x4020;
inline constexpr uint32_t kInvalidPhyDrvId = 0x4023;
inline constexpr uint32_t kDuplicatedPhyDrvId = 0x4024;
inline constexpr uint32_t kLogDrvNotFound = 0x4030;
inline constexpr uint32_t kInvalidLogDrvId = 0x4031;
inline constexpr uint32_t kDuplicatedLogDrvId = 0x4032;
inline constexpr uint32_t kDiskArrayNotFound = 0x4040;
inline constexpr uint32_t kInvalidDiskArrayId = 0x4041;
inline constexpr uint32_t kDuplicatedDiskArrayId = 0x4042;
inline constexpr uint32_t kInvalidSeqNo = 0x4043;
inline constexpr uint32_t kInvalidSpareId = 0x4045;
inline constexpr uint32_t kDuplicatedSpareId = 0x4046;
inline constexpr uint32_t kIscsiPortNotFound = 0x4050;
inline constexpr uint32_t kInvalidPortId = 0x4052;
inline constexpr uint32_t kInvalidSessionId = 0x4056;
inline constexpr uint32_t kInvalidInitiatorIndex = 0x4061;
inline constexpr uint32_t kInvalidLmmInitiatorIndex = 0x4071;
inline constexpr uint32_t kInvalidLun = 0x4072;
inline constexpr uint32_t kDuplicatedLun = 0x4074;
inline constexpr uint32_t kTooManyLogDrvPerArray = 0x8000;
inline constexpr uint32_t kTooManyPhyDrvPerArray = 0x8001;
inline constexpr uint32_t kTooManyLogDrv = 0x8002;
inline constexpr uint32_t kTooManyDiskArray = 0x8003;
inline constexpr uint32_t kGlobalSpareWithArrays = 0x8010;
inline constexpr uint32_t kDedicatedSpareWithoutArrays = 0x8011;
inline constexpr uint32_t kInvalidLogDrvSize = 0x8012;
inline constexpr uint32_t kInvalidStripeSize = 0x8013;
inline constexpr uint32_t kInvalidRaidLevel = 0x8014;
inline constexpr uint32_t kInvalidAxle = 0x8016;
inline constexpr uint32_t kInvalidSectorSize = 0x801B;
inline constexpr uint32_t kInvalidR5Algorithm = 0x801C;
inline constexpr uint32_t kInvalidPageCode = 0x8022;
inline constexpr uint32_t kRaid6MigrationNotSupported = 0x8042;
inline constexpr uint32_t kInvalidEventLocation = 0x20001;

}  // namespace tidecore::decode::rc
