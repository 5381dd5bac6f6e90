// corvane-simd MODEL.json [--socket PATH]: serves the simulated subsystems
// and PCIe switches of a model file to every process on the machine, through
// the device service socket (the fixed path "device_service" unless --socket
// names another). Runs until SIGTERM or SIGINT, then removes its socket.
//
// Control requests of clients: {"action": "list"} (the subsystems, and the
// switches as "pciBridges"), {"action": "detach" |
// "attach", "serial": S} (a subsystem, or the switch of that name, leaves or
// comes back), {"action":
// "fault", "serial": S, "path": n | "controller": n, "fault": "none" |
// "noAnswer" | "busy"}, {"action": "event", "serial": S, "severity": 0..7}
// (the subsystem logs a new runtime event of that severity).
#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/device_service_protocol.h"
#include "testing/device_service/device_service.h"
#include "testing/simulator/simulated_subsystem.h"
#include "testing/simulator/simulated_switch.h"

namespace {

using namespace testing_support;

struct Subsystems {
    std::mutex mutex;
    platform::devices::DeviceRegistry& registry;
    std::vector<std::shared_ptr<SimulatedSubsystem>> all;
    struct ServedSwitch {
        SimSwitchModel model;
        std::shared_ptr<SimulatedSwitch> device;
    };
    std::vector<ServedSwitch> switches;

    std::shared_ptr<SimulatedSubsystem> find(const std::string& serial) {
        for (auto& s : all)
            if (s->model().serial == serial) return s;
        return nullptr;
    }

    nlohmann::json control(const nlohmann::json& request) {
        std::lock_guard lock(mutex);
        const std::string action = request.value("action", "");
        if (action == "list") {
            nlohmann::json list = nlohmann::json::array();
            for (auto& s : all) list.push_back({{"serial", s->model().serial}, {"attached", s->attached()}});
            nlohmann::json bridges = nlohmann::json::array();
            for (auto& s : switches) bridges.push_back({{"name", s.model.name}, {"attached", s.device->attached()}});
            return {{"subsystems", list}, {"pciBridges", bridges}};
        }
        auto sub = find(request.value("serial", ""));
        if (!sub && (action == "detach" || action == "attach")) {
            // A switch leaves or comes back, as its model says, by its name.
            for (auto& s : switches) {
                if (s.model.name != request.value("serial", "")) continue;
                s.device->detach();
                if (action == "attach") {
                    s.device = std::make_shared<SimulatedSwitch>(s.model);
                    s.device->attach(registry);
                }
                return {{"ok", true}};
            }
        }
        if (!sub) return {{"error", "no subsystem " + request.value("serial", std::string())}};
        if (action == "detach") {
            sub->detach();
        } else if (action == "attach") {
            // A new arrival: a device that comes back starts as its model says.
            auto fresh = SimulatedSubsystem::create(sub->model());
            fresh->setRecordCapacity(0);
            std::erase(all, sub);
            sub->detach();
            fresh->attach(registry);
            all.push_back(fresh);
        } else if (action == "event") {
            namespace dev = platform::devices;
            auto severity = dev::countMember(request, "severity", 7);
            if (!severity) return {{"error", "severity is not 0 to 7"}};
            // A physical drive's event of the demo's kind (class 13).
            const SimRecord event = sub->postEvent({{"class", 13}, {"code", 1}, {"severity", *severity}});
            return {{"ok", true}, {"sequence", event.number("sequence")}};
        } else if (action == "fault") {
            static const std::map<std::string, SimPathFault> kFaults{
                {"none", SimPathFault::None}, {"noAnswer", SimPathFault::NoAnswer}, {"busy", SimPathFault::Busy}};
            auto fault = kFaults.find(request.value("fault", ""));
            if (fault == kFaults.end()) return {{"error", "unknown fault"}};
            // A path index or controller id outside its field is refused, never cut to fit.
            namespace dev = platform::devices;
            if (request.contains("path")) {
                auto path = dev::countMember(request, "path", SIZE_MAX);
                if (!path) return {{"error", "path is not an index"}};
                sub->setPathFault(*path, fault->second);
            } else {
                auto controller = request.contains("controller") ? dev::countMember(request, "controller", UINT16_MAX)
                                                                 : std::optional<uint64_t>(0);
                if (!controller) return {{"error", "controller is not a controller id"}};
                sub->setControllerFault(static_cast<uint16_t>(*controller), fault->second);
            }
        } else {
            return {{"error", "unknown action " + action}};
        }
        return {{"ok", true}};
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string model, socket = platform::devices::deviceServicePath();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--socket" && i + 1 < argc) socket = argv[++i];
        else if (model.empty() && a.substr(0, 2) != "--") model = a;
        else model.clear(), i = argc;
    }
    if (model.empty()) {
        std::fprintf(stderr, "usage: corvane-simd MODEL.json [--socket PATH]\n");
        return 2;
    }
    // The signals end the service; every thread started below inherits the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    platform::devices::DeviceRegistry registry;  // its own: this process serves, it does not reach a service
    Subsystems subs{{}, registry, {}, {}};
    try {
        for (auto& m : loadModelFile(model)) {
            auto s = SimulatedSubsystem::create(std::move(m));
            s->setRecordCapacity(0);  // no one here reads the record: it would only grow
            s->attach(registry);
            subs.all.push_back(std::move(s));
        }
        for (const auto& m : loadSwitchModels(model)) {
            auto s = std::make_shared<SimulatedSwitch>(m);
            s->attach(registry);
            subs.switches.push_back({m, std::move(s)});
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-simd: %s\n", e.what());
        return 2;
    }
    DeviceService service(registry, socket, [&](const nlohmann::json& r) { return subs.control(r); });
    try {
        service.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-simd: %s\n", e.what());
        return 1;
    }
    const std::string switches =
        subs.switches.empty() ? "" : " and " + std::to_string(subs.switches.size()) + " simulated PCIe switch(es)";
    std::printf("corvane-simd: serving %zu simulated subsystem(s)%s at %s\n", subs.all.size(), switches.c_str(),
                socket.c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    service.stop();
    std::lock_guard lock(subs.mutex);
    for (auto& s : subs.all) s->detach();
    for (auto& s : subs.switches) s.device->detach();
    return 0;
}
