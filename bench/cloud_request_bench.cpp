// One cloud member through the request template against a bare /usr/bin/curl
// run of the same request, both to the test appliance over HTTPS (a private
// network namespace; skipped without the right to make one). The template
// reads the registry entry afresh, runs the session check, maps the keys and
// logs its start and end lines around one libcurl exchange on the calling
// thread; the bare run starts curl with the same URL, headers, body and
// trust setting and waits for it. Goal: the template at most 1.1 times the
// bare run.
//
//   build/release/corvane_bench --benchmark_filter=Cloud
#include "appliance/access/trust_setting.h"
#include "fernlink/fernlink_cloud.h"
#include "fernlink/ilog.h"
#include "platform/process/child_process.h"
#include "testing/appliance/test_appliance.h"
#include "testing/appliance/test_pki.h"
#include "testing/private_network.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kWwn = "2000001378AC0001";

// The appliance, a group folder whose registry holds its logged-in entry,
// and the cloud client on it; made once for both benchmarks.
struct CloudBench {
    std::string why;  // not empty: cannot run
    testing_support::TestAppliance appliance{"127.0.0.2"};
    fs::path root = fs::temp_directory_path() / ("corvane-bench-cloud-" + std::to_string(::getpid()));
    std::unique_ptr<Fernlink_Cloud> cloud;
    std::string token;

    CloudBench() {
        why = testing_support::enterPrivateNetwork();
        if (!why.empty()) return;
        fernlink::setCaFile(testing_support::testCaFile());
        appliance.addAccount("admin", "pw");
        if (why = appliance.start(); !why.empty()) return;
        fs::remove_all(root);
        fs::create_directories(root);
        cloud = std::make_unique<Fernlink_Cloud>(root.string() + "/", (root / "Fernlink.log").string());
        json entry = cloud->subsysSetting()->setDefaultSubsysData(kWwn);
        entry.update({{"ip", appliance.host()},
                      {"nas_user", "admin"},
                      {"nas_password", "pw"},
                      {"nas_uid", appliance.uidOf("admin")},
                      {"nas_domain", "Local"}});
        cloud->subsysSetting()->setSubsysData(entry);
        if (cloud->loginNAS({{"wwn", kWwn}})["result"] != 0) {
            why = "the login failed";
            return;
        }
        token = cloud->subsysSetting()->getSubsysInfoFromWWN(kWwn).value_or(json::object()).value("nas_token", "");
    }
    ~CloudBench() {
        appliance.stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

CloudBench& bench() {
    static CloudBench* const shared = new CloudBench();  // kept to the end: the appliance's threads use it
    return *shared;
}

const json kInput = {{"wwn", kWwn}, {"taskId", "7"}};

void BM_CloudMemberThroughTemplate(benchmark::State& state) {
    CloudBench& b = bench();
    if (!b.why.empty()) return state.SkipWithError(b.why.c_str());
    for (auto _ : state) {
        const json reply = b.cloud->hbcldBackupTaskStart(kInput);
        if (reply.value("result", 0) != 200) return state.SkipWithError("the member failed");
    }
}
BENCHMARK(BM_CloudMemberThroughTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();

// TEXT as a double-quoted value of curl's config.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void BM_CloudMemberBareCurl(benchmark::State& state) {
    CloudBench& b = bench();
    if (!b.why.empty()) return state.SkipWithError(b.why.c_str());
    const json body = {{"task_id", "7"}, {"uid", b.appliance.uidOf("admin")}, {"domain", "Local"}};
    platform::ChildSpec spec;
    spec.program = "/usr/bin/curl";
    spec.arguments = {"-s", "-K", "-"};  // the token stays out of the argument list
    spec.standardInput = "url = " + quoted(b.appliance.baseUrl() + "/service/nasuserapi?name=hbcld_backup_task_start") +
                         "\nrequest = \"POST\"\nheader = \"Content-Type: application/json\"\nheader = " +
                         quoted("Nasinfo: " + b.token) + "\ndata-binary = " + quoted(body.dump()) +
                         "\ncacert = " + quoted(testing_support::testCaFile()) + "\n";
    for (auto _ : state) {
        const platform::ChildResult run = platform::runChild(spec);
        if (!run.succeeded() || run.standardOutput.find("hbcld_backup_task_start") == std::string::npos)
            return state.SkipWithError("curl failed");
    }
}
BENCHMARK(BM_CloudMemberBareCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
