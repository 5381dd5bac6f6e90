// A conf file of "tag = value" lines as Tidecore reads it: "i2apitest.conf"
// in the current folder for the fake-event switch, and any conf file through
// the reader's own calls. Byte 0 picks the tag looked up; the rest is the file.
#include "storage/decode/conf_file.h"
#include "testing/temp_dir.h"
#include "tidecore/conf_file.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing_support::TempDir folder("conf-file-fuzz");
    static const bool inside = ::chdir(folder.path().c_str()) == 0;
    if (!inside) std::abort();
    if (size < 1) return 0;
    const std::string path = folder.file("i2apitest.conf");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    (void)tidecore::decode::fakeEventsSwitchedOn();

    static const char* const kTags[] = {"FakeEvent", "", "a", "Fake", "#", "FakeEventCount", "x=y"};
    const char* tag = kTags[data[0] % std::size(kTags)];
    ConfFile* file = nullptr;
    if (createConfFile(&file, path.c_str()) != 0) return 0;
    char small[4], large[512];
    for (auto* buffer : {small, large}) {
        const uint32_t capacity = buffer == small ? sizeof small : sizeof large;
        std::memset(buffer, 0x55, capacity);
        if (getConfFileString(file, tag, "none", buffer, capacity) == 0 && !std::memchr(buffer, 0, capacity))
            __builtin_trap();  // an answer always ends within the buffer
    }
    int32_t number = 0;
    (void)getConfFileInt(file, tag, -1, &number);
    destroyConfFile(&file);
    return 0;
}
