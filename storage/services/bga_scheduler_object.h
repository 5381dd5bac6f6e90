// The scheduler object behind the BgaScheduler handle.
#pragma once

#include <pthread.h>

#include "tidecore/bga_scheduler.h"
#include "tidecore/error_handler.h"

struct BgaScheduler {
    ErrorHandler* logger = nullptr;
    pthread_mutex_t mutex;
};
