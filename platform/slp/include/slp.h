/* The SLPv2 user agent: finding services and their attributes on the local
 * network (RFC 2608 on the wire, the RFC 2614 C calls, synchronous only).
 *
 *   SLPHandle h;
 *   if (SLPOpen("en", SLP_FALSE, &h) == SLP_OK) {
 *       SLPFindSrvs(h, "service:cellhive", NULL, NULL, onUrl, &urls);
 *       SLPClose(h);
 *   }
 *
 * Requests go by multicast to 239.255.255.253:427 on every multicast-capable
 * IPv4 interface (replies collected over rounds with the previous-responder
 * list), or by unicast to the one agent named with SLPAssociateIP. Timings
 * and the other settings are the "net.slp.*" properties (SLPGetProperty).
 * The callbacks run on the calling thread, inside the call.
 */
#ifndef CORVANE_SLP_H
#define CORVANE_SLP_H

#ifdef __cplusplus
extern "C" {
#endif

#define SLP_EXPORT __attribute__((visibility("default")))

typedef enum {
    SLP_LAST_CALL = 1,
    SLP_OK = 0,
    SLP_LANGUAGE_NOT_SUPPORTED = -1,
    SLP_PARSE_ERROR = -2,
    SLP_INVALID_REGISTRATION = -3,
    SLP_SCOPE_NOT_SUPPORTED = -4,
    SLP_AUTHENTICATION_ABSENT = -6,
    SLP_AUTHENTICATION_FAILED = -7,
    SLP_INVALID_UPDATE = -13,
    SLP_REFRESH_REJECTED = -15,
    SLP_NOT_IMPLEMENTED = -17,
    SLP_BUFFER_OVERFLOW = -18,
    SLP_NETWORK_TIMED_OUT = -19,
    SLP_NETWORK_INIT_FAILED = -20,
    SLP_MEMORY_ALLOC_FAILED = -21,
    SLP_PARAMETER_BAD = -22,
    SLP_NETWORK_ERROR = -23,
    SLP_INTERNAL_SYSTEM_ERROR = -24,
    SLP_HANDLE_IN_USE = -25,
    SLP_TYPE_ERROR = -26
} SLPError;

typedef enum { SLP_FALSE = 0, SLP_TRUE = 1 } SLPBoolean;

typedef void* SLPHandle;

/* A service URL taken apart by SLPParseSrvURL; one block, freed with SLPFree. */
typedef struct srvurl {
    char* s_pcSrvType;   /* "service:cellhive" */
    char* s_pcHost;      /* "10.0.0.5" */
    int s_iPort;         /* 0 when the URL names none */
    char* s_pcNetFamily; /* "" for IP */
    char* s_pcSrvPart;   /* what follows host and port, "" when nothing */
} SLPSrvURL;

/* Called once per URL found with SLP_OK, then once with SLP_LAST_CALL and a
 * null URL (or once with the error that ended the search). Returning
 * SLP_FALSE stops the search; no further call follows. */
typedef SLPBoolean SLPSrvURLCallback(SLPHandle hSLP, const char* pcSrvURL, unsigned short sLifetime,
                                     SLPError errCode, void* pvCookie);

/* Called once per attribute list received with SLP_OK, then once with
 * SLP_LAST_CALL and a null list (or once with the error that ended it). */
typedef SLPBoolean SLPAttrCallback(SLPHandle hSLP, const char* pcAttrList, SLPError errCode, void* pvCookie);

/* A handle for requests in language PCLANG (null or "": "net.slp.locale").
 * Only synchronous handles: ISASYNC true gives SLP_NOT_IMPLEMENTED. */
SLP_EXPORT SLPError SLPOpen(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP);

/* Frees the handle; null is ignored. */
SLP_EXPORT void SLPClose(SLPHandle hSLP);

/* Binds the handle to the agent at UNICAST_IP (dotted IPv4 text only):
 * later requests go there by unicast instead of multicast. SLP_PARAMETER_BAD
 * for anything but a dotted IPv4 address. */
SLP_EXPORT SLPError SLPAssociateIP(SLPHandle hSLP, const char* unicast_ip);

/* Finds the services of PCSERVICETYPE ("service:x" or a bare "x") in
 * PCSCOPELIST (null or "": "net.slp.useScopes") that match PCSEARCHFILTER
 * (an LDAPv3 filter; null or "": all). Each URL is delivered once. */
SLP_EXPORT SLPError SLPFindSrvs(SLPHandle hSLP, const char* pcServiceType, const char* pcScopeList,
                                const char* pcSearchFilter, SLPSrvURLCallback* callback, void* pvCookie);

/* Asks for the attributes PCATTRIDS (null or "": all) of the service URL,
 * or of every service of a type, PCURLORSERVICETYPE. */
SLP_EXPORT SLPError SLPFindAttrs(SLPHandle hSLP, const char* pcURLOrServiceType, const char* pcScopeList,
                                 const char* pcAttrIds, SLPAttrCallback* callback, void* pvCookie);

/* Takes PCSRVURL apart into *PPSRVURL (free it with SLPFree); SLP_PARSE_ERROR
 * for a text that is not a service URL. */
SLP_EXPORT SLPError SLPParseSrvURL(const char* pcSrvURL, SLPSrvURL** ppSrvURL);

/* Frees memory this library handed out; null is ignored. */
SLP_EXPORT void SLPFree(void* pvMem);

/* The value of the property PCNAME ("net.slp.multicastMaximumWait", ...), or
 * null for an unknown one. The text stays valid until the property is set again. */
SLP_EXPORT const char* SLPGetProperty(const char* pcName);

/* Sets the property PCNAME to PCVALUE for this process; it holds for
 * handles opened later. */
SLP_EXPORT void SLPSetProperty(const char* pcName, const char* pcValue);

#ifdef __cplusplus
}
#endif

#endif
