// corvane-ioreg: the host's device registry (the device service's targets)
// as a listing, the service report's registry dump. "-l" adds every
// object's properties.
//
//   corvane-ioreg -l
//
// Exits 0 after printing, 1 when no device service answers (nothing printed
// then), 2 for an unknown option.
#include "platform/devices/device_service_client.h"
#include "platform/devices/device_service_protocol.h"
#include "platform/devices/registry_listing.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    bool properties = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-l") {
            properties = true;
        } else {
            std::fprintf(stderr, "usage: corvane-ioreg [-l]\n");
            return 2;
        }
    }
    namespace dev = platform::devices;
    dev::DeviceRegistry registry;
    std::string error;
    auto service = dev::DeviceServiceClient::connect(registry, dev::deviceServicePath(), &error);
    if (!service) {
        std::fprintf(stderr, "corvane-ioreg: no device service: %s\n", error.c_str());
        return 1;
    }
    const std::string listing = dev::registryListing(registry.targets(), properties);
    service->close();
    std::fputs(listing.c_str(), stdout);
    return 0;
}
