/*
 * Runs an HTTPS server whose answers a test sets up beforehand and whose received requests it can
 * inspect afterwards. One thread accepts connections and hands each to a thread of its own, where
 * serve reads a request, records it, applies the current fault and otherwise sends back what
 * dispatch returns. Dispatch spends a session token where one is needed, then picks a handler set
 * by the test before the built-in answers. The shared state sits behind one mutex, and one
 * condition variable wakes stalled requests, held downloads and waiting tests. Handlers run with
 * the mutex free, so they may call back into the appliance.
 */
#include "testing/appliance/test_appliance.h"

#include "testing/appliance/test_pki.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace testing_support {
namespace {

constexpr std::string_view kLoginPath = "/service/dsuser/login";
constexpr std::string_view kServicePath = "/service/nasuserapi";
// The firmware query, which the appliance answers without a session (the
// reachability probe asks it).
constexpr std::string_view kOpenService = "firmware_info";
constexpr std::string_view kUploadPath = "/service/nasupload";
constexpr std::string_view kDownloadPath = "/service/fileop/download_file";
constexpr std::string_view kFlashFinalizePath = "/service/nasflashfinalize";
// Carries the session token both ways: login puts it in its reply and later requests send it back.
constexpr std::string_view kTokenHeader = "Nasinfo";

// What the body of a cloud service request must say about the session. UidOnly also refuses a body
// with a domain, None refuses both keys but allows others, EmptyBody takes only {}, and AsSent
// accepts missing keys but no wrong ones.
enum class CloudIdentity { UidAndDomain, UidOnly, None, EmptyBody, AsSent };

struct CloudService {
    std::string_view name;
    CloudIdentity identity;
};

// The included list is expanded with the macro above it, one row per entry. The identity is
// inserted as written, so an entry has to spell out a full CloudIdentity value.
const CloudService kCloudServices[] = {
#define TEST_CLOUD_SERVICE(name, identity) {name, identity},
#include "testing/appliance/cloud_services.def"
#undef TEST_CLOUD_SERVICE
};

// A null result means the service is not in the table, and dispatch goes on to its other built-in
// answers.
const CloudService* cloudService(std::string_view name) {
    for (const CloudService& row : kCloudServices)
        if (row.name == name) return &row;
    return nullptr;
}

// Whether BODY carries what ROW asks of the session's UID and DOMAIN.
bool carriesIdentity(const CloudService& row, const nlohmann::json& body, const std::string& uid,
                     const std::string& domain) {
    // A body that failed to parse is no object either, so it is refused here. The has-flags below
    // must be tested before body["uid"], because reading a missing key of a const object is
    // undefined.
    if (!body.is_object()) return false;
    const bool hasUid = body.contains("uid");
    const bool hasDomain = body.contains("domain");
    switch (row.identity) {
        // The uid is compared as text: for uid 1001 the body must hold "1001", and the number 1001
        // does not match.
        case CloudIdentity::UidAndDomain: return hasUid && body["uid"] == uid && hasDomain && body["domain"] == domain;
        case CloudIdentity::UidOnly: return hasUid && body["uid"] == uid && !hasDomain;
        case CloudIdentity::None: return !hasUid && !hasDomain;
        case CloudIdentity::EmptyBody: return body.empty();
        case CloudIdentity::AsSent:
            return (!hasUid || body["uid"] == uid) && (!hasDomain || body["domain"] == domain);
    }
    return false;
}

// Finds the first pair with this key: "/service/nasuserapi?name=qft_list&x=1" with "name" gives
// "qft_list". Values are returned without percent-decoding, and a missing key and a key without a
// value both give an empty string.
std::string queryValue(std::string_view target, std::string_view key) {
    auto q = target.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = target.substr(q + 1);
    for (;;) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        auto eq = pair.find('=');
        // Without an equals sign eq is npos, so the whole pair is taken as the key.
        if (pair.substr(0, eq) == key) return eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1));
        if (amp == std::string_view::npos) return {};
        query.remove_prefix(amp + 1);
    }
}

