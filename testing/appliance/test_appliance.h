// An in-process HTTPS appliance for tests: a real TLS server (Boost.Beast and
// OpenSSL) on 127.0.0.N:443 with the test CA's certificate, speaking the
// appliance's service interface closely enough for the transports, the login
// and the service wrappers to run against it end to end.
//
// Start it inside a private network namespace, so the fixed port never
// clashes with another test:
//
//   if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
//   testing_support::TestAppliance appliance("127.0.0.2");
//   appliance.addAccount("admin", "secret");
//   appliance.setServiceReply("perm_list", CannedReply::json({{"data", nlohmann::json::array()}}));
//   ASSERT_EQ(appliance.start(), "");
//
// What it serves:
// - POST /service/dsuser/login with {"id", "passwd"}: 200 with the new token
//   in a "Nasinfo" reply header and {"result": 0, "data": [{"username", "type"}]};
//   an unknown account or a wrong password gives 400 with a text that carries
//   the appliance's hexadecimal code in parentheses.
// - /service/nasuserapi?name=<service>: the handler or canned reply set for
//   the service; an unknown service gives 404. "firmware_info" needs no
//   session and answers {"result": 0, "nasinfo": {"fw_build_ver",
//   "fw_api_ver"}} unless a handler is set for it.
//   "util_evt_list" and "util_pd_stat_list" answer {"result": 0, "data":
//   the events or drives set} unless a handler is set for them.
// - /service/nasupload (multipart form): keeps the parts (uploads()), byte
//   for byte, and answers {"result": 0}; /service/nasflashfinalize answers
//   {"result": 0}; /service/fileop/download_file with {"src_path"}: the
//   reply set with setDownloadReply(), else the bytes set with addDownload(),
//   else 404. While downloads are held (holdDownloads()) each one waits for
//   releaseDownload() of its path before it is answered.
// - The cloud services of testing/appliance/cloud_services.def, unless a
//   handler is set for one: the body must carry the identity of the
//   session whose token came (the uid and domain of its user, as the row
//   says), else 400 with the code 0x204; then 200 with setCloudReply()'s
//   body or {"data": [], "addition": {"rtn": "ok", "service": NAME}}.
// - With answerUserRecords(), "nas_user_view": the session user's record
//   {"data": [], "addition": {"uid": its uid (a number), "dm_type": its
//   type, "username"}}.
// - Any other path: its handler set with onPath(), else 404.
// - The services of the appliance's folders, tier moves, transfer tasks and
//   DAS units, with storage of its own, once an ApplianceState
//   (testing/appliance/appliance_state.h) serves them.
// Every path but the login and the firmware query needs a token that the appliance issued and that
// has not expired, in a header named exactly "Nasinfo"; without one the reply
// is 401 (reason "Unauthorized") whose body is the switchable text.
//
// Every request is recorded before any fault applies. All methods are
// thread-safe; handlers run on the connection's thread.
#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// One request as it arrived.
struct RecordedRequest {
    std::string method;
    std::string target;  // path and query, as sent
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;

    // The path without its query.
    std::string path() const;
    // The value of the query key "name" (the service of /service/nasuserapi).
    std::string service() const;
    // The value of the header whose name is exactly NAME; empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // The body parsed as JSON; null when it does not parse.
    nlohmann::json json() const;
};

// What the appliance answers.
struct CannedReply {
    unsigned status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;  // extra reply headers
    // When not empty, these bytes are written as they are in place of a
    // built reply, and the connection is closed after them.
    std::string raw;

    static CannedReply json(const nlohmann::json& body, unsigned status = 200);
    static CannedReply text(unsigned status, std::string body);
    static CannedReply rawBytes(std::string bytes);
};

// One part of a multipart upload.
struct UploadedPart {
    std::string name;      // the form field
    std::string filename;  // the file name the client gave
    std::string content;
};

// Faults for the requests that arrive from now on.
enum class ApplianceFault {
    None,
    Close,                 // read the request, then close without a reply
    Stall,                 // read the request, then answer nothing until releaseStalls() or stop()
    UntrustedCertificate,  // connections accepted from now on present a certificate of a CA nobody trusts
};

class TestAppliance {
public:
    using Handler = std::function<CannedReply(const RecordedRequest&)>;

    explicit TestAppliance(std::string address = "127.0.0.1", unsigned short port = 443);
    ~TestAppliance();
    TestAppliance(const TestAppliance&) = delete;
    TestAppliance& operator=(const TestAppliance&) = delete;

    // Starts listening; empty on success, else why not. stop() closes the
    // listener and every connection (a stopped appliance has no listener).
    std::string start();
    void stop();

    // The address as the registry keeps it: "127.0.0.2", or "127.0.0.2:8443"
    // on another port than 443.
    std::string host() const;
    // "https://" + host().
    std::string baseUrl() const;

    // Accounts and sessions. A new account's user id is 1001, 1002, ... in
    // the order of addition.
    void addAccount(const std::string& user, const std::string& password, const std::string& type = "Local");
    // The user id of USER as text ("" for an unknown account).
    std::string uidOf(const std::string& user) const;
    // "nas_user_view" answers the session user's record (see above).
    void answerUserRecords();
    // The body of a cloud service's success reply; the session check stays.
    void setCloudReply(const std::string& service, const nlohmann::json& body);
    // Every token issued so far stops being valid.
    void expireTokens();
    // Tokens issued from now on are valid for USES requests (0: no limit).
    void setTokenLifetime(int uses);
    // The body of the 401 replies: "Not authorized" (the default),
    // "unauthorized", "Unauthorized" or "" are the appliance's forms.
    void setUnauthorizedText(std::string text);
    // The tokens issued so far, oldest first.
    std::vector<std::string> issuedTokens() const;

    // Services of /service/nasuserapi?name=.
    void onService(const std::string& name, Handler handler);
    void setServiceReply(const std::string& name, CannedReply reply);
    // Other paths (the path without its query). NEEDS_TOKEN false serves the
    // path without a session.
    void onPath(const std::string& path, Handler handler, bool needsToken = true);

    // The "data" of the event list and of the drive status.
    void setEvents(nlohmann::json events);
    void setDriveStatus(nlohmann::json drives);

    // Files for /service/fileop/download_file, by remote path.
    void addDownload(const std::string& remotePath, std::string bytes);
    // The answer to the download of REMOTEPATH in place of its bytes.
    void setDownloadReply(const std::string& remotePath, CannedReply reply);
    // From now on (HOLD true) downloads wait until released, in arrival
    // order per path; false lets every one go.
    void holdDownloads(bool hold);
    // The remote paths of the downloads waiting now, in arrival order.
    std::vector<std::string> heldDownloads() const;
    // Blocks until COUNT downloads are waiting.
    void waitForHeldDownloads(std::size_t count) const;
    // Lets the first waiting download of REMOTEPATH be answered; false when
    // none waits.
    bool releaseDownload(const std::string& remotePath);
    // The parts received on /service/nasupload, in arrival order.
    std::vector<UploadedPart> uploads() const;

    void setFault(ApplianceFault fault);
    // Lets stalled connections go (they close without a reply).
    void releaseStalls();
    // Number of requests that have arrived and are being held by Stall.
    std::size_t stalledCount() const;
    // Blocks until COUNT requests are being held by Stall.
    void waitForStalled(std::size_t count) const;

    // The record of every request, in arrival order.
    std::vector<RecordedRequest> requests() const;
    // Requests whose path (without query) is PATH; with SERVICE, only those
    // of that nasuserapi service.
    std::size_t requestCount(std::string_view path, std::string_view service = {}) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
