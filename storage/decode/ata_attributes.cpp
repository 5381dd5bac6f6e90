// SATA SMART attributes: names, raw value texts, the attribute table of the
// report and the compact attribute list.
#include <cstdio>
#include <cstring>

#include "bytes.h"
#include "report_text.h"
#include "tidecore/smart_ata.h"

namespace tidecore::decode {
namespace {

struct AttributeName {
    uint8_t id;
    const char* name;
};

constexpr AttributeName kNames[] = {
    {1, "Raw_Read_Error_Rate"}, {2, "Throughput_Performance"}, {3, "Spin_Up_Time"}, {4, "Start_Stop_Count"},
    {5, "Reallocated_Sector_Ct"}, {6, "Read_Channel_Margin"}, {7, "Seek_Error_Rate"},
    {8, "Seek_Time_Performance"}, {9, "Power_On_Hours"}, {10, "Spin_Retry_Count"},
    {11, "Calibration_Retry_Count"}, {12, "Power_Cycle_Count"}, {13, "Read_Soft_Error_Rate"},
    {170, "Available_Reserved_Space"}, {171, "Program_Fail_Count"}, {172, "Erase_Fail_Count"},
    {174, "Unexpected_Power_Loss"}, {175, "Power_Loss_Protection_Failure"}, {177, "Wear_Leveling_Count"},
    {179, "Used_Reserved_Block_Count(total)"}, {181, "Program_Fail_Count(total)"},
    {182, "Erase_Fail_Count(total)"}, {183, "Runtime_Bad_Count(total)"},
    {184, "End_to_End_Error_Detection_Count"}, {187, "Uncorrectable_Error_Count"}, {189, "High_Fly_Writes"},
    {190, "Airflow_Temperature_Cel"}, {191, "G-Sense_Error_Rate"}, {192, "Power-Off_Retract_Count"},
    {193, "Load_Cycle_Count"}, {194, "Temperature_Celsius"}, {195, "Hardware_ECC_Recovered"},
    {196, "Reallocated_Event_Count"}, {197, "Current_Pending_Sector"}, {198, "Offline_Uncorrectable"},
    {199, "UDMA_CRC_Error_Count"}, {200, "Multi_Zone_Error_Rate"}, {201, "Soft_Read_Error_Rate"},
    {202, "TA_Increase_Count"}, {203, "Run_Out_Cancel"}, {204, "Shock_Count_Write_Opern"},
    {205, "Shock_Rate_Write_Opern"}, {206, "Flying_Height"}, {207, "Spin_High_Current"}, {208, "Spin_Buzz"},
    {209, "Offline_Seek_Performnce"}, {212, "SATA_PHY_Error"}, {220, "Disk_Shift"},
    {221, "G-Sense_Error_Rate"}, {222, "Loaded_Hours"}, {223, "Load_Retry_Count"}, {224, "Load_Friction"},
    {225, "Load_Cycle_Count"}, {226, "Load-in_Time"}, {227, "Torq-amp_Count"},
    {228, "Power-off_Retract_Count"}, {230, "Head_Amplitude"}, {231, "Temperature_Celsius"},
    {232, "Available_Reserve_Space"}, {233, "Media_Wearout_Indicator"}, {234, "Thermal_Throttle_Status"},
    {235, "Power_Recovery_Count"}, {240, "Head_Flying_Hours"}, {241, "Total_LBAs_Written"},
    {242, "Total_LBAs_Read"}, {250, "Read_Error_Retry_Rate"}};

constexpr size_t kEntries = 30, kEntrySize = 12;

const uint8_t* entryAt(const uint8_t* record, size_t i) { return record + SMART_ATA_VALUES + 2 + kEntrySize * i; }
uint8_t thresholdAt(const uint8_t* record, size_t i) { return record[SMART_ATA_THRESHOLDS + 3 + kEntrySize * i]; }

// The record's model number, terminated even when the caller's is not.
struct Model {
    char text[43];
    explicit Model(const uint8_t* record) {
        std::memcpy(text, record + SMART_MODEL_NUMBER, 42);
        text[42] = '\0';
    }
};

}  // namespace
}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

