// Event log location codes.
#include "storage/decode/codes.h"
#include "tidecore/decode_event.h"

using namespace tidecore::decode;

extern "C" {

uint32_t decod_validateEventLocation(uint32_t location) {
    switch (location) {
        case EVENT_LOCATION_RAM:
        case EVENT_LOCATION_DDF:
        case EVENT_LOCATION_NVRAM:
            return rc::kOk;
        default:
            return rc::kInvalidEventLocation;
    }
}

}  // extern "C"
