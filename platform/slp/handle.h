// What an SLPHandle points at, and the searches behind SLPFindSrvs and
// SLPFindAttrs, open to tests that bring a Timing of their own.
#pragma once

#include "exchange.h"

#include <slp.h>

#include <cstdint>
#include <string>

namespace slp {

struct Handle {
    std::string language;
    std::string unicastAddress;  // set by SLPAssociateIP: requests go there alone
    uint16_t nextXid = 0;
    bool inUse = false;
    Timing timing;
};

// A handle on TIMING; the XIDs it uses start at FIRSTXID.
Handle* openHandle(const std::string& language, Timing timing, uint16_t firstXid);

// The wire error code of a reply as the C interface's error.
SLPError errorFromWire(uint16_t code);

}  // namespace slp
