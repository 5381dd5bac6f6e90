// State the drive-health calls share: the logging handle every entry stores
// before it works (calls are made one at a time by the caller).
#pragma once

#include "tidecore/error_handler.h"

namespace tidecore::api {

extern ErrorHandler* peh_smart;

}  // namespace tidecore::api
