// Quillon's settings: the group folder, its two JSON settings files, the
// ports and listening address in nginx.conf, and whether a port is free.
//
// Every call reads its file afresh and every write replaces the whole file
// atomically. Changes to the settings files and nginx.conf are made one at a
// time in the process (one lock) and under each file's advisory lock.
#pragma once

#include "apps/quillon/port_plan.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class ConfigSetting {
public:
    // The group folder (ending in "/"), named by "app_group_name" of the
    // bundle's Config/setting.json; "" when there is none or it cannot be made.
    static std::string GroupContainerPath();

    // Makes every missing folder along the absolute PATH.
    static void createFolders(const std::string& path);

    // A value of the group's Config/setting.json, none when the file, the
    // JSON or the key is missing.
    static std::optional<std::string> getConfigsetting(const std::string& key);
    // Replaces KEY's value when KEY is already present; true when written.
    static bool setConfigsetting(const std::string& key, const std::string& value);

    // The port of nginx.conf's first active listen line / first active proxy line.
    static std::optional<std::string> getNginxPortFromHost();
    static std::optional<std::string> getWaitressPortFromHost();
    // Moves every active listen line / the proxy and origin lines to PORT;
    // true when nginx.conf was written.
    static bool setNginxPortToHost(const std::string& port);
    static bool setWaitressPortToHost(const std::string& port);
    // Puts getHostIP() into nginx.conf's first active listen line. An address
    // that is not an IPv4 literal never reaches the file.
    static void setHostIPToNginx();

    // True when no listening socket has PORT; false when it is taken or
    // PORT is no port at all.
    static bool checkPort(const std::string& port);

    // Stores PORT as "websocket_port" of the GUI settings file when that file
    // exists; -1 takes the first free port of the websocket range (its top
    // port when all are taken).
    static void setWebsocketport(std::int32_t port);
    // "websocket_port" of the GUI settings, "9500" when missing.
    static std::string getWebsocketport();
    // "host_ip" of the GUI settings, "127.0.0.1" when missing.
    static std::string getHostIP();
    // Stores ADDRESS as "host_ip" when the GUI settings file exists.
    static void setHostIP(const std::string& address);

    // The probe behind checkPort (tests hand in a fake); returns the one it replaces.
    static quillon::PortProbe setPortProbe(quillon::PortProbe probe);
};

namespace quillon {

// Paths below the group folder GROUP (which ends in "/"); "" when GROUP is "".
std::string guiSettingsPath(const std::string& group);     // nginx/gui/setting.json
std::string configSettingsPath(const std::string& group);  // Config/setting.json
std::string nginxConfPath(const std::string& group);       // nginx/conf/nginx.conf
std::string nginxPrefix(const std::string& group);         // nginx

// The bundle's Resources folder + RELATIVE; "" without a bundle.
std::string bundleResource(const std::string& relative);

// Read-modify-write of the JSON settings file PATH under the settings lock,
// only when the file exists: CHANGE gets its object (empty when it does not
// parse) and returns true to have it written. True when it was written.
bool updateSettingsFile(const std::string& path, const std::function<bool(nlohmann::json&)>& change);

// Sets KEY of the settings file PATH to VALUE when it is missing or holds
// another text; only when the file exists. True when the file was written.
bool storeTextSetting(const std::string& path, const std::string& key, const std::string& value);

// Replaces the file TO with a copy of FROM, atomically and under the settings lock.
bool replaceWithCopy(const std::string& from, const std::string& to);

// Text KEY of the JSON object in PATH, none when the file, the JSON or the
// key is missing or the value is no text.
std::optional<std::string> readTextSetting(const std::string& path, const std::string& key);

}  // namespace quillon
