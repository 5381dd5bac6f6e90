// The SLP user agent's callbacks of the discovery scans, inside the library.
#pragma once

#include <slp.h>

extern "C" {
// SLPFindSrvs callback; COOKIE is a nlohmann::json list that each URL found
// is appended to. Always goes on.
SLPBoolean MySLPSrvURLCallback(SLPHandle handle, const char* srvUrl, unsigned short lifetime, SLPError errCode,
                               void* cookie);
// SLPFindAttrs callback; COOKIE is a nlohmann::json list whose element 0
// becomes the attribute list received, when it is valid UTF-8. Stops after
// the first call.
SLPBoolean MySLPAttrCallback(SLPHandle handle, const char* attrList, SLPError errCode, void* cookie);
}
