// The record layouts of the simulated device, one field table per family.
// Offsets are bytes from the record's first byte; tagged records (controller
// and physical drive pages) begin with {u16 page, u16 length} and the u16
// object id at byte 4.
#pragma once

#include <span>

#include "testing/simulator/sim_record.h"

namespace testing_support {

// Controllers: information pages 0 to 2 (0x0301), settings page 0 (0x0302).
extern const SimLayout kSimControllerPage0;
extern const SimLayout kSimControllerPage1;
extern const SimLayout kSimControllerPage2;
extern const SimLayout kSimControllerSettings;
extern const SimLayout kSimSubsystemInfo;      // 0x0304

// Physical drives: information pages 0, 1 and 3 (0x0408), settings (0x0409),
// SMART data (0x1903).
extern const SimLayout kSimDrivePage0;
extern const SimLayout kSimDrivePage1;
extern const SimLayout kSimDrivePage3;
extern const SimLayout kSimDriveSettings;
extern const SimLayout kSimDriveSmart;
extern const SimLayout kSimDriveFirmware;
// What the drive answers SMART and log page commands from.
extern const SimLayout kSimDriveHealth;

// Disk arrays (0x0405, 0x0406), logical drives (0x040B, 0x040C), spares (0x0402 of the spare query).
extern const SimLayout kSimDiskArray;
extern const SimLayout kSimDiskArraySettings;
extern const SimLayout kSimLogicalDrive;
extern const SimLayout kSimLogicalDriveSettings;
extern const SimLayout kSimSpare;

// The array configuration (0x0402 read, 0x0400 / 0x0403 write): a disk array
// entry, its drive entries, its logical drive entries with their axles.
extern const SimLayout kSimConfigArray;
extern const SimLayout kSimConfigDrive;
extern const SimLayout kSimConfigLogicalDrive;
extern const SimLayout kSimConfigAxle;
extern const SimLayout kSimConfigMember;

// Events (0x0704) and the statistics of an event log (0x070C).
extern const SimLayout kSimEvent;
extern const SimLayout kSimEventLocation;

// Background activity progress (xx05) and the activity itself as a model
// file gives it (not a reply record: what the device keeps of it).
extern const SimLayout kSimRebuildProgress;
extern const SimLayout kSimProgress;
extern const SimLayout kSimMediaPatrolProgress;
extern const SimLayout kSimActivity;

// Enclosures (0x0F00) and the elements whose bytes make up the status buffer
// (0x0F01); batteries (0x0F07).
extern const SimLayout kSimEnclosure;
extern const SimLayout kSimEnclosureStatus;  // the enclosure-wide values
extern const SimLayout kSimFan;
extern const SimLayout kSimPowerSupply;
extern const SimLayout kSimSlot;
extern const SimLayout kSimTemperatureSensor;
extern const SimLayout kSimVoltageSensor;
extern const SimLayout kSimBattery;

// Host ports: Fibre Channel (0x1601), SAS (0x1B01), iSCSI (0x0E01, kind 1)
// and iSCSI sessions (0x0E01, kind 11).
extern const SimLayout kSimFcPort;
extern const SimLayout kSimSasPort;
extern const SimLayout kSimIscsiPort;
extern const SimLayout kSimIscsiSession;

// Statistics (0x1203 controllers, 0x1204 logical drives, 0x1206 physical drives).
extern const SimLayout kSimControllerStats;
extern const SimLayout kSimLogicalDriveStats;
extern const SimLayout kSimDriveStats;

// Firmware images as the device reads them: the 128-byte controller image
// header, the 256-byte header of web-API device images; the flash version
// information (0x0360) and flash progress (0x1D03) replies behind their
// result header.
extern const SimLayout kSimGvImageHeader;
extern const SimLayout kSimCvxfImageHeader;
extern const SimLayout kSimFlashVersion;
extern const SimLayout kSimFlashProgress;

// Every layout above.
std::span<const SimLayout* const> simLayouts();

}  // namespace testing_support
