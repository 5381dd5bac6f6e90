// A group folder of its own for the schedule store, and schedule lists to
// hand it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "tidecore/bga_scheduler.h"

namespace bga_test {

// Gives a test its own group folder and builds the byte buffers that the schedule store takes and
// returns. SetUp points an environment variable at a temporary folder and creates the
// configuration path below it, so it has to run before the first store call. The record builders
// produce raw bytes, listOf puts them behind a header, and the add, remove and modify helpers hand
// that list to the store. getSchedules goes the other way, and recordsOf walks the bytes it got
// back. The numeric offsets used here must stay in step with the record layout in
// tidecore/bga_scheduler.h.
class ScheduleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CORVANE_GROUP_CONTAINERS", dir.path().c_str(), 1);
        conf = dir.path() + "/K4PD7XWQ2N.Quillon/Library/Application Support/apache2/conf/";
        std::filesystem::create_directories(conf);
    }
    void TearDown() override { ::unsetenv("CORVANE_GROUP_CONTAINERS"); }
    std::string file() const { return conf + "bgasetting.xml"; }
    std::string fileText() const { return testing_support::readFile(file()); }

    testing_support::TempDir dir;
    std::string conf;
};

// A schedule list: the header with WWN and the per-type counts, then RECORD.
inline std::vector<uint8_t> listOf(const std::string& wwn, const std::vector<uint8_t>& record = {},
                                   std::vector<uint8_t> counts = {}) {
    std::vector<uint8_t> list(BGA_SCHEDULE_LIST_HEADER_SIZE, 0);
    // At most 31 characters are copied, so byte 31 stays zero and ends the text before the counts
    // that start at byte 32.
    std::memcpy(list.data(), wwn.data(), std::min<size_t>(wwn.size(), 31));
    // These are the counts of the request itself, from byte 43. The counts of stored schedules are
    // separate, from byte 32.
    for (size_t t = 0; t < counts.size(); ++t) list[43 + t] = counts[t];
    list.insert(list.end(), record.begin(), record.end());
    // Even a list without a record is padded to header plus one plain record, 56 + 36 = 92 bytes.
    if (list.size() < BGA_SCHEDULE_LIST_HEADER_SIZE + BGA_SCHEDULE_RECORD_SIZE)
        list.resize(BGA_SCHEDULE_LIST_HEADER_SIZE + BGA_SCHEDULE_RECORD_SIZE);
    return list;
}

// Casts in place without copying: the result points into BYTES and is invalid once that vector is
// resized or destroyed.
inline BgaScheduleList* asList(std::vector<uint8_t>& bytes) { return reinterpret_cast<BgaScheduleList*>(bytes.data()); }

// A schedule of TYPE (not RC) with recognisable fields.
inline std::vector<uint8_t> single(uint8_t type, uint8_t recurType = 3, uint16_t startTime = 180) {
    BgaScheduleRecord r{};
    r.bsr_u8Type = type;
    r.bsr_u8Enabled = 1;
    r.bsr_u8RecurType = recurType;
    r.bsr_u16StartTime = startTime;
    r.bsr_u32Duration = type == BGA_SCHEDULE_BRC || type == BGA_SCHEDULE_SC ? 0 : 90;
    if (recurType == 3) {
        r.bsr_uRecur.bsr_u16RecurMonthMask = 0x555;
        r.bsr_u8RecurDayPattern = 1;
        r.bsr_u8RecurDayOrOrdinal = 0;
        r.bsr_u8RecurDayOfWeek = 6;
    } else if (recurType == 2) {
        r.bsr_uRecur.bsr_sDaysOrWeeks.bsr_u8RecurInterval = 2;
        r.bsr_uRecur.bsr_sDaysOrWeeks.bsr_u8RecurWeekMask = 0x41;
    }
    r.bsr_u8RecurEndType = 1;
    r.bsr_u8StartDateDay = 1;
    r.bsr_u16StartDateYear = 2026;
    std::vector<uint8_t> bytes(sizeof r);
    std::memcpy(bytes.data(), &r, sizeof r);
    return bytes;
}

// An RC schedule over IDS (none: every logical drive).
inline std::vector<uint8_t> rc(const std::vector<uint16_t>& ids, uint8_t position = 0, uint16_t startTime = 60) {
    std::vector<uint8_t> bytes = single(BGA_SCHEDULE_RC, 1, startTime);
    bytes[1] = position;
    // An RC record grows with its ids but has a floor of 44 bytes: three ids give 40 + 6 = 46,
    // while one id gives 42 and is raised to 44.
    bytes.resize(std::max<size_t>(40 + 2 * ids.size(), 44), 0);
    bytes[36] = 1;  // autoFix
    const auto n = static_cast<uint16_t>(ids.size());
    std::memcpy(&bytes[38], &n, 2);
    for (size_t i = 0; i < ids.size(); ++i) std::memcpy(&bytes[40 + 2 * i], &ids[i], 2);
    return bytes;
}

struct Got {
    uint32_t rc;
    std::vector<uint8_t> list;
};

inline Got getSchedules(const std::string& wwn, uint8_t type = BGA_SCHEDULE_ALL, uint32_t room = 4096) {
    std::vector<uint8_t> list = listOf(wwn);
    list.resize(room);
    // Goes in as the room available and comes back as the length of the list, which then trims the
    // buffer. The trim is capped at ROOM so that a larger length cannot add bytes that were not
    // received.
    uint32_t length = room;
    const uint32_t result = bgas_getBGASchedules(nullptr, type, asList(list), &length);
    list.resize(std::min<uint32_t>(length, room));
    return {result, list};
}

// The type bytes and positions of the records of a got list, in order.
inline std::vector<std::pair<int, int>> recordsOf(const std::vector<uint8_t>& list) {
    std::vector<std::pair<int, int>> out;
    for (size_t at = BGA_SCHEDULE_LIST_HEADER_SIZE; at + BGA_SCHEDULE_RECORD_SIZE <= list.size();) {
        out.emplace_back(list[at], list[at + 1]);
        if (list[at] != BGA_SCHEDULE_RC) {
            at += BGA_SCHEDULE_RECORD_SIZE;
            continue;
        }
        uint16_t n = 0;
        std::memcpy(&n, &list[at + 38], 2);
        // The stride must repeat the size rule of rc(), or the walk would land inside a record and
        // read id bytes as types.
        at += std::max<size_t>(40 + 2u * n, 44);
    }
    return out;
}

inline uint32_t add(const std::string& wwn, const std::vector<uint8_t>& record, std::vector<uint8_t> counts = {}) {
    auto list = listOf(wwn, record, std::move(counts));
    return bgas_addBGASchedules(nullptr, asList(list), static_cast<uint32_t>(list.size()));
}
inline uint32_t remove(const std::string& wwn, const std::vector<uint8_t>& record) {
    auto list = listOf(wwn, record);
    return bgas_deleteBGASchedules(nullptr, asList(list), static_cast<uint32_t>(list.size()));
}
inline uint32_t modify(const std::string& wwn, const std::vector<uint8_t>& record) {
    auto list = listOf(wwn, record);
    return bgas_modifyBGASchedules(nullptr, asList(list), static_cast<uint32_t>(list.size()));
}

}  // namespace bga_test
