// The web stack supervisor: prepares the group folder from the bundle and
// starts and stops the application server, the websocket server and nginx
// on free ports, writing the ports it settles on back into the settings.
//
// It holds no state of its own: every call works on the settings files and
// the process table as it finds them. All its waits go through the clock.
#pragma once

#include "platform/time/clock.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class SWManager {
public:
    explicit SWManager(platform::Clock& clock = platform::systemClock());

    // Every process whose arguments can be read, as {"pid", "executable"}
    // with the executable as started; none when the table cannot be read.
    std::optional<nlohmann::json> allProcesses() const;
    // The entries of allProcesses() whose "executable" holds NAME (a list,
    // empty when none matches).
    nlohmann::json getProcessByProcesName(const std::string& name) const;

    // Replaces the group's nginx folder with the bundle's when
    // needToSyncNginxFolder() says so; true when a refresh was due.
    bool SyncNginxFolder();
    // True when the bundle's or group's settings are missing, or their
    // "version"s differ.
    bool needToSyncNginxFolder() const;
    // Copies the bundle's Config folder when the group has none; false only
    // without a group folder.
    bool SyncConfigFolder();
    // Brings the group's settings in line with the bundle (version, os,
    // host_ip, Config/setting.json) and puts the host IP into nginx.conf;
    // false only without a group folder.
    bool SyncSettingData();

    // Starts the servers named by the service words ("waitress",
    // "websocket", "nginx"), always in that order, each on the first free
    // port at or after its stored one; true when the last start tried
    // succeeded or none was needed.
    bool startWebService(const std::vector<std::string>& services);
    // Stops all three servers.
    void stopWebService();

    // Start one server; true when a process of its executable is running.
    bool startWaitress(const std::string& port);
    bool startWebsocket(const std::string& port);
    bool startNginx();

    // Stop one server of this instance; true when none of its processes is
    // left. The forced stops signal only this instance's processes (see
    // ownProcesses), by their pids: SIGTERM, and SIGKILL for those that
    // outlive the wait.
    bool stopWaitress();
    bool stopWebSocket();
    bool stopNginx();       // nginx's own "-s stop"
    bool stopNginxForce();  // by signal, its workers too

    // Whether this instance's server WORD ("waitress", "websocket", "nginx")
    // runs: a process of this bundle's program for it, run by this user
    // (for nginx, a master on this group folder's prefix).
    bool isServerRunning(const std::string& word) const;

    // Writes "port" of the GUI settings file when the key is present.
    bool updteGuiSettingCoonf(const std::string& port);

    // The websocket server's executable name for this machine's architecture.
    static std::string websocket_name();

    // Arguments that follow "-p <prefix>" on every nginx command line;
    // by default "-c" "conf/nginx.conf", so nginx reads the prefix's own
    // configuration rather than the system's.
    static std::vector<std::string> nginxExtraArguments();
    static void setNginxExtraArguments(std::vector<std::string> arguments);

private:
    struct Server;
    static Server serverFor(const std::string& word, const std::string& group);

    bool startServer(const Server& server, const std::string& port);
    bool stopServer(const Server& server);
    std::optional<bool> startOnFreePort(const std::string& word);
    bool startOn(const std::string& word, const std::string& port);
    void storePort(const std::string& word, const std::string& port, const std::string& stored);

    // This instance's processes of SERVER as {"pid", "executable"}: those
    // whose first argument names its program in this bundle (for nginx, the
    // master's title naming it and this group folder's prefix), run by this
    // user. None when the process table cannot be read.
    std::optional<nlohmann::json> ownProcesses(const Server& server) const;
    // Whether the process PID, started as STARTED (its first argument), is one of them.
    static bool isOwn(const Server& server, pid_t pid, const std::string& started);
    // Whether one of them runs, asking the processes KNOWN first: one of them
    // still this instance's settles it without reading the whole table.
    bool isRunning(const Server& server, const std::vector<pid_t>& known = {}) const;
    // nginx's masters of this instance and their workers: the processes of
    // the bundle's nginx program whose parent is one of those masters, or
    // whose session the master of this prefix's pid file led, alive or gone.
    std::optional<std::vector<pid_t>> nginxProcesses(const Server& nginx) const;
    // Ends PIDS: SIGTERM, then SIGKILL for those left after the wait; true
    // when none is left.
    bool endProcesses(const std::vector<pid_t>& pids);
    bool waitUntilGone(const std::vector<pid_t>& pids);

    platform::Clock& clock_;
};