std::string newToken() {
    // The generator is shared by all appliances in the process, so the mutex of one appliance
    // would not protect it.
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard<std::mutex> lock(m);
    // Two 64-bit numbers of 16 hex digits each, plus the terminating zero, make 33.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()));
    return text;
}

// The quoted value of PARAM="..." in a header value such as Content-Disposition.
std::string headerParam(std::string_view value, std::string_view param) {
    std::string key = std::string(param) + "=";
    for (std::size_t at = value.find(key); at != std::string_view::npos; at = value.find(key, at + 1)) {
        // Accepts a match only at the start or after a space or semicolon. Otherwise a search for
        // "name" would stop inside filename="a.bin" and return the file's name.
        if (at > 0 && value[at - 1] != ' ' && value[at - 1] != ';') continue;
        std::string_view rest = value.substr(at + key.size());
        if (!rest.empty() && rest.front() == '"') {
            rest.remove_prefix(1);
            return std::string(rest.substr(0, rest.find('"')));
        }
        // An unquoted value runs to the next semicolon, so boundary=abc; charset=x gives abc.
        return std::string(rest.substr(0, rest.find(';')));
    }
    return {};
}

// Splits a multipart body at its boundary. Malformed input raises no error: parsing stops there
// and the parts completed so far are returned, none at all if the content type has no boundary.
std::vector<UploadedPart> parseMultipart(std::string_view contentType, std::string_view body) {
    std::vector<UploadedPart> parts;
    std::string boundary = headerParam(contentType, "boundary");
    if (boundary.empty()) return parts;
    const std::string delimiter = "--" + boundary;
    std::size_t pos = body.find(delimiter);
    while (pos != std::string_view::npos) {
        pos += delimiter.size();
        if (body.substr(pos, 2) == "--") break;  // the closing delimiter
        // Skips what is left of the delimiter line, so that pos stands on the part's first header.
        pos = body.find("\r\n", pos);
        if (pos == std::string_view::npos) break;
        pos += 2;
        std::size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string_view::npos) break;
        std::string_view headers = body.substr(pos, headersEnd - pos);
        std::size_t contentStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so the content keeps exactly
        // the bytes sent. A part whose end never comes is dropped.
        std::size_t next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string_view::npos) break;
        UploadedPart part;
        part.name = headerParam(headers, "name");
        part.filename = headerParam(headers, "filename");
        part.content = std::string(body.substr(contentStart, next - contentStart));
        parts.push_back(std::move(part));
        // Steps over the line break only, leaving pos on the dashes of the next delimiter, where
        // the loop expects it.
        pos = next + 2;
    }
    return parts;
}

// Copies everything out of the request, so the record outlives the parser. Repeated headers are
// kept in the order they came.
RecordedRequest toRecord(const http::request<http::string_body>& req) {
    RecordedRequest rec;
    rec.method = std::string(req.method_string());
    rec.target = std::string(req.target());
    for (const auto& field : req) rec.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    rec.body = req.body();
    return rec;
}

}  // namespace

// ---- RecordedRequest, CannedReply ----

std::string RecordedRequest::path() const { return target.substr(0, target.find('?')); }
std::string RecordedRequest::service() const { return queryValue(target, "name"); }

// The first of several headers with the same name wins. A missing header reads as empty, so use
// hasHeader to tell it from an empty one.
std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (n == name) return v;
    return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; });
}

// Bad JSON gives a discarded value instead of an exception, which would end the process if it
// escaped a connection thread. Callers check is_object before reading keys.
nlohmann::json RecordedRequest::json() const {
    return nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
}

CannedReply CannedReply::json(const nlohmann::json& body, unsigned status) {
    CannedReply reply;
    reply.status = status;
    reply.body = body.dump();
    return reply;
}

CannedReply CannedReply::text(unsigned status, std::string body) {
    CannedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = "text/plain";
    return reply;
}

// Makes serve write the bytes as they are, without a status line or headers, and then end the
// connection. An empty string does not count as raw, and an ordinary reply goes out instead.
CannedReply CannedReply::rawBytes(std::string bytes) {
    CannedReply reply;
    reply.raw = std::move(bytes);
    return reply;
}

