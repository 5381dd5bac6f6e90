// A client of the device registry for tests of the device service: reads
// commands from standard input and answers each with one line; tells every
// arrival and removal it hears of as "arrived SERIAL" / "removed SERIAL".
//
//   list   "targets N SERIAL,SERIAL..."
//   lock   acquires the configuration lock of the first target for 60 s:
//          "lock granted KEY" or "lock refused ASCQ"
//   detach SERIAL, attach SERIAL
//          the service removes the subsystem, or adds it again as new:
//          "ok" or "error TEXT"
//   event SERIAL SEVERITY
//          the subsystem logs a new event of SEVERITY (0 to 7): "ok" or "error TEXT"
//   quit
//
// Given a command as its arguments ("corvane_device_tool detach SIMR8-0001"),
// it runs that one command, prints its answer and exits: 0 when it succeeded,
// 1 when it failed, 2 (with a usage line) when the command is unknown.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "platform/devices/device_registry.h"
#include "platform/devices/device_service_client.h"
#include "platform/devices/device_service_protocol.h"

namespace {

namespace dev = platform::devices;
std::mutex out;

void say(const std::string& line) {
    std::lock_guard lock(out);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string lock(dev::DeviceRegistry& registry) {
    auto targets = registry.targets();
    if (targets.empty() || targets[0].paths.empty()) return "lock no target";
    uint8_t cdb[16] = {0xD8, 0xBA, 0x01, 0x07, 0, 0, 0, 0, 0, 60, 0x00, 0x50};
    uint8_t data[80] = {}, sense[18] = {};
    dev::PassThroughRequest r{cdb, dev::DataDirection::FromDevice, data, sense, 10};
    auto result = registry.passThrough(targets[0].targetId, targets[0].paths[0].pathId, r);
    char text[64];
    if (result.status == dev::TaskStatus::Good) std::snprintf(text, sizeof text, "lock granted %u", data[64]);
    else std::snprintf(text, sizeof text, "lock refused 0x%02X", result.senseLength > 13 ? sense[13] : 0);
    return text;
}

// Asks the service itself, on a connection of its own.
std::string control(const std::string& action, const std::string& serial, const nlohmann::json& more = {}) {
    dev::DeviceRegistry own;
    std::string error;
    auto service = dev::DeviceServiceClient::connect(own, dev::deviceServicePath(), &error);
    if (!service) return "error no device service: " + error;
    nlohmann::json request = {{"action", action}, {"serial", serial}};
    if (more.is_object()) request.update(more);
    auto answer = service->control(request);
    if (!answer) return "error no answer";
    if (answer->value("ok", false)) return "ok";
    return "error " + answer->value("error", std::string("refused"));
}

// The answer to COMMAND, or nothing when it is not one of the commands.
std::optional<std::string> answer(dev::DeviceRegistry& registry, const std::string& command) {
    if (command == "list") {
        std::string line = "targets " + std::to_string(registry.targets().size()) + " ";
        for (const auto& t : registry.targets()) line += t.serial + ",";
        return line;
    }
    if (command == "lock") return lock(registry);
    if (command.rfind("detach ", 0) == 0 || command.rfind("attach ", 0) == 0) {
        return control(command.substr(0, 6), command.substr(7));
    }
    if (command.rfind("event ", 0) == 0) {
        const std::string rest = command.substr(6);
        const std::size_t blank = rest.rfind(' ');
        if (blank == std::string::npos) return "error event SERIAL SEVERITY";
        const std::string severity = rest.substr(blank + 1);
        if (severity.empty() || severity.size() > 1 || severity[0] < '0' || severity[0] > '7')
            return "error severity is not 0 to 7";
        return control("event", rest.substr(0, blank), {{"severity", severity[0] - '0'}});
    }
    return std::nullopt;
}

const char* const kUsage = "usage: corvane_device_tool [list | lock | detach SERIAL | attach SERIAL | event SERIAL SEVERITY]";

}  // namespace

int main(int argc, char** argv) {
    auto& registry = dev::DeviceRegistry::instance();
    if (argc > 1) {
        std::string command = argv[1];
        for (int i = 2; i < argc; ++i) command += std::string(" ") + argv[i];
        auto reply = answer(registry, command);
        if (!reply) {
            std::fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
        say(*reply);
        return reply->rfind("error", 0) == 0 || reply->rfind("lock refused", 0) == 0 ||
                       reply->rfind("lock no", 0) == 0
                   ? 1
                   : 0;
    }
    auto subscription = registry.subscribeDevices([](dev::DeviceEvent e, const dev::TargetInfo& t) {
        say((e == dev::DeviceEvent::Arrived ? "arrived " : "removed ") + t.serial);
    });
    for (std::string command; std::getline(std::cin, command);) {
        if (command == "quit") break;
        auto reply = answer(registry, command);
        say(reply ? *reply : "unknown command " + command);
    }
    return 0;
}
