// What one service wrapper of Fernlink_Curl asks of the service-request
// template: the service, the keys it needs, its body, its variant, what it
// stores after a success and where it departs from the session handling
// (RequestOptions). A wrapper is one row of appliance/access/fernlink_curl_services.def
// (the library's own; the public header only declares the methods):
//
//   FERNLINK_SERVICE(getTierRatio, "stor_tier_file_ratio", RequestVariant::SessionExact,
//                    {present("vid")}, bodyUntilAbsent({{"vid", "vid"}}))
//
// The template, for every variant: the start line; 1026 when "wwn" or a
// required key is missing or empty; 16384 when the registry has no entry of
// "wwn"; checkNASRequestData; the request on the entry's "ip" to
// "https://<ip>/service/nasuserapi?name=<service>" (or "https://<ip><service>"
// for a service that is a path of its own, "/service/...") with the entry's token;
// after a first 401 whose text passes the variant's test, one login with the
// stored credentials and one repeat (never a third request); the reply as
// the variant builds it; the end line. The options may leave out the session
// check, the token or the renewal.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Fernlink_Curl;

namespace fernlink {

enum class RequestVariant {
    // The curl transport. A 401 is renewed when its text holds both
    // "Unauthorized" and "Not authorized". Success ("result" 0): "data" is the
    // parsed reply body; a body that is not JSON gives 1030. Otherwise the
    // code and text with "data" {}.
    Curl,
    // The URL-session transport of the shared client; the renewal test as
    // Curl's, on the reply's text. The transport's reply is handed on as it
    // is, also the 401 when the renewed login fails.
    SessionAsIs,
    // The URL-session transport; the renewal test as Curl's. A new reply of
    // the HTTP status and its text with "data" {}; no reply at all (the wait
    // ran out) gives 4259840; a failed renewed login gives the login's code.
    SessionBuilt,
    // The URL-session transport of the client itself. A 401 is renewed when
    // its text is exactly "unauthorized" or "Not authorized". The transport's
    // reply as it is; a failed renewed login gives the login's code and text.
    SessionExact,
    // The curl transport's multipart upload (SendCurlCommand::sendCurlUpload)
    // of the file the input's "filePath" names, which is not checked: without
    // it the request carries no file part. Only the "Nasinfo" header goes
    // with it; the body builder is not used. Renewal and reply as Curl's.
    CurlUpload,
};

// A key the input must carry: present and not empty (a text of at least one
// character, a list or object of at least one element), with present() only
// present, with wholeNumber() a whole number or a text that holds one (such
// as "1" or "-2", nothing else around it), with textOnly() a text (not
// empty), with listOnly() a list (of at least one element).
struct RequiredKey {
    RequiredKey(const char* name) : key(name) {}  // NOLINT: rows list plain names
    const char* key;
    bool mayBeEmpty = false;
    bool wholeNumber = false;
    bool text = false;
    bool list = false;
};
inline RequiredKey present(const char* name) {
    RequiredKey required(name);
    required.mayBeEmpty = true;
    return required;
}
inline RequiredKey wholeNumber(const char* name) {
    RequiredKey required(name);
    required.wholeNumber = true;
    return required;
}
inline RequiredKey textOnly(const char* name) {
    RequiredKey required(name);
    required.text = true;
    return required;
}
inline RequiredKey listOnly(const char* name) {
    RequiredKey required(name);
    required.list = true;
    return required;
}

// How a wrapper departs from the template's session handling.
struct RequestOptions {
    bool checkSession = true;   // false: no checkNASRequestData before the request
    bool sendToken = true;      // false: no "Nasinfo" header (Curl only)
    bool renewSession = true;   // false: a 401 is answered as it came, with no login
    // true: afterSuccess runs after every reply a request brought, success or
    // not (never when no request was made: 1026, 16384).
    bool afterEveryReply = false;
    // true: after a renewed login that failed, the first request's 401 reply
    // as it came (as SessionAsIs always answers).
    bool refusalAfterFailedRenewal = false;
    // false: the start line is "========== METHOD start ==========", without the input.
    bool logInput = true;
};
// Requests that need no session of their own: no session check and no token;
// a refused first request still costs one login and one repeat.
inline constexpr RequestOptions kWithoutSession{.checkSession = false, .sendToken = false};
// As kWithoutSession, and one request only.
inline constexpr RequestOptions kSingleRequest{.checkSession = false, .sendToken = false, .renewSession = false};

// The body from the input and the fresh copy of the registry entry; a null
// value sends no body.
using BodyBuilder = std::function<nlohmann::json(const nlohmann::json& input, const nlohmann::json& entry)>;

// What a wrapper does after a success (Curl: "result" 0; the session
// variants: HTTP status 200), before the end line: CLIENT's registry, the
// INPUT, the fresh ENTRY and the REPLY that is about to be returned.
using AfterSuccess = std::function<void(Fernlink_Curl& client, const nlohmann::json& input,
                                        const nlohmann::json& entry, nlohmann::json& reply)>;

// What a wrapper does before each request (also before the repeat after a
// renewed login), once the fresh entry is read: CLIENT and the INPUT.
using BeforeRequest = std::function<void(Fernlink_Curl& client, const nlohmann::json& input)>;

struct ServiceDescriptor {
    std::string_view method;   // the wrapper's name, for the log lines
    // The "name=" of the service URL, or a path of its own ("/service/...").
    std::string_view service;
    RequestVariant variant;
    std::vector<RequiredKey> required = {};  // beyond "wwn", which every wrapper needs
    BodyBuilder body = {};                   // none: the empty object
    AfterSuccess afterSuccess = {};
    // The names the start and end lines carry where they are not the method's.
    std::string_view startLabel = {};
    std::string_view endLabel = {};
    RequestOptions options = {};
    BeforeRequest beforeRequest = {};
};

// A body that copies input keys: {body key, input key}; a key the input
// lacks is left out.
BodyBuilder bodyFromInput(std::vector<std::pair<std::string, std::string>> fields);

// The body of the paged lists: "search", "page" (default the text "1"),
// "page_size" (default the text "1024"), "sort" and "direct", each copied
// from the input as it comes; no other input key.
BodyBuilder pagingBody();

// bodyFromInput, and {body key, entry key} from the fresh registry entry (a
// key the entry lacks gives the empty text).
BodyBuilder bodyFromInputAndEntry(std::vector<std::pair<std::string, std::string>> inputFields,
                                  std::vector<std::pair<std::string, std::string>> entryFields);

// BODY with the values of KEYS sent as numbers: each a JSON number holding
// the integer value of what BODY has there (a number, or a text by its
// leading digits: "1" and 1 both give 1, a text without digits 0). Keys
// BODY lacks stay out.
BodyBuilder withNumbers(BodyBuilder body, std::vector<std::string> keys);

// BODY with DEFAULTS' keys added where BODY lacks them.
BodyBuilder withDefaults(BodyBuilder body, nlohmann::json defaults);

// Where a body value comes from: an input key, or with entryKey() a key of
// the fresh registry entry.
struct BodySource {
    BodySource(const char* name) : key(name) {}  // NOLINT: rows list plain input keys
    std::string key;
    bool fromEntry = false;
};
inline BodySource entryKey(const char* name) {
    BodySource source(name);
    source.fromEntry = true;
    return source;
}

// A body of {body key, source} in order that ends at the first value its
// source lacks: the keys after it stay out too.
BodyBuilder bodyUntilAbsent(std::vector<std::pair<std::string, BodySource>> fields);

// The service-request template: the road of every service wrapper, as
// DESCRIPTOR describes it, with INPUT (which holds "wwn"), on CLIENT. Writes
// the start and end lines named after the descriptor's method.
nlohmann::json serviceRequest(Fernlink_Curl& client, const ServiceDescriptor& descriptor, const nlohmann::json& input);

}  // namespace fernlink
