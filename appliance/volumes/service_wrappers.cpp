// The service wrappers of Fernlink_Curl: one method for each row of
// fernlink_curl_services.def, each the service-request template with its
// row's descriptor. They are made here, above the access and the volumes
// code, so that a row may name steps of either.
#include "appliance/access/event_steps.h"
#include "appliance/access/service_descriptor.h"
#include "appliance/access/user_account_steps.h"
#include "appliance/volumes/service_steps.h"
#include "fernlink/fernlink_curl.h"

using nlohmann::json;
using namespace fernlink;

#define FERNLINK_SERVICE(name, ...)                                    \
    json Fernlink_Curl::name(const json& input) {                      \
        static const ServiceDescriptor descriptor{#name, __VA_ARGS__}; \
        return serviceRequest(*this, descriptor, input);               \
    }
#include "appliance/access/fernlink_curl_services.def"
#undef FERNLINK_SERVICE