// ---- the server ----

struct TestAppliance::Impl {
    struct Account {
        std::string password;
        // Doubles as the domain that cloud services compare with and as the "dm_type" of a user
        // record.
        std::string type;
        int uid = 0;
    };
    // Stays in the list after its last use, because sessionAccount still has to find its user. At
    // 0 uses left takeToken refuses it.
    struct Token {
        std::string value;
        int usesLeft;  // -1: no limit
        std::string user;
    };
    struct PathHandler {
        Handler handler;
        bool needsToken;
    };

    std::string address;
    unsigned short port;
    // Never run: all socket calls here block, and the context exists only because sockets and the
    // acceptor need one.
    asio::io_context io;
    // Two contexts with different certificates, both loaded by start, let the choice be made for
    // each new connection.
    ssl::context trusted{ssl::context::tls_server};
    ssl::context untrusted{ssl::context::tls_server};
    std::unique_ptr<tcp::acceptor> acceptor;
    std::thread acceptThread;

    // Guards the mutable fields below while the server runs. It is not recursive, so code holding
    // it must not call a method that locks it.
    mutable std::mutex m;
    // Threads with different conditions wait on it, so it needs notify_all: notify_one could wake
    // a thread whose condition still fails.
    std::condition_variable changed;  // requests recorded, stalls released, stopping
    bool stopping = false;
    // Raised by releaseStalls. A stalled request waits for it to differ from the value it saw on
    // arrival, so a release frees those waiting now and not later ones.
    unsigned stallGeneration = 0;
    std::size_t stalled = 0;
    std::vector<std::thread> connections;
    // Lets stop shut down sockets that other threads are blocked on. A descriptor is listed from
    // accept until just before serve closes it.
    std::set<int> openSockets;
    ApplianceFault fault = ApplianceFault::None;
    std::map<std::string, Account> accounts;
    std::vector<Token> tokens;
    // Uses given to tokens issued from now on; zero or less means no limit.
    int tokenLifetime = 0;
    std::string unauthorizedText = "Not authorized";
    std::map<std::string, Handler> services;
    std::map<std::string, PathHandler> paths;
    std::map<std::string, std::string> downloads;
    // Looked up before downloads, so a reply set here hides the bytes stored for the same path.
    std::map<std::string, CannedReply> downloadReplies;
    nlohmann::json events = nlohmann::json::array();
    nlohmann::json drives = nlohmann::json::array();
    bool holdingDownloads = false;
    struct HeldDownload {
        std::string remotePath;
        bool released = false;
    };
    std::vector<std::shared_ptr<HeldDownload>> held;  // waiting, in arrival order
    std::vector<UploadedPart> uploads;
    std::vector<RecordedRequest> requests;
    std::map<std::string, nlohmann::json> cloudReplies;
    bool userRecords = false;

    Impl(std::string a, unsigned short p) : address(std::move(a)), port(p) {}

    void acceptLoop();
    void serve(tcp::socket socket, bool untrustedCertificate);
    CannedReply dispatch(const RecordedRequest& rec);
    bool takeToken(const RecordedRequest& rec);
    // The account whose token REC carries (Impl::m held).
    const Account* sessionAccount(const RecordedRequest& rec, std::string& user) const;
    CannedReply login(const RecordedRequest& rec);
    CannedReply download(const RecordedRequest& rec);
    CannedReply cloudAnswer(const CloudService& row, const RecordedRequest& rec);
    // Must be called with Impl::m held, whereas login, download and cloudAnswer take the mutex
    // themselves and would deadlock under it.
    CannedReply userRecord(const RecordedRequest& rec);
};

