// The event text library: the image, its text index and the lookups.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/files/app_paths.h"
#include "platform/fixed_paths.h"
#include "storage/decode/bridge/os_bridge.h"
#include "storage/decode/c_boundary.h"
#include "storage/decode/event_texts/event_files.h"
#include "tidecore/event_strings.h"
#include "tidecore/result_codes.h"

namespace tidecore::decode {
namespace {

constexpr uint32_t kNoText = 256;
constexpr uint32_t kTooSmall = 263;
constexpr uint32_t kNotReady = 264;
constexpr const char* kNotAvailable = "Not available";

// The one image in use, owned here. It is null until initEvtStrLib succeeds in allocating it and
// again after finalizeEvtStrLib, so each lookup tests it first.
EvtCus* pEvtCus = nullptr;
uint8_t numLanguage = 0;

std::string resourcePath(const char* name) {
    if (const auto app = bridge::mainAppName(); app && !app->empty()) {
        // A setting that begins with "/" is taken as the bundle's path; a plain name such as
        // "Demo" becomes "/Applications/Demo.app".
        const std::string bundle = (*app)[0] == '/' ? *app : "/Applications/" + *app + ".app";
        return platform::applicationsPath(bundle + "/Contents/Frameworks/Tidecore.framework/Versions/A/Resources/" +
                                          name);
    }
    return platform::fixedPath("root_home") + "/" + name;
}

std::string lookFor(const char* name) {
    if (const char* folder = std::getenv("SW_CONF_PATH"); folder && *folder) {
        const std::string path = std::string(folder) + "/" + name;
        // A file that is not readable here is passed over without an error. The fallback path
        // below is not tested, so a missing file shows only when the loader opens it.
        if (::access(path.c_str(), R_OK) == 0) return path;
    }
    return resourcePath(name);
}

// Also runs after a failed load and then covers the events stored up to the error. If a class and
// code pair occurs twice, the later event wins.
void buildTextIndex(EvtCus& image) {
    for (unsigned i = 0; i < image.ec_u16EventCount; ++i) {
        const EventDefinition& def = image.ec_aDefinitions[i];
        EvtTextIndexEntry& entry = image.ec_aaTextIndex[def.ed_u16Class][def.ed_u16Code];
        const auto at = [&](const char* text) {
            // Offsets from the start of the image instead of pointers: they fit 32-bit fields and
            // do not depend on where the block lies in memory.
            return static_cast<uint32_t>(text - reinterpret_cast<const char*>(&image));
        };
        entry.eti_u32Description = at(def.ed_acDescription);
        entry.eti_u32Cause = at(def.ed_acCause);
        entry.eti_u32Action = at(def.ed_acAction);
    }
}

enum class Which { Description, Cause, Action };

uint32_t lookUp(uint32_t eventId, char* buffer, uint32_t* size, Which which) {
    if (!pEvtCus || !pEvtCus->ec_u8Ready) return kNotReady;
    // The class sits in bits 16 to 23 and the code below it: 0x00010005 is class 1, code 5.
    const uint32_t eventClass = (eventId >> 16) & 0xFF;
    const uint32_t code = which == Which::Cause ? eventId & 0xFFFF : eventId & 0xFF;
    if (!buffer || !size || eventClass >= EVT_MAX_CLASSES || code >= EVT_MAX_CODES) return kNoText;
    const EvtTextIndexEntry& entry = pEvtCus->ec_aaTextIndex[eventClass][code];
    const uint32_t at = which == Which::Description ? entry.eti_u32Description
                        : which == Which::Cause     ? entry.eti_u32Cause
                                                    : entry.eti_u32Action;
    // Entries that buildTextIndex did not fill are still 0 from calloc. An event whose text is
    // merely empty has an offset, and gives "" without an error.
    if (at == 0) {
        bridge::copyCut(buffer, *size, kNotAvailable);
        return kNoText;
    }
    const char* text = reinterpret_cast<const char*>(pEvtCus) + at;
    const size_t length = std::strlen(text);
    // The terminator counts: a text of 10 characters needs a size of 11. On this path neither the
    // buffer nor *SIZE is changed; on success *SIZE becomes the bytes written.
    if (length + 1 > *size) return kTooSmall;
    std::memcpy(buffer, text, length + 1);
    *size = static_cast<uint32_t>(length + 1);
    return I2_RC_NO_ERROR;
}

}  // namespace

std::string eventFilePath() { return lookFor("event_EN.xml"); }
std::string eventSchemaPath() { return lookFor("event.rng"); }

}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

uint32_t initEvtStrLib(void) {
    return tidecore::cBoundary([]() -> uint32_t {
        numLanguage = 1;
        const std::string path = eventFilePath();
        // Frees the previous image, so pointers handed out from it end here. The path is worked
        // out before this, while the old image is still in place.
        finalizeEvtStrLib();
        auto* image = static_cast<EvtCus*>(std::calloc(1, sizeof(EvtCus)));
        if (!image) return I2_RC_NO_ERROR;  // no image: the status says 0x80000
        // A failed load leaves this flag at 0 but keeps the image, so that getEvtStrLibStatus can
        // show its error text.
        if (loadEvtCus(image, path.c_str()) == I2_RC_NO_ERROR) image->ec_u8Loaded = 1;
        buildTextIndex(*image);
        image->ec_u8Ready = 1;
        // Set last, so the lookups never meet an image whose index is still being built.
        pEvtCus = image;
        return I2_RC_NO_ERROR;
    });
}

// May be called repeatedly or before any initialisation, as free takes null and the pointer is
// reset.
uint32_t finalizeEvtStrLib(void) {
    std::free(pEvtCus);
    pEvtCus = nullptr;
    return I2_RC_NO_ERROR;
}

uint32_t getEvtStrDesc(uint32_t eventId, char* buffer, uint32_t* size, const char*) {
    return lookUp(eventId, buffer, size, Which::Description);
}

uint32_t getEvtStrCause(uint32_t eventId, char* buffer, uint32_t* size, const char*) {
    return lookUp(eventId, buffer, size, Which::Cause);
}

uint32_t getEvtStrAction(uint32_t eventId, char* buffer, uint32_t* size, const char*) {
    return lookUp(eventId, buffer, size, Which::Action);
}

// The pointer leads into the image and is valid until the next initEvtStrLib or finalizeEvtStrLib.
// A severity out of range gives entry 0.
const char* getEvtStrSeverity(uint8_t severity, const char*) {
    if (!pEvtCus) return "";
    return pEvtCus->ec_aacSeverityNames[severity < EVT_MAX_SEVERITIES ? severity : 0];
}

const char* getEvtStrClass(uint16_t eventClass, const char*) {
    if (!pEvtCus) return "";
    return pEvtCus->ec_aacClassNames[eventClass < EVT_MAX_CLASSES ? eventClass : 0];
}

// Success means only that an image is ready; whether its file loaded without error is in *LOADED.
// Both outputs may be null, and the error text belongs to the image.
uint32_t getEvtStrLibStatus(uint8_t* loaded, const char** errorText, const char*) {
    if (!pEvtCus) return I2_RC_XML_PARSER_ERROR;
    if (!pEvtCus->ec_u8Ready) return kNotReady;
    if (loaded) *loaded = pEvtCus->ec_u8Loaded;
    if (errorText) *errorText = pEvtCus->ec_acErrorText;
    return I2_RC_NO_ERROR;
}

// Lends the image without passing on ownership; null while there is none.
const EvtCus* getEvtCusAll(const char*) { return pEvtCus; }

}  // extern "C"
