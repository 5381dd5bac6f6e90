// Drive-health replies as a drive may send them: byte 0 picks a report
// capacity, the rest is one log page (exactly as many bytes as arrived) fed
// to every SAS decoder, and also the blocks of a SATA drive's record; both
// reports are then printed into the chosen capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tidecore/smart_ata.h"
#include "tidecore/smart_scsi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const size_t kCapacities[] = {1, 17, 200, 4096, 65536};
    const size_t capacity = kCapacities[data[0] % std::size(kCapacities)];
    const std::vector<uint8_t> page(data + 1, data + size);

    std::vector<uint8_t> record(SMART_DRIVE_RECORD_SIZE, 0);
    scsiDecodeSupportedLogPages(page.data(), page.size(), record.data());
    scsiDecodeTemperature(page.data(), page.size(), record.data());
    scsiDecodeStartStopLog(page.data(), page.size(), record.data());
    scsiDecodeSelfTestLog(page.data(), page.size(), record.data());
    scsiDecodeSelfTestInProgress(page.data(), page.size(), record.data());
    scsiDecodeErrCounterPage(page.data(), page.size(), &record[SMART_SCSI_READ_ERRORS]);
    scsiDecodeNonMediumErrPage(page.data(), page.size(), &record[SMART_SCSI_NON_MEDIUM_ERRORS]);
    if (page.size() >= 2)
        scsiDecodeIEStatus(page[0], page[1], reinterpret_cast<char*>(&record[SMART_SCSI_HEALTH_TEXT]));

    std::vector<char> text(capacity, 0);
    size_t total = scsiPrintSmartData(text.data(), capacity, record.data());
    total += scsiPrintStartStopLog(text.data(), capacity, record.data());
    total += scsiPrintErrorLog(text.data(), capacity, record.data());
    total += scsiPrintSelfTestLog(text.data(), capacity, record.data());
    if (total != std::strlen(text.data())) std::abort();

    // The same bytes as the SATA blocks (IDENTIFY data to error log) of a record.
    std::vector<uint8_t> ata(SMART_DRIVE_RECORD_SIZE, 0);
    const size_t blocks = SMART_ATA_ERROR_LOG + 512 - SMART_ATA_IDENTIFY;
    if (!page.empty()) std::memcpy(&ata[SMART_ATA_IDENTIFY], page.data(), page.size() < blocks ? page.size() : blocks);
    std::memset(&ata[SMART_ATA_HEALTH_TEXT], 'x', 16);  // a health text without its end
    ata[SMART_ATA_SCT_VALID] = page.size() & 1;
    std::memset(&ata[SMART_MODEL_NUMBER], 'S', 42);
    std::vector<char> atext(capacity, 0);
    if (ataPrintSmartReport(atext.data(), capacity, ata.data()) != std::strlen(atext.data())) std::abort();
    atext[0] = '\0';
    ataGetSmartAttribWithThres(atext.data(), capacity, ata.data());
    return 0;
}