void TestAppliance::Impl::acceptLoop() {
    for (;;) {
        boost::system::error_code ec;
        tcp::socket socket(io);
        acceptor->accept(socket, ec);
        std::lock_guard<std::mutex> lock(m);
        // Checked under the same lock that stop uses to set it. A socket accepted after that is
        // dropped here, so stop cannot miss one that it should have shut down.
        if (stopping) return;
        if (ec) continue;
        // Without this a reply's last segment waits for the client's delayed acknowledgement.
        socket.set_option(tcp::no_delay(true), ec);
        openSockets.insert(socket.native_handle());
        // The fault is read at accept time, so the certificate is fixed for the whole connection,
        // and a later setFault affects only new ones. The descriptor is registered first, because
        // the socket is moved into the thread.
        connections.emplace_back([this, s = std::move(socket), u = fault == ApplianceFault::UntrustedCertificate]() mutable {
            serve(std::move(s), u);
        });
    }
}

// Handles one connection until the client ends it, an error occurs or a fault or reply calls for
// closing. A failed handshake skips the loop and goes straight to the cleanup at the end.
void TestAppliance::Impl::serve(tcp::socket socket, bool untrustedCertificate) {
    const int fd = socket.native_handle();
    ssl::stream<tcp::socket> stream(std::move(socket), untrustedCertificate ? untrusted : trusted);
    boost::system::error_code ec;
    stream.handshake(ssl::stream_base::server, ec);
    // Lives outside the loop because it may already hold the first bytes of the next request.
    boost::beast::flat_buffer buffer;
    while (!ec) {
        http::request_parser<http::string_body> parser;
        // Allows bodies up to 1 GiB; the library's much lower default for requests would reject
        // large uploads.
        parser.body_limit(1ull << 30);
        // The header is read on its own so that a client that sent "Expect: 100-continue" gets its
        // go-ahead before the body is awaited. The same parser then reads the body.
        http::read_header(stream, buffer, parser, ec);
        if (ec) break;
        if (boost::beast::iequals(parser.get()[http::field::expect], "100-continue")) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::write(stream, asio::buffer(kContinue.data(), kContinue.size()), ec);
            if (ec) break;
        }
        http::read(stream, buffer, parser, ec);
        if (ec) break;
        RecordedRequest rec = toRecord(parser.get());
        {
            std::lock_guard<std::mutex> lock(m);
            // Recorded before the fault and the token check, so requests that are closed, stalled
            // or refused show up too.
            requests.push_back(rec);
        }
        changed.notify_all();
        ApplianceFault requestFault;
        {
            std::lock_guard<std::mutex> lock(m);
            // Copied so the lock is gone before dispatch, which takes it again. Unlike the
            // certificate, this is read anew for each request.
            requestFault = fault;
        }
        if (requestFault == ApplianceFault::Close) break;
        if (requestFault == ApplianceFault::Stall) {
            std::unique_lock<std::mutex> lock(m);
            ++stalled;
            changed.notify_all();
            const unsigned generation = stallGeneration;
            // With generation 0 on arrival, the next releaseStalls makes it 1 and ends the wait;
            // stop ends it as well. The connection then closes without a reply.
            changed.wait(lock, [&] { return stopping || stallGeneration != generation; });
            --stalled;
            break;
        }
        CannedReply reply = dispatch(rec);
        if (!reply.raw.empty()) {
            asio::write(stream, asio::buffer(reply.raw), ec);
            if (!ec) stream.shutdown(ec);
            break;
        }
        http::response<http::string_body> res;
        res.version(11);
        res.result(reply.status);
        res.set(http::field::server, "corvane-test-appliance");
        if (!reply.body.empty()) res.set(http::field::content_type, reply.contentType);
        // Inserting adds a field without replacing one, so several headers of the same name are
        // all sent.
        for (const auto& [name, value] : reply.headers) res.insert(name, value);
        res.body() = std::move(reply.body);
        res.keep_alive(parser.get().keep_alive());
        // Derives the content length from the body, so it has to come after the body is set.
        res.prepare_payload();
        // One buffer, so the header and the body leave in one TLS record: the TLS stream
        // writes only the first buffer of a sequence per record.
        std::ostringstream wire;
        wire << res;
        const std::string bytes = std::move(wire).str();
        asio::write(stream, asio::buffer(bytes), ec);
        if (!ec && !res.keep_alive()) {
            stream.shutdown(ec);
            break;
        }
    }
    // The descriptor is unlisted before it is closed, both under the lock. Once closed, its number
    // may be reused, and stop could otherwise shut down an unrelated socket.
    std::lock_guard<std::mutex> lock(m);
    openSockets.erase(fd);
    stream.lowest_layer().close(ec);
}

