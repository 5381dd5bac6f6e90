#include "appliance/access/nas_reply.h"

#include "fernlink/ilog.h"

namespace fernlink {

using nlohmann::json;

json nasReply(std::int64_t code, std::string text, json data) {
    return {{"result", code}, {"resultStr", std::move(text)}, {"data", std::move(data)}};
}

bool hasResult(const json& reply) { return reply.is_object() && reply.contains("result"); }

std::int64_t resultOf(const json& reply) { return hasResult(reply) ? integerValue(reply["result"]) : 0; }

namespace {
std::string functionName(std::string_view owner, std::string_view method) {
    return "-[" + std::string(owner) + " " + std::string(method) + ":]";
}
}  // namespace

void logMethodStart(std::string_view method, const json& input, std::string_view owner) {
    iLog_tell(0, __FILE__, __LINE__, functionName(owner, method).c_str(), "========== %s start, inputDict = %@ ==========",
              std::string(method).c_str(), input);
}

void logMethodStartOnly(std::string_view method, std::string_view owner) {
    iLog_tell(0, __FILE__, __LINE__, functionName(owner, method).c_str(), "========== %s start ==========",
              std::string(method).c_str());
}

void logMethodEnd(std::string_view method, const json& reply, std::string_view owner) {
    iLog_tell(0, __FILE__, __LINE__, functionName(owner, method).c_str(), "========== %s end, retDict = %@ ==========",
              std::string(method).c_str(), reply);
}

}  // namespace fernlink
