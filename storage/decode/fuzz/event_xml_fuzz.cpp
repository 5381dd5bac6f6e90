// An event definition file as the event text library loads it: the whole
// load (schema check against the shipped event.rng, customised names,
// events, duplicate check) and the events-only read.
#include "testing/temp_dir.h"
#include "tidecore/event_strings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing_support::TempDir folder("event-xml-fuzz");
    // The schema is looked for in $SW_CONF_PATH: the one the bundle ships.
    static const int schema = ::setenv("SW_CONF_PATH", CORVANE_SOURCE_DIR "/apps/quillon/bundle/Frameworks/Tidecore.framework/Resources", 1);
    static auto image = std::make_unique<EvtCus>();
    (void)schema;
    const std::string path = folder.file("event_EN.xml");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::memset(image.get(), 0, sizeof(EvtCus));
    (void)loadEvtCus(image.get(), path.c_str());
    std::memset(image.get(), 0, sizeof(EvtCus));
    (void)readEvents(image.get(), path.c_str());
    return 0;
}