// Checks the token and spends one use of it, so call it once per request. With a lifetime of 2,
// two requests pass and the third gets the 401.
bool TestAppliance::Impl::takeToken(const RecordedRequest& rec) {
    if (!rec.hasHeader(kTokenHeader)) return false;
    const std::string value = rec.header(kTokenHeader);
    std::lock_guard<std::mutex> lock(m);
    for (Token& token : tokens) {
        if (token.value != value || token.usesLeft == 0) continue;
        if (token.usesLeft > 0) --token.usesLeft;
        return true;
    }
    return false;
}

CannedReply TestAppliance::Impl::login(const RecordedRequest& rec) {
    nlohmann::json body = rec.json();
    if (!body.is_object() || !body.contains("id") || !body["id"].is_string() || !body.contains("passwd") ||
        !body["passwd"].is_string())
        return CannedReply::text(400, "invalid parameter (0x402)");
    const std::string user = body["id"];
    const std::string password = body["passwd"];
    std::lock_guard<std::mutex> lock(m);
    auto account = accounts.find(user);
    if (account == accounts.end()) return CannedReply::text(400, "Account [" + user + "] doesn't exist (0x202)");
    if (account->second.password != password) return CannedReply::text(400, "invalid username or password (0x202)");
    // Each login adds a token and leaves earlier ones valid. A lifetime of 0 becomes -1, which
    // takeToken does not count down.
    Token token{newToken(), tokenLifetime > 0 ? tokenLifetime : -1, user};
    tokens.push_back(token);
    CannedReply reply = CannedReply::json(
        {{"result", 0}, {"data", nlohmann::json::array({{{"username", user}, {"type", account->second.type}}})}});
    reply.headers.emplace_back(std::string(kTokenHeader), token.value);
    return reply;
}

// Ignores the uses left on purpose: takeToken has already spent this request's use, so a token
// with a lifetime of 1 stands at 0 by now. The pointer refers into accounts, so use it only under
// the lock.
const TestAppliance::Impl::Account* TestAppliance::Impl::sessionAccount(const RecordedRequest& rec,
                                                                      std::string& user) const {
    const std::string value = rec.header(kTokenHeader);
    for (const Token& token : tokens) {
        if (token.value != value) continue;
        auto account = accounts.find(token.user);
        if (account == accounts.end()) return nullptr;
        user = token.user;
        return &account->second;
    }
    return nullptr;
}

CannedReply TestAppliance::Impl::cloudAnswer(const CloudService& row, const RecordedRequest& rec) {
    std::lock_guard<std::mutex> lock(m);
    std::string user;
    const Account* account = sessionAccount(rec, user);
    if (!account || !carriesIdentity(row, rec.json(), std::to_string(account->uid), account->type))
        return CannedReply::text(400, "the body does not carry the session's identity (0x204)");
    // A reply set by the test goes out only once the identity check has passed.
    if (auto it = cloudReplies.find(std::string(row.name)); it != cloudReplies.end())
        return CannedReply::json(it->second);
    return CannedReply::json(
        {{"data", nlohmann::json::array()}, {"addition", {{"rtn", "ok"}, {"service", row.name}}}});
}

CannedReply TestAppliance::Impl::userRecord(const RecordedRequest& rec) {
    std::string user;
    const Account* account = sessionAccount(rec, user);
    if (!account) return CannedReply::text(400, "no such user (0x202)");
    return CannedReply::json({{"data", nlohmann::json::array()},
                              {"addition", {{"uid", account->uid}, {"dm_type", account->type}, {"username", user}}}});
}

