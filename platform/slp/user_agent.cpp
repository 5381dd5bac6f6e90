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


// One search: REQUEST built from the caller's texts, each reply's items
// handed to DELIVER (false: the caller's callback asked to stop, and nothing
// more is called), then LAST with SLP_LAST_CALL or the error that ended it.
template <typename Deliver, typename Last>
SLPError search(SLPHandle hSLP, wire::Function function, const char* target, const char* scopes, const char* filter,
                bool haveCallback, Deliver deliver, Last last) {
    auto* h = static_cast<Handle*>(hSLP);
    if (!h || !target || !*target || !haveCallback) return SLP_PARAMETER_BAD;
    Busy busy(h);
    if (!busy.ok()) return SLP_HANDLE_IN_USE;

    wire::Request request;
    request.function = function;
    request.target = target;
    request.scopes = orDefault(scopes, "net.slp.useScopes");
    request.filter = filter ? filter : "";

    bool stopped = false;
    SLPError wireError = SLP_OK;
    SLPError result = run(*h, request, [&](const Response& response) {
        if (response.reply.error != 0) {
            wireError = errorFromWire(response.reply.error);
            return false;
        }
        if (!deliver(*h, response.reply)) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (stopped) return SLP_OK;
    if (result == SLP_OK) result = wireError;
    last(*h, result == SLP_OK ? SLP_LAST_CALL : result);
    return result;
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
    std::set<std::string> delivered;
    return slp::search(
        hSLP, slp::wire::SrvRqst, pcServiceType, pcScopeList, pcSearchFilter, callback != nullptr,
        [&](Handle& h, const slp::wire::Reply& reply) {
            for (const auto& entry : reply.urls) {
                if (!delivered.insert(entry.url).second) continue;
                if (!callback(&h, entry.url.c_str(), entry.lifetime, SLP_OK, pvCookie)) return false;
            }
            return true;
        },
        [&](Handle& h, SLPError code) { callback(&h, nullptr, 0, code, pvCookie); });
}

SLPError SLPFindAttrs(SLPHandle hSLP, const char* pcURLOrServiceType, const char* pcScopeList, const char* pcAttrIds,
                      SLPAttrCallback* callback, void* pvCookie) {
    return slp::search(
        hSLP, slp::wire::AttrRqst, pcURLOrServiceType, pcScopeList, pcAttrIds, callback != nullptr,
        [&](Handle& h, const slp::wire::Reply& reply) {
            return callback(&h, reply.attributes.c_str(), SLP_OK, pvCookie) == SLP_TRUE;
        },
        [&](Handle& h, SLPError code) { callback(&h, nullptr, code, pvCookie); });
}

SLPError SLPParseSrvURL(const char* pcSrvURL, SLPSrvURL** ppSrvURL);  // service_url.cpp

void SLPFree(void* pvMem) { std::free(pvMem); }

const char* SLPGetProperty(const char* pcName) { return pcName ? slp::property(pcName) : nullptr; }

void SLPSetProperty(const char* pcName, const char* pcValue) {
    if (pcName && *pcName && pcValue) slp::setProperty(pcName, pcValue);
}

}  // extern "C"
