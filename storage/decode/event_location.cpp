// Event log location codes.
#include "tidecore/result_codes.h"
#include "tidecore/decode_event.h"

extern "C" {

// The three listed codes pass; any other value, known elsewhere or not, gets the invalid-location
// result.
uint32_t decod_validateEventLocation(uint32_t location) {
    switch (location) {
        case EVENT_LOCATION_RAM:
        case EVENT_LOCATION_DDF:
        case EVENT_LOCATION_NVRAM:
            return I2_RC_NO_ERROR;
        default:
            return I2_RC_INVALID_EVENT_LOCATION;
    }
}

}  // extern "C"
