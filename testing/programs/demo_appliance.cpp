// The demo's appliance: the test appliance on one loopback address, with an
// SLP agent answering for it there, and its entry in the group folder's
// registry (stored once, with two shares, "Media" marked for the automatic
// mount). It serves until SIGINT or SIGTERM.
//
//   corvane_demo_appliance ADDRESS GROUP_FOLDER
#include "fernlink/subsys_setting.h"
#include "testing/appliance/test_appliance.h"
#include "testing/slp_agent.h"

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testing_support::CannedReply;

// Shared by the registry entry, the appliance's account and the SLP attributes, so the three
// describe one device and the stored login is the account the appliance was given.
constexpr const char* kWwn = "2000001378DE0001";
constexpr const char* kModel = "Veltrix Z4";
constexpr const char* kAlias = "Demo";
constexpr const char* kUser = "admin";
constexpr const char* kPassword = "demo-password";

// Builds one member of mount_volume. The ids and names passed in match the folder list in main: 1
// is Media, 2 is Docs.
json share(int id, const std::string& name, int autoMount) {
    return {{"id", id},          {"type", "NASFolder"},   {"folder_name", name}, {"vol_name", "Vol1"},
            {"url", ""},         {"mount_point", ""},     {"mount_status", 0},   {"auto_mount", autoMount},
            {"pin", 0},          {"newest", 0}};
}

void storeEntry(const std::string& group, const std::string& address) {
    SubsysSetting registry(group);
    if (registry.getSubsysInfoFromWWN(kWwn)) return;  // a stored entry keeps what the user changed
    // Starts from the registry's defaults; update overwrites the members named here and leaves the
    // others as they were.
    json entry = registry.setDefaultSubsysData(kWwn);
    entry.update({{"ip", address},
                  {"model", kModel},
                  {"alias", kAlias},
                  {"nas_user", kUser},
                  {"nas_password", kPassword},
                  {"show_device", "yes"},
                  {"portals", json::array({{{"ip_addr", address}, {"linkspeed", "1000"}, {"link_status", "up"}}})},
                  {"mount_volume", json::array({share(1, "Media", 1), share(2, "Docs", 0)})}});
    registry.setSubsysData(entry);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane_demo_appliance ADDRESS GROUP_FOLDER\n");
        return 2;
    }
    const std::string address = argv[1];
    std::string group = argv[2];
    // The folder gets a closing slash when it has none: /tmp/g becomes /tmp/g/, and /tmp/g/ stays.
    if (group.empty() || group.back() != '/') group += "/";

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before the appliance and the agent are made, because new threads inherit the mask. A
    // signal that comes during the start stays pending until sigwait takes it, instead of ending
    // the process at once.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    testing_support::TestAppliance appliance(address);
    appliance.addAccount(kUser, kPassword);
    const json folders = json::array({{{"id", 1}, {"foldername", "Media"}, {"fullpath", "/share/Vol1/Media"}},
                                      {{"id", 2}, {"foldername", "Docs"}, {"fullpath", "/share/Vol1/Docs"}}});
    appliance.setServiceReply("nas_user_perm_list", CannedReply::json({{"result", 0}, {"data", folders}}));
    for (const char* empty : {"th3_dev_list", "usb_dev_list", "stor_nas_list"})
        appliance.setServiceReply(empty, CannedReply::json({{"result", 0}, {"data", json::array()}}));
    appliance.setServiceReply("nas_user_view",
                              CannedReply::json({{"rtn_code", 0}, {"addition", {{"uid", 1001}, {"dm_type", "Local"}}}}));
    if (std::string why = appliance.start(); !why.empty()) {
        std::fprintf(stderr, "corvane_demo_appliance: %s\n", why.c_str());
        return 1;
    }
    // Made after the appliance has started, so the agent does not announce a service that is not
    // up yet. Being declared later, it is also destroyed first.
    testing_support::SlpAgent agent(address, {"service:cellhive://" + address},
                                    std::string("(model=") + kModel + "),(WWN=" + kWwn + "),(alias=" + kAlias + ")");
    if (!agent.ready()) {
        std::fprintf(stderr, "corvane_demo_appliance: SLP agent: %s\n", agent.error().c_str());
        return 1;
    }
    // Stored after both have started, so a failed start adds no entry to the registry.
    storeEntry(group, appliance.host());
    std::printf("serving the appliance %s (%s) at %s with its SLP agent\n", kAlias, kWwn, appliance.baseUrl().c_str());
    // Output to a pipe or file is fully buffered and the process now blocks; without the flush a
    // reader would not see the line until the end.
    std::fflush(stdout);
    int signal = 0;
    // Takes either signal without a handler, so main returns normally and the destructors of the
    // agent and the appliance run.
    sigwait(&stop, &signal);
    return 0;
}