// Order decides here: a path handler set by the test comes first, then login, then the services.
// Among those a handler set by the test wins over user records, the cloud table and the fixed
// answers, in that order.
CannedReply TestAppliance::Impl::dispatch(const RecordedRequest& rec) {
    const std::string path = rec.path();
    std::optional<PathHandler> custom;
    {
        std::lock_guard<std::mutex> lock(m);
        // Copied out so that the handler runs without the lock and may call methods that take it.
        if (auto it = paths.find(path); it != paths.end()) custom = it->second;
    }
    const bool openService = path == kServicePath && rec.service() == kOpenService;
    // A path handler brings its own token rule, which applies even if it replaces the login path.
    const bool needsToken = custom ? custom->needsToken : path != kLoginPath && !openService;
    // The use is spent before the service is looked up, so a request that ends in a 404 costs one
    // too.
    if (needsToken && !takeToken(rec)) {
        std::lock_guard<std::mutex> lock(m);
        return CannedReply::text(401, unauthorizedText);
    }
    if (custom) return custom->handler(rec);
    if (path == kLoginPath) return login(rec);
    if (path == kServicePath) {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(m);
            if (auto it = services.find(rec.service()); it != services.end()) handler = it->second;
        }
        // Without answerUserRecords this falls through to the cloud table like any other service.
        if (!handler && rec.service() == "nas_user_view") {
            std::lock_guard<std::mutex> lock(m);
            if (userRecords) return userRecord(rec);
        }
        if (!handler) {
            if (const CloudService* row = cloudService(rec.service())) return cloudAnswer(*row, rec);
        }
        if (!handler && openService)
            return CannedReply::json(
                {{"result", 0}, {"nasinfo", {{"fw_build_ver", "1.0.0-test"}, {"fw_api_ver", "1.0"}}}});
        if (!handler && (rec.service() == "util_evt_list" || rec.service() == "util_pd_stat_list")) {
            std::lock_guard<std::mutex> lock(m);
            return CannedReply::json({{"result", 0}, {"data", rec.service() == "util_evt_list" ? events : drives}});
        }
        if (!handler) return CannedReply::text(404, "unknown service " + rec.service());
        return handler(rec);
    }
    if (path == kUploadPath) {
        // A body without a usable boundary yields no parts and is still answered with success.
        auto parts = parseMultipart(rec.header("Content-Type"), rec.body);
        std::lock_guard<std::mutex> lock(m);
        uploads.insert(uploads.end(), parts.begin(), parts.end());
        return CannedReply::json({{"result", 0}});
    }
    if (path == kFlashFinalizePath) return CannedReply::json({{"result", 0}});
    if (path == kDownloadPath) return download(rec);
    return CannedReply::text(404, "Not Found");
}

CannedReply TestAppliance::Impl::download(const RecordedRequest& rec) {
    nlohmann::json body = rec.json();
    // A missing or wrongly typed path becomes an empty one and goes through the same hold and
    // lookup as any other.
    std::string remote = body.is_object() && body.contains("src_path") && body["src_path"].is_string()
                             ? body["src_path"].get<std::string>()
                             : std::string();
    std::unique_lock<std::mutex> lock(m);
    if (holdingDownloads) {
        // Each request gets its own entry, so two downloads of the same path can be held and
        // released separately.
        auto waiting = std::make_shared<HeldDownload>(HeldDownload{remote});
        held.push_back(waiting);
        changed.notify_all();
        // Gives up the lock while waiting, and ends on a release of this entry, on holding being
        // switched off or on stop.
        changed.wait(lock, [&] { return stopping || waiting->released || !holdingDownloads; });
        // Only this function removes entries, and each call removes its own, so the search always
        // finds it.
        held.erase(std::find(held.begin(), held.end(), waiting));
        changed.notify_all();
    }
    // Looked up after the wait, so a test can still set or change the answer while the download is
    // held.
    if (auto it = downloadReplies.find(remote); it != downloadReplies.end()) return it->second;
    auto it = downloads.find(remote);
    if (it == downloads.end()) return CannedReply::text(404, "File not found");
    CannedReply reply;
    reply.body = it->second;
    reply.contentType = "application/octet-stream";
    return reply;
}

// ---- TestAppliance ----

