// What an appliance answers, as curl's "-i" output: the reply read from it
// (status, headers, body), the NasReply dictionary made of that, and the
// loosely typed values the client's methods read from its data.
#include "appliance/access/curl_output.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/send_curl_command.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string output(reinterpret_cast<const char*>(data), size);
    (void)fernlink::lastResponseStatus(output);
    (void)fernlink::lastResponseHeader(output, "Location");
    const nlohmann::json curlReply = SendCurlCommand::parseRetDict(output);
    const nlohmann::json reply = Fernlink_Curl::updateReturnDict(curlReply);
    if (!reply.is_object() || !reply.contains("result")) __builtin_trap();
    const nlohmann::json& body = reply.contains("data") ? reply["data"] : reply;
    for (const char* key : {"token", "uid", "domain", "result", "data", "list"}) {
        (void)fernlink::textOf(body, key);
        (void)fernlink::integerValue(body.is_object() && body.contains(key) ? body[key] : body);
        (void)fernlink::hasValue(body, key);
    }
    (void)reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
