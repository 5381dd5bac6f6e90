/*
 * Checks that a machine id is turned into an upper-case UUID, first on fixed texts and then on the
 * host's own id where it has one.
 */
#include "platform/host_identity.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(HostIdentity, MachineIdIsShownAsAnUpperCaseUuid) {
    const std::pair<const char*, const char*> table[] = {
        {"3d1219c7c4c5404aa1f6d2a48adfda4e", "3D1219C7-C4C5-404A-A1F6-D2A48ADFDA4E"},
        {"  0123456789ABCDEF0123456789abcdef\n", "01234567-89AB-CDEF-0123-456789ABCDEF"},
    };
    for (const auto& [id, uuid] : table) EXPECT_EQ(platform::formatMachineId(id), uuid);
    // In turn: empty, one digit short, one too many, hyphens already in place, and the right
    // length with letters that are not hex digits.
    for (const char* bad : {"", "3d1219c7c4c5404aa1f6d2a48adfda4", "3d1219c7c4c5404aa1f6d2a48adfda4e0",
                            "3d1219c7-c4c5-404a-a1f6-d2a48adfda", "3d1219c7c4c5404aa1f6d2a48adfdaxz"})
        EXPECT_FALSE(platform::formatMachineId(bad)) << bad;
}

TEST(HostIdentity, ThisHostHasOne) {
    struct stat st {};
    if (::stat("/etc/machine-id", &st) != 0) GTEST_SKIP() << "no /etc/machine-id on this host";
    auto uuid = platform::hostUUID();
    ASSERT_TRUE(uuid);
    // 32 hex digits and 4 hyphens make 36.
    EXPECT_EQ(uuid->size(), 36u);
}

}  // namespace
