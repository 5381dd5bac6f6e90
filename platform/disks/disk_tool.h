// The disk tool: partitions and formats a whole host disk, and unmounts all
// volumes of one, reporting in the tool's own output lines ("Finished
// partitioning on DISK", "Error: ... Could not unmount ...", "... was
// successful", "... failed").
//
// Where a program lies at the fixed path "diskutil" it is the tool, run with
// the arguments "partitionDisk DISK 1 SCHEME FS NAME 100%" or "unmountDisk
// force DISK". Otherwise the Linux form does the work: the volumes of
// /dev/DISK and its partitions that the mount table (fixed path "mounts")
// lists are unmounted with the tool of fixed path "umount", and the disk is
// formatted with the tool of fixed path "mkfs_hfsplus" (no partition map is
// written: the file system takes the whole disk). Every run has a time
// limit and an argument list.
#pragma once

#include <string>
#include <vector>

#include "platform/time/clock.h"

namespace platform {

struct DiskToolOutput {
    bool started = false;            // false: the tool could not be run
    std::vector<std::string> lines;  // its output, line by line
};

// SCHEME is "GPTFormat", "APMFormat" or "MBRFormat"; FS "Journaled HFS+",
// "HFS+", "Case-sensitive HFS+" or "Case-sensitive Journaled HFS+".
DiskToolOutput partitionDisk(const std::string& disk, const std::string& scheme, const std::string& fs,
                             const std::string& name, Clock& clock = systemClock());

DiskToolOutput unmountDisk(const std::string& disk, Clock& clock = systemClock());

// Runs the tool at the fixed path "diskutil" with ARGUMENTS ("info disk4s2",
// "list disk4", "unmountDisk PATH"), its standard error left to the
// caller's, for at most two minutes: its standard output ("" when it could
// not run or printed nothing).
std::string runDiskTool(const std::vector<std::string>& arguments, Clock& clock = systemClock());

}  // namespace platform
