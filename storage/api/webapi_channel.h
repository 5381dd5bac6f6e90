// The web-API channel inside the library: the sequence numbers that name a
// request and its answer file on the device, and the reading of an answer
// into its record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct json_object;

namespace tidecore {

// ((r2 mod 15 + minute + second) x 256 + r1 mod 255), cut to 16 bits, from
// two random numbers and the local time (0 without a local time).
uint16_t _generateUniqueCode();

// Puts SOURCE in place of _generateUniqueCode for the requests that follow
// (tests; an empty function goes back to it).
void setWebApiSequenceSource(std::function<uint16_t()> source);

// Turns ANSWER into {"result", "resultStr", "data"} (*RECORD, owned by the
// caller) and gives the code: a page in HTML is result 500 with code 0; a
// JSON answer gives its "error_code" as result and code, its "error_msg" (at
// most 1024 characters) and its "data" (an empty object when missing); an
// answer that is neither is result 500 with 0x1104.
uint32_t _checkReturnData(const std::string& answer, json_object** record);

}  // namespace tidecore