TestAppliance::TestAppliance(std::string address, unsigned short port)
    : impl_(std::make_unique<Impl>(std::move(address), port)) {}

// Joins all threads before impl_ goes away, since they use it and destroying a running std::thread
// ends the process.
TestAppliance::~TestAppliance() { stop(); }

// Returns an empty string on success and otherwise the reason. It uses the acceptor without the
// lock, as stop does, so the two must not run at the same time.
std::string TestAppliance::start() {
    Impl& d = *impl_;
    if (d.acceptor) return "the appliance is already running";
    boost::system::error_code ec;
    for (auto [ctx, cert, key] : {std::tuple{&d.trusted, testServerCertFile(), testServerKeyFile()},
                                  std::tuple{&d.untrusted, untrustedServerCertFile(), untrustedServerKeyFile()}}) {
        ctx->use_certificate_chain_file(cert, ec);
        if (!ec) ctx->use_private_key_file(key, ssl::context::pem, ec);
        if (ec) return "cannot load the certificate " + cert + ": " + ec.message();
    }
    auto ip = asio::ip::make_address(d.address, ec);
    if (ec) return "bad address " + d.address + ": " + ec.message();
    auto acceptor = std::make_unique<tcp::acceptor>(d.io);
    tcp::endpoint endpoint(ip, d.port);
    acceptor->open(endpoint.protocol(), ec);
    // Lets a restarted appliance bind its port while connections from the previous run still
    // linger in the system.
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return "cannot listen on " + host() + ": " + ec.message();
    // Stored only once listening works, so after a failed start the appliance counts as stopped
    // and start can be tried again.
    d.acceptor = std::move(acceptor);
    d.stopping = false;
    d.acceptThread = std::thread([&d] { d.acceptLoop(); });
    return {};
}

// Ends all threads but keeps accounts, tokens and recorded requests, so a later start carries on
// with them. Don't call it from a handler: that runs on a connection thread, which would have to
// join itself.
void TestAppliance::stop() {
    Impl& d = *impl_;
    if (!d.acceptor) return;
    {
        std::lock_guard<std::mutex> lock(d.m);
        d.stopping = true;
        // Shuts down without closing, which wakes threads blocked on the sockets and leaves the
        // closing to serve.
        for (int fd : d.openSockets) ::shutdown(fd, SHUT_RDWR);
    }
    d.changed.notify_all();
    ::shutdown(d.acceptor->native_handle(), SHUT_RDWR);  // wakes the blocked accept
    // Joined before the connections are collected, because the accept thread could still add one.
    d.acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(d.m);
        // Taken out under the lock but joined without it, because serve needs the lock to finish.
        connections.swap(d.connections);
    }
    for (auto& t : connections) t.join();
    boost::system::error_code ec;
    d.acceptor->close(ec);
    d.acceptor.reset();
}

std::string TestAppliance::host() const {
    return impl_->port == 443 ? impl_->address : impl_->address + ":" + std::to_string(impl_->port);
}

std::string TestAppliance::baseUrl() const { return "https://" + host(); }

void TestAppliance::addAccount(const std::string& user, const std::string& password, const std::string& type) {
    std::lock_guard<std::mutex> lock(impl_->m);
    auto [account, added] = impl_->accounts.try_emplace(user);
    // The size already counts the new account, so the first gets 1001 and the second 1002. Adding
    // a user again changes password and type but keeps the uid.
    if (added) account->second.uid = 1000 + static_cast<int>(impl_->accounts.size());
    account->second.password = password;
    account->second.type = type;
}

std::string TestAppliance::uidOf(const std::string& user) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    auto account = impl_->accounts.find(user);
    return account == impl_->accounts.end() ? "" : std::to_string(account->second.uid);
}

void TestAppliance::answerUserRecords() {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->userRecords = true;
}

// Takes effect only for services in the cloud table, and only while no onService handler is set
// for the name.
void TestAppliance::setCloudReply(const std::string& service, const nlohmann::json& body) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->cloudReplies[service] = body;
}

