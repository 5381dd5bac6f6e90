// Counting and locating the records of the physical drive replies.
#include "storage/decode/bytes.h"
#include "storage/decode/reply_walk.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// Finds drive information records and settings pages in reply buffers and hands their position
// back through a pointer. The exported functions only fix a page number or the precise flag, while
// locateInfo and locateSettings do the checking. Both helpers open the reply first, so a bad reply
// is reported ahead of a null output pointer.
constexpr uint32_t kLastInfoPage = 4;
constexpr uint32_t kSettingsPageCode = 0;   // data offset of the u16 page code
constexpr uint32_t kSettingsDriveId = 8;    // data offset of the page-0 drive id
constexpr uint32_t kSettingsPageData = 8;   // data offset of the page data (byte 72)
// Ten bytes: the page code in bytes 0 and 1 up to the drive id in bytes 8 and 9.
constexpr uint32_t kSettingsMinimum = kSettingsDriveId + 2;

// PRECISE does two things: it refuses pages above 4 as an invalid parameter, and it is passed on
// to the record search. Without it, page 5 is searched for like any other.
uint32_t locateInfo(const void* buffer, uint32_t bufferSize, uint32_t id, uint32_t page,
                    bool precise, const uint8_t** record) {
    const RecordSearch search{I2_RC_PHYSICAL_DRIVE_NOT_FOUND, precise};
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    if (precise && page > kLastInfoPage) return I2_RC_INVALID_PARAMETER;
    // Ids and pages are 16 bits in the records: a wider one matches none.
    if (id > 0xFFFF || page > 0xFFFF) return I2_RC_PHYSICAL_DRIVE_NOT_FOUND;
    // The range check above makes these casts lossless. Without it, id 0x10005 would be cut to 5
    // and could match drive 5.
    return locateTaggedRecord(buffer, bufferSize, static_cast<uint16_t>(page),
                              static_cast<uint16_t>(id), search, record);
}

// The settings reply holds one page. PAGE0 compares the drive id as well.
uint32_t locateSettings(const void* buffer, uint32_t bufferSize, uint32_t id, uint16_t page,
                        const uint8_t** out) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (out == nullptr) return I2_RC_INVALID_PARAMETER;
    // Page 2 is handed out from its page code at offset 0, so two bytes are enough. The other
    // pages are handed out from offset 8 and need all ten.
    const uint32_t needed = page == 2 ? kSettingsPageCode + 2 : kSettingsMinimum;
    // The size test must stay first: it stops the page code from being read out of a reply that is
    // too short to hold one.
    if (reply.size < needed || readU16(reply.begin, kSettingsPageCode) != page) {
        return I2_RC_NOT_FOUND;
    }
    // ID is compared at its full 32 bits, so a value above 0xFFFF never matches. For the other
    // pages it is ignored.
    if (page == 0 && readU16(reply.begin, kSettingsDriveId) != id) return I2_RC_NOT_FOUND;
    *out = reply.begin + (page == 2 ? kSettingsPageCode : kSettingsPageData);
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getBufferCountPhyDrvInfo(const void* buffer, uint32_t bufferSize,
                                        uint32_t* count) {
    return countTaggedObjects(buffer, bufferSize, count);
}

uint32_t decod_locateBufferPhyDrvInfo(const void* buffer, uint32_t bufferSize, uint32_t id,
                                      uint32_t page, const uint8_t** record) {
    return locateInfo(buffer, bufferSize, id, page, false, record);
}

uint32_t decod_locateBufferPhyDrvInfoPrecise(const void* buffer, uint32_t bufferSize,
                                             uint32_t id, uint32_t page,
                                             const uint8_t** record) {
    return locateInfo(buffer, bufferSize, id, page, true, record);
}

uint32_t decod_locatePDPage0Settings(const void* buffer, uint32_t bufferSize, uint32_t id,
                                     const uint8_t** out) {
    return locateSettings(buffer, bufferSize, id, 0, out);
}

uint32_t decod_locatePDPage1Settings(const void* buffer, uint32_t bufferSize, uint32_t id,
                                     const uint8_t** out) {
    return locateSettings(buffer, bufferSize, id, 1, out);
}

// The pointer given back here is to the page code itself, whereas the other settings pages start 8
// bytes further on.
uint32_t decod_locatePDPage2Settings(const void* buffer, uint32_t bufferSize, uint32_t id,
                                     const uint8_t** out) {
    return locateSettings(buffer, bufferSize, id, 2, out);
}

uint32_t decod_locatePDPage3Settings(const void* buffer, uint32_t bufferSize, uint32_t id,
                                     const uint8_t** out) {
    return locateSettings(buffer, bufferSize, id, 3, out);
}

uint32_t decod_locatePDPage4Settings(const void* buffer, uint32_t bufferSize, uint32_t id,
                                     const uint8_t** out) {
    return locateSettings(buffer, bufferSize, id, 4, out);
}

uint32_t decod_locateBufferPhyDrvSettingsPrecise(const void* buffer, uint32_t bufferSize,
                                                 uint32_t id, uint32_t page,
                                                 const uint8_t** out) {
    // Runs before the reply is opened, so page 5 gives this error even with a bad buffer. It also
    // keeps the 16-bit cast below lossless.
    if (page > kLastInfoPage) return I2_RC_INVALID_PAGE_CODE;
    return locateSettings(buffer, bufferSize, id, static_cast<uint16_t>(page), out);
}

}  // extern "C"
