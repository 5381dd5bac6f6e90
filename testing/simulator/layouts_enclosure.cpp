// Enclosures, their elements, events and host ports.
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

using E = SimEncoding;

constexpr SimField kEnclosure[] = {
    {"id", 32, 2},
    {"fans", 0, 1},
    {"powerSupplies", 1, 1},
    {"slots", 2, 1},
    {"voltageSensors", 4, 1},
    {"temperatureSensors", 8, 1},
    {"maxBatteries", 9, 1},
    {"productCode", 14, 1},
    {"maxControllers", 16, 1},
    {"maxProcessors", 17, 1},
    {"maxCoolingUnits", 18, 1},
    {"locatableFrus", 19, 1},
    {"platform", 28, 2},  // its high byte is the platform byte
};

// Enclosure-wide values of the status buffer.
constexpr SimField kEnclosureStatus[] = {
    {"temperatureWarning", 0, 1},
    {"temperatureCritical", 1, 1},
    {"pollInterval", 2, 1},
    {"controllerTemperature", 3, 1},
    {"controllerTemperatureWarning", 4, 1},
    {"controllerTemperatureCritical", 5, 1},
};

// Elements: one byte each of their group in the status buffer.
constexpr SimField kFan[] = {{"status", 0, 1}, {"speedReading", 1, 1}};  // 0 functional, 1 malfunction, 2 not installed
constexpr SimField kPowerSupply[] = {{"status", 0, 1}};  // 0 on and functional ... 32 not present
constexpr SimField kSlot[] = {{"location", 0, 1}};
constexpr SimField kTemperatureSensor[] = {{"temperature", 0, 1}, {"status", 1, 1}};
constexpr SimField kVoltageSensor[] = {{"voltage", 0, 1}, {"status", 1, 1}};  // voltage: high half volts, low half tenths

// Battery information (0x0F07): one 64-byte record per battery.
constexpr SimField kBattery[] = {
    {"id", 0, 2},
    {"status", 2, 1},  // 0 charging, 1 discharging, 2 fully charged, 3 malfunction, 4 recondition, 5 shutdown
    {"capacity", 3, 1},  // percent
    {"chemistry", 8, 6, E::Text},
};

// EventRecord, 64 bytes.
constexpr SimField kEvent[] = {
    {"time", 0, 4},
    {"controller", 5, 1},
    {"device", 6, 2},
    {"eventId", 8, 4},
    {"code", 12, 2},
    {"class", 14, 2},
    {"data", 16, 32, E::Bytes},
    {"severity", 48, 1},
    {"sequence", 50, 2},
};

constexpr SimField kEventLocation[] = {
    {"first", 0, 4},
    {"last", 4, 4},
    {"count", 8, 4},
};

// Fibre Channel port information, 64 bytes.
constexpr SimField kFcPort[] = {
    {"id", 0, 2},
    {"state", 2, 1},        // 1 and 3 offline, 2 online, 4 bypassed ...
    {"linkSpeed", 3, 1},    // 0 1 Gb/s, 1 2 Gb/s, 2 4 Gb/s, 15 auto
    {"topology", 4, 1},     // 1 NL-port, 2 N-port, 15 auto
    {"transceiver", 5, 1},  // serial identification codes
    {"connector", 6, 1},
    {"encoding", 7, 1},
    {"wwn", 8, 8, E::Bytes},
    {"vendorOui", 16, 3, E::Bytes},
    {"vendorRevision", 20, 4, E::Text},
};

// SAS host port information, 64 bytes.
constexpr SimField kSasPort[] = {
    {"id", 0, 2},
    {"status", 2, 1},  // 1 up, 2 down, 3 error
    {"sasAddress", 8, 8, E::Bytes},
    {"linkRate", 36, 1},  // 8 1.5 Gb/s, 9 3 Gb/s, 10 6 Gb/s
};

// iSCSI port, 32 bytes (count u16 at 68, records from 72).
constexpr SimField kIscsiPort[] = {
    {"id", 0, 2},
    {"linkStatus", 2, 1},  // 1 up, 2 down, 3 error
    {"mac", 4, 6, E::Bytes},
    {"ipAddress", 12, 4, E::Bytes},
};

// iSCSI session, 448 bytes (the list: u16 count at 70, records from 72).
constexpr SimField kIscsiSession[] = {
    {"port", 0, 2},
    {"session", 2, 2},
};

}  // namespace

const SimLayout kSimEnclosure{"enclosure", 64, kEnclosure};
const SimLayout kSimEnclosureStatus{"enclosureStatus", 6, kEnclosureStatus};
const SimLayout kSimFan{"fan", 2, kFan};
const SimLayout kSimPowerSupply{"powerSupply", 1, kPowerSupply};
const SimLayout kSimSlot{"slot", 1, kSlot};
const SimLayout kSimTemperatureSensor{"temperatureSensor", 2, kTemperatureSensor};
const SimLayout kSimVoltageSensor{"voltageSensor", 2, kVoltageSensor};
const SimLayout kSimBattery{"battery", 64, kBattery};
const SimLayout kSimEvent{"event", 64, kEvent};
const SimLayout kSimEventLocation{"eventLocation", 64, kEventLocation};
const SimLayout kSimFcPort{"fcPort", 64, kFcPort};
const SimLayout kSimSasPort{"sasPort", 64, kSasPort};
const SimLayout kSimIscsiPort{"iscsiPort", 32, kIscsiPort};
const SimLayout kSimIscsiSession{"iscsiSession", 448, kIscsiSession};

}  // namespace testing_support