void TestAppliance::expireTokens() {
    std::lock_guard<std::mutex> lock(impl_->m);
    // Tokens are kept at 0 uses and not erased, so issuedTokens still lists them. Later logins get
    // working ones.
    for (auto& token : impl_->tokens) token.usesLeft = 0;
}

void TestAppliance::setTokenLifetime(int uses) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->tokenLifetime = uses;
}

void TestAppliance::setUnauthorizedText(std::string text) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->unauthorizedText = std::move(text);
}

std::vector<std::string> TestAppliance::issuedTokens() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    std::vector<std::string> out;
    for (const auto& token : impl_->tokens) out.push_back(token.value);
    return out;
}

// Replaces an earlier handler of that name. It is called on connection threads, possibly several
// at once, so any state it shares needs its own locking.
void TestAppliance::onService(const std::string& name, Handler handler) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->services[name] = std::move(handler);
}

void TestAppliance::setServiceReply(const std::string& name, CannedReply reply) {
    onService(name, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

// The path is matched whole and without its query.
void TestAppliance::onPath(const std::string& path, Handler handler, bool needsToken) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->paths[path] = {std::move(handler), needsToken};
}

void TestAppliance::addDownload(const std::string& remotePath, std::string bytes) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->downloads[remotePath] = std::move(bytes);
}

void TestAppliance::setDownloadReply(const std::string& remotePath, CannedReply reply) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->downloadReplies[remotePath] = std::move(reply);
}

void TestAppliance::setEvents(nlohmann::json events) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->events = std::move(events);
}

void TestAppliance::setDriveStatus(nlohmann::json drives) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->drives = std::move(drives);
}

// Switching holding off also lets all downloads already waiting go on.
void TestAppliance::holdDownloads(bool hold) {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->holdingDownloads = hold;
    }
    impl_->changed.notify_all();
}

std::vector<std::string> TestAppliance::heldDownloads() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    std::vector<std::string> out;
    for (const auto& waiting : impl_->held)
        if (!waiting->released) out.push_back(waiting->remotePath);
    return out;
}

// Has no timeout: it blocks until at least this many unreleased downloads wait at the same time.
void TestAppliance::waitForHeldDownloads(std::size_t count) const {
    std::unique_lock<std::mutex> lock(impl_->m);
    impl_->changed.wait(lock, [&] {
        return std::count_if(impl_->held.begin(), impl_->held.end(), [](const auto& w) { return !w->released; }) >=
               static_cast<std::ptrdiff_t>(count);
    });
}

// Frees only the earliest waiting download of that path, so two held ones need two calls. False
// means that none was waiting.
bool TestAppliance::releaseDownload(const std::string& remotePath) {
    std::lock_guard<std::mutex> lock(impl_->m);
    for (auto& waiting : impl_->held) {
        if (waiting->released || waiting->remotePath != remotePath) continue;
        waiting->released = true;
        impl_->changed.notify_all();
        return true;
    }
    return false;
}

std::vector<UploadedPart> TestAppliance::uploads() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->uploads;
}

// Requests already stalled stay so until releaseStalls or stop, even if the fault is cleared.
void TestAppliance::setFault(ApplianceFault fault) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->fault = fault;
}

void TestAppliance::releaseStalls() {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        ++impl_->stallGeneration;
    }
    impl_->changed.notify_all();
}

std::size_t TestAppliance::stalledCount() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->stalled;
}

void TestAppliance::waitForStalled(std::size_t count) const {
    std::unique_lock<std::mutex> lock(impl_->m);
    impl_->changed.wait(lock, [&] { return impl_->stalled >= count; });
}

std::vector<RecordedRequest> TestAppliance::requests() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->requests;
}

std::size_t TestAppliance::requestCount(std::string_view path, std::string_view service) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return std::count_if(impl_->requests.begin(), impl_->requests.end(), [&](const RecordedRequest& r) {
        // An empty service name counts all requests to the path.
        return r.path() == path && (service.empty() || r.service() == service);
    });
}

void TestAppliance::clearRequests() {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->requests.clear();
}

}  // namespace testing_support
