// Event device texts and event-specific texts.
#include "storage/decode/event_text.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "storage/decode/bytes.h"

namespace tidecore::decode {

namespace {

// How a class names its device.
enum class DeviceForm : uint8_t {
    // Also the form for classes past the end of the table.
    None,           // "0x<class>-<id>"
    IdPlusOne,      // "<label> <id + 1>"
    Id,             // "<label> <id>"
    Controller,     // "<label> <controller + 1>"
    // The event code, not the class, picks between the two words.
    ChannelOrPort,  // "Ch|Port <id + 1> Ctrl <controller + 1>"
    Drive,          // "PD <id + 1>", "PD (Unknown ID)" for an unknown id
    Fixed,          // "<label>"
};

// The label is null for the forms that don't print it: None, ChannelOrPort and Drive.
struct DeviceText {
    DeviceForm form;
    const char* label;
};

// Indexed by event class.
constexpr DeviceText kDeviceTexts[] = {
    /* 0 */ {DeviceForm::None, nullptr},
    /* 1 battery */ {DeviceForm::IdPlusOne, "BAT"},
    /* 2 bbu */ {DeviceForm::IdPlusOne, "BBU"},
    /* 3 redundancy_check */ {DeviceForm::Id, "LD"},
    /* 4 controller */ {DeviceForm::Controller, "Ctrl"},
    /* 5 cooling_device */ {DeviceForm::IdPlusOne, "Fan"},
    /* 6 sep */ {DeviceForm::IdPlusOne, "SEP"},
    /* 7 frontend_controller */ {DeviceForm::ChannelOrPort, nullptr},
    /* 8 initialization */ {DeviceForm::Id, "LD"},
    /* 9 logical_drive */ {DeviceForm::Id, "LD"},
    /* 10 ddf */ {DeviceForm::Id, "DA"},
    /* 11 media_patrol */ {DeviceForm::Fixed, "Subsys"},
    /* 12 raid_migration */ {DeviceForm::Id, "DA"},
    /* 13 physical_disk */ {DeviceForm::Drive, nullptr},
    /* 14 psu */ {DeviceForm::IdPlusOne, "PSU"},
    /* 15 rebuild */ {DeviceForm::Id, "DA"},
    /* 16 smart */ {DeviceForm::Drive, nullptr},
    /* 17 subsystem */ {DeviceForm::Fixed, "Subsys"},
    /* 18 sync */ {DeviceForm::Id, "LD"},
    /* 19 disk_array */ {DeviceForm::Id, "DA"},
    /* 20 backend_controller */ {DeviceForm::IdPlusOne, "BEPort"},
    /* 21 oce */ {DeviceForm::Id, "LD"},
    /* 22 raidlevel_migration */ {DeviceForm::Id, "LD"},
    /* 23 stripelevel_migration */ {DeviceForm::Id, "LD"},
    /* 24 */ {DeviceForm::None, nullptr},
    /* 25 resource */ {DeviceForm::Fixed, "RES"},
    /* 26 blower */ {DeviceForm::IdPlusOne, "Blower"},
    /* 27 pdm */ {DeviceForm::Id, "DA"},
    /* 28 */ {DeviceForm::None, nullptr},
    /* 29 sparecheck */ {DeviceForm::Id, "Spare"},
    /* 30 temperature */ {DeviceForm::IdPlusOne, "Sensor"},
    /* 31 fw_update */ {DeviceForm::Controller, "Ctrl"},
    /* 32 */ {DeviceForm::None, nullptr},
    /* 33 ups */ {DeviceForm::IdPlusOne, "UPS"},
    /* 34 clearbay */ {DeviceForm::None, nullptr},
    /* 35 lun_copy */ {DeviceForm::Id, "LD"},
    /* 36 os */ {DeviceForm::Fixed, "SW"},
    /* 37 */ {DeviceForm::None, nullptr},
    /* 38 schedule */ {DeviceForm::Fixed, "SW"},
    /* 39 power_management */ {DeviceForm::Fixed, "Subsys"},
};
// A row's position is its class, so a dropped or extra row would shift the names after it. This
// catches a changed count, but not two rows swapped.
static_assert(std::size(kDeviceTexts) == 40);

// How an event's specific data reads.
enum class InfoForm : uint8_t { Progress, DriveAndLogical, Sense, BadBlock };

// Class and code must both match, as the same code occurs under several classes.
struct InfoText {
    uint16_t eventClass;
    uint16_t code;
    InfoForm form;
};

// The search takes the first match, so each pair of class and code should stay unique.
constexpr InfoText kInfoTexts[] = {
    {3, 9, InfoForm::Progress},          {11, 9, InfoForm::Progress},
    {8, 16, InfoForm::Progress},         {12, 12, InfoForm::Progress},
    {18, 7, InfoForm::Progress},         {15, 18, InfoForm::DriveAndLogical},
    {15, 19, InfoForm::DriveAndLogical}, {27, 11, InfoForm::DriveAndLogical},
    {13, 20, InfoForm::Sense},           {13, 15, InfoForm::BadBlock},
};

// The pattern goes straight to snprintf, so its conversions must fit the arguments passed.
template <typename... Args>
size_t format(char* dst, size_t size, const char* pattern, Args... args) {
    // snprintf gives the length the whole text needs, even if it had to cut it. A result of SIZE
    // or more therefore means that DST holds a shortened text.
    return static_cast<size_t>(std::snprintf(dst, size, pattern, args...));
}

// COUNT bytes as upper-case hex digits into DIGITS (2 * COUNT + 1 bytes).
void hexDigits(const uint8_t* bytes, size_t count, char* digits) {
    // Each step writes two digits and a terminator, and the next step overwrites that terminator.
    // Bytes 0x0A and 0xFF give "0AFF".
    for (size_t i = 0; i < count; ++i) std::snprintf(digits + 2 * i, 3, "%02X", bytes[i]);
}

// "Bad LBA 0x<block address> CDB 0x<command block> Sense Key 0x.. ASC 0x.. ASCQ 0x..".
size_t badBlockText(const uint8_t* record, char* dst, size_t size) {
    // Both buffers have two digits per byte plus one terminator: 9 and 33 bytes.
    char address[2 * 4 + 1];
    char commandBlock[2 * 16 + 1];
    // The bytes are printed in stored order, without being read as a number. Bytes 16 to 19, 20 to
    // 35 and 36 to 38 of the record follow each other without a gap.
    hexDigits(record + 16, 4, address);
    hexDigits(record + 20, 16, commandBlock);
    return format(dst, size, "Bad LBA 0x%s CDB 0x%s Sense Key 0x%02X ASC 0x%02X ASCQ 0x%02X",
                  address, commandBlock, record[36], record[37], record[38]);
}

}  // namespace

// Picks a row by class and lets its form decide which of the event's ids appear. Returns the text
// length without the terminator.
size_t eventDeviceText(const EventRecord& event, char* dst, size_t size) {
    const unsigned eventClass = event.er_u16EventClass;
    const unsigned id = event.er_u16DeviceId;
    // Controllers are stored from 0 and shown from 1.
    const unsigned controller = event.er_u8ControllerId + 1u;
    // The bounds check keeps an unlisted class from reading past the table: class 40 with id 3
    // reads "0x28-3".
    const DeviceText row = eventClass < std::size(kDeviceTexts) ? kDeviceTexts[eventClass]
                                                                : DeviceText{DeviceForm::None, nullptr};
    switch (row.form) {
        // The id was widened to unsigned, so adding 1 to 65535 gives 65536 instead of wrapping to
        // 0.
        case DeviceForm::IdPlusOne: return format(dst, size, "%s %u", row.label, id + 1);
        case DeviceForm::Id: return format(dst, size, "%s %u", row.label, id);
        case DeviceForm::Controller: return format(dst, size, "%s %u", row.label, controller);
        case DeviceForm::ChannelOrPort: {
            // Code 0xA3 with id 1 and controller id 0 gives "Ch 2 Ctrl 1"; code 0xC0 would give
            // "Port 2 Ctrl 1".
            const bool channel = event.er_u16EventCode >= 0xA0 && event.er_u16EventCode <= 0xBF;
            return format(dst, size, "%s %u Ctrl %u", channel ? "Ch" : "Port", id + 1, controller);
        }
        case DeviceForm::Drive:
            // Must be tested before 1 is added, or the marker for an unknown id would print as a
            // drive number.
            if (id == EVENT_DEVICE_ID_UNKNOWN) return format(dst, size, "%s", "PD (Unknown ID)");
            return format(dst, size, "PD %u", id + 1);
        case DeviceForm::Fixed: return format(dst, size, "%s", row.label);
        case DeviceForm::None: break;
    }
    return format(dst, size, "0x%X-%u", eventClass, id);
}

size_t eventInfoText(const EventRecord& event, char* dst, size_t size) {
    // The specific data is read by byte offset from the start of the whole record, so the event is
    // viewed as raw bytes.
    const auto* record = reinterpret_cast<const uint8_t*>(&event);
    for (const InfoText& row : kInfoTexts) {
        if (row.eventClass != event.er_u16EventClass || row.code != event.er_u16EventCode) continue;
        switch (row.form) {
            // Class 3, code 9 with 45 in byte 17 gives "45%".
            case InfoForm::Progress: return format(dst, size, "%u%%", readU8(record, 17));
            case InfoForm::DriveAndLogical:
                // Two separate percentages, the drive's in byte 17 and the logical one in byte 18.
                return format(dst, size, "PD %u%% LD %u%%", readU8(record, 17), readU8(record, 18));
            case InfoForm::Sense:
                return format(dst, size, "Sense key 0x%02X ASC 0x%02X ASCQ 0x%02X", readU8(record, 24),
                              readU8(record, 25), readU8(record, 26));
            case InfoForm::BadBlock: return badBlockText(record, dst, size);
        }
    }
    // Reached when no row has this class and code. Going through the same helper keeps DST
    // terminated and the return value a length.
    return format(dst, size, "%s", "");
}

}  // namespace tidecore::decode
