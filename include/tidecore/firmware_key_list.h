/* Texts of the firmware's completions, keyed as getErrorDescription() keys
 * them (ASC << 8 | ASCQ when the ASCQ is 0x50 or more, else the ASCQ).
 *
 * Each row is TIDECORE_FIRMWARE_KEY(name, key, text), sorted by key. Expanded
 * by result_codes.h into the I2FirmwareKey enumeration and by the library into
 * its table. No include guard: meant to be expanded more than once. */

TIDECORE_FIRMWARE_KEY(I2_FW_SUCCESS, 0x0000, "success")
TIDECORE_FIRMWARE_KEY(I2_FW_UNRECOGNIZED_SCSI_COMMAND_OPCODE, 0x0001, "unrecognized SCSI command Opcode")
TIDECORE_FIRMWARE_KEY(I2_FW_UNRECOGNIZED_COMMAND_SIGNATURE, 0x0002, "unrecognized command signature")
TIDECORE_FIRMWARE_KEY(I2_FW_UNSUPPORTED_MANAGEMENT_COMMAND, 0x0003, "unsupported management command")
TIDECORE_FIRMWARE_KEY(I2_FW_INVALID_CONFIG_LOCK, 0x0004, "invalid config lock in CDB")
TIDECORE_FIRMWARE_KEY(I2_FW_SEQ_NUMBER_NOT_FOUND, 0xA351, "the Seq number is not found")
TIDECORE_FIRMWARE_KEY(I2_FW_API_VERSION_NOT_SUPPORTED, 0xA352, "the API version is not supported")