const char* ataPrintSmartAttribName(uint8_t id) {
    for (const AttributeName& n : kNames)
        if (n.id == id) return n.name;
    return "Unknown_Attribute";
}

size_t ataPrintSmartAttribRawValue(char* text, size_t capacity, const uint8_t* entry, const char* model) {
    if (text && capacity) text[0] = '\0';
    ReportText out(text, capacity);
    if (!entry) return 0;
    const uint8_t* raw = entry + 5;
    const uint8_t id = entry[0];
    uint64_t value = platform::readLe(raw, 0, 6);
    if (model && std::strncmp(model, "ST", 2) == 0 && (id == 9 || id == 240)) value &= 0xFFFFFFFFu;
    const unsigned word0 = readU16(raw, 0), word1 = readU16(raw, 2), word2 = readU16(raw, 4);
    if (id == 3) {
        out.add("%d", word0);
        if (word1 != 0) out.add(" (Average %d)", word1);
    } else if (id == 190 || id == 194) {
        out.add("%u", word0);
        if (word1 != 0 || word2 != 0) {
            uint32_t low = 0xFFFFFFFFu, high = 0xFFFFFFFFu;
            if (word2 != 0)
                low = word1, high = word2;
            else if (raw[3] != 0)
                low = raw[2], high = raw[3];
            if (low <= word0 && word0 <= high)
                out.add(" (Lifetime Min/Max %u/%u)", low, high);
            else
                out.add(" (%u %u %u %u)", raw[5], raw[4], raw[3], raw[2]);
        }
    } else {
        out.add("%llu", static_cast<unsigned long long>(value));
    }
    return out.appended();
}

size_t ataPrintSmartAttribWithThres(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    static constexpr char kRule[] = "==============================================================================\n";
    out.add("\nSMART Attributes Data Structure revision number: %d\n", readU16(record, SMART_ATA_VALUES));
    out.add("Vendor Specific SMART Attributes with Thresholds:\n");
    out.add("%s", kRule);
    out.add("ID# ATTRIBUTE_NAME\n");
    out.add("    FLAG    VALUE WORST THRESH TYPE      UPDATED    WHEN_FAILED  RAW_VALUE\n");
    out.add("%s", kRule);
    for (size_t i = 0; i < kEntries; ++i) {
        const uint8_t* entry = entryAt(record, i);
        if (entry[0] == 0) continue;
        const uint16_t flags = readU16(entry, 1);
        const uint8_t current = entry[3], worst = entry[4], threshold = thresholdAt(record, i);
        char name[64];
        std::snprintf(name, sizeof name, "%3hu %s", static_cast<unsigned short>(entry[0]),
                      ataPrintSmartAttribName(entry[0]));
        char raw[64];
        ataPrintSmartAttribRawValue(raw, sizeof raw, entry, Model(record).text);
        const char* failed = current <= threshold ? "FAILING_NOW" : worst <= threshold ? "In_the_past" : "  -";
        out.add("%-28s\n", name);
        out.add("    0x%04x  %.3d   %.3d   %.3d    %-10s%-9s", flags, current, worst, threshold,
                (flags & 1) ? "Pre-fail" : "Old_age", (flags & 2) ? "Always" : "Offline");
        out.add("%-12s   %s\n", failed, raw);
    }
    return out.appended();
}

size_t ataGetSmartAttribWithThres(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    for (size_t i = 0; i < kEntries; ++i) {
        const uint8_t* entry = entryAt(record, i);
        if (entry[0] == 0) continue;
        char raw[64];
        ataPrintSmartAttribRawValue(raw, sizeof raw, entry, Model(record).text);
        char item[128];
        std::snprintf(item, sizeof item, "pds_%hu,%d, %d, %d, %s;", static_cast<unsigned short>(entry[0]), entry[3],
                      entry[4], thresholdAt(record, i), raw);
        out.add("%s", item);
    }
    return out.appended();
}

}  // extern "C"
