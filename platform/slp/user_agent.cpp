// The C calls of the user agent.
#include "handle.h"
#include "properties.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <set>

namespace slp {

Handle* openHandle(const std::string& language, Timing timing, uint16_t firstXid) {
    auto* h = new (std::nothrow) Handle;
    if (!h) return nullptr;
    h->language = language;
    h->timing = std::move(timing);
    h->nextXid = firstXid;
    return h;
}

SLPError errorFromWire(uint16_t code) {
    switch (code) {
    case 0: return SLP_OK;
    case 1: return SLP_LANGUAGE_NOT_SUPPORTED;
    case 2: return SLP_PARSE_ERROR;
    case 3: return SLP_INVALID_REGISTRATION;
    case 4: return SLP_SCOPE_NOT_SUPPORTED;
    case 6: return SLP_AUTHENTICATION_ABSENT;
    case 7: return SLP_AUTHENTICATION_FAILED;
    case 13: return SLP_INVALID_UPDATE;
    case 15: return SLP_REFRESH_REJECTED;
    case 14: return SLP_NOT_IMPLEMENTED;
    default: return SLP_NETWORK_ERROR;
    }
}

namespace {

// Marks the handle busy for one call; a call from inside a callback on the
// same handle is refused.
class Busy {
public:
    explicit Busy(Handle* h) : h_(h), ok_(h && !h->inUse) {
        if (ok_) h_->inUse = true;
    }
    ~Busy() {
        if (ok_) h_->inUse = false;
    }
    bool ok() const { return ok_; }

private:
    Handle* h_;
    bool ok_;
};

std::string orDefault(const char* text, const char* property) {
    if (text && *text) return text;
    const char* v = slp::property(property);
    return v ? v : "";
}

// Runs REQUEST by unicast (when the handle is bound) or multicast. Returns
// the outcome as an error: SLP_OK for a search that ran to its end or was
// stopped, else why it failed.
SLPError run(Handle& h, wire::Request& request, const ResponseSink& sink) {
    request.language = h.language;
    request.xid = h.nextXid++;
    Outcome outcome = h.unicastAddress.empty() ? multicastExchange(request, h.timing, sink)
                                               : unicastExchange(request, h.unicastAddress, h.timing, sink);
    switch (outcome) {
    case Outcome::Done:
    case Outcome::Stopped: return SLP_OK;
    case Outcome::TimedOut: return SLP_NETWORK_TIMED_OUT;
    case Outcome::NetworkError: break;
    }
    return SLP_NETWORK_INIT_FAILED;
}

}  // namespace
}  // namespace slp

using slp::Handle;

extern "C" {

SLPError SLPOpen(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP) {
    if (!phSLP) return SLP_PARAMETER_BAD;
    *phSLP = nullptr;
    if (isAsync) return SLP_NOT_IMPLEMENTED;
    std::random_device random;
    Handle* h = slp::openHandle(slp::orDefault(pcLang, "net.slp.locale"), slp::Timing::system(),
                                static_cast<uint16_t>(random()));
    if (!h) return SLP_MEMORY_ALLOC_FAILED;
    *phSLP = h;
    return SLP_OK;
}

void SLPClose(SLPHandle hSLP) { delete static_cast<Handle*>(hSLP); }

SLPError SLPAssociateIP(SLPHandle hSLP, const char* unicast_ip) {
    auto* h = static_cast<Handle*>(hSLP);
    if (!h || !slp::isDottedIPv4(unicast_ip)) return SLP_PARAMETER_BAD;
    if (h->inUse) return SLP_HANDLE_IN_USE;
    h->unicastAddress = unicast_ip;
    return SLP_OK;
}

SLPError SLPFindSrvs(SLPHandle hSLP, const char* pcServiceType, const char* pcScopeList, const char* pcSearchFilter,
                     SLPSrvURLCallback* callback, void* pvCookie) {
    auto* h = static_cast<Handle*>(hSLP);
    if (!h || !pcServiceType || !*pcServiceType || !callback) return SLP_PARAMETER_BAD;
    slp::Busy busy(h);
    if (!busy.ok()) return SLP_HANDLE_IN_USE;

    slp::wire::Request request;
    request.function = slp::wire::SrvRqst;
    request.target = pcServiceType;
    request.scopes = slp::orDefault(pcScopeList, "net.slp.useScopes");
    request.filter = pcSearchFilter ? pcSearchFilter : "";

    std::set<std::string> delivered;
    bool stopped = false;
    SLPError wireError = SLP_OK;
    SLPError result = slp::run(*h, request, [&](const slp::Response& response) {
        if (response.reply.error != 0) {
            wireError = slp::errorFromWire(response.reply.error);
            return false;
        }
        for (const auto& entry : response.reply.urls) {
            if (!delivered.insert(entry.url).second) continue;
            if (!callback(h, entry.url.c_str(), entry.lifetime, SLP_OK, pvCookie)) {
                stopped = true;
                return false;
            }
        }
        return true;
    });
    if (stopped) return SLP_OK;
    if (result == SLP_OK) result = wireError;
    callback(h, nullptr, 0, result == SLP_OK ? SLP_LAST_CALL : result, pvCookie);
    return result;
}

SLPError SLPFindAttrs(SLPHandle hSLP, const char* pcURLOrServiceType, const char* pcScopeList, const char* pcAttrIds,
                      SLPAttrCallback* callback, void* pvCookie) {
    auto* h = static_cast<Handle*>(hSLP);
    if (!h || !pcURLOrServiceType || !*pcURLOrServiceType || !callback) return SLP_PARAMETER_BAD;
    slp::Busy busy(h);
    if (!busy.ok()) return SLP_HANDLE_IN_USE;

    slp::wire::Request request;
    request.function = slp::wire::AttrRqst;
    request.target = pcURLOrServiceType;
    request.scopes = slp::orDefault(pcScopeList, "net.slp.useScopes");
    request.filter = pcAttrIds ? pcAttrIds : "";

    bool stopped = false;
    SLPError wireError = SLP_OK;
    SLPError result = slp::run(*h, request, [&](const slp::Response& response) {
        if (response.reply.error != 0) {
            wireError = slp::errorFromWire(response.reply.error);
            return false;
        }
        if (!callback(h, response.reply.attributes.c_str(), SLP_OK, pvCookie)) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (stopped) return SLP_OK;
    if (result == SLP_OK) result = wireError;
    callback(h, nullptr, result == SLP_OK ? SLP_LAST_CALL : result, pvCookie);
    return result;
}

SLPError SLPParseSrvURL(const char* pcSrvURL, SLPSrvURL** ppSrvURL);  // service_url.cpp

void SLPFree(void* pvMem) { std::free(pvMem); }

const char* SLPGetProperty(const char* pcName) { return pcName ? slp::property(pcName) : nullptr; }

void SLPSetProperty(const char* pcName, const char* pcValue) {
    if (pcName && *pcName && pcValue) slp::setProperty(pcName, pcValue);
}

}  // extern "C"
