// The device plug notifier: watches the device registry for three families
// of storage devices and tells the local websocket server of every arrival
// and removal with one short JSON text, and keeps a connection to that
// server in step with it.
//
// Made once at start-up. The three registrations run on the thread that
// pumps RUN_LOOP (the main queue); their events are handled there. The
// connection loop (createWebSocket) runs on a thread of its own until
// stopWebSocketLoop(). The connection is shared between those threads under
// one lock.
#pragma once

#include "platform/devices/device_notifications.h"
#include "platform/devices/device_registry.h"
#include "platform/main_queue.h"
#include "platform/net/websocket_connection.h"
#include "platform/time/clock.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// {"method":"discovery","device":[...],"status":"plug"|"unplug"}, compact,
// its keys in that order.
struct DiscoveryMessage {
    std::vector<std::string> device;  // "das" and/or "pcie"
    std::string status;               // "plug" or "unplug"

    std::string text() const;
};

class WebSocket_Client {
public:
    explicit WebSocket_Client(platform::devices::DeviceRegistry& registry = platform::devices::DeviceRegistry::instance(),
                              platform::MainQueue& runLoop = platform::mainQueue(),
                              platform::Clock& clock = platform::systemClock());
    // Ends the registrations (no handler runs after it) and drops the
    // connection. The connection loop must have returned.
    ~WebSocket_Client();
    WebSocket_Client(const WebSocket_Client&) = delete;
    WebSocket_Client& operator=(const WebSocket_Client&) = delete;

    // One registration each: SCSI task devices of peripheral type 3 ("das"),
    // the USB product "Veltrix5" ("das","pcie"), the USB product "Veltrix5
    // Q4" ("pcie"), all of the vendor "Corvane Technology Inc". Devices
    // present when the registration is made send nothing until they leave.
    void registerVeltrixDeviceTBCallbackHandler();
    void registerHostDeviceCallbackHandler();
    void registerVeltrix5Q4DeviceCallbackHandler();

    // Takes every entry from ITERATOR until it yields none (which arms its
    // notification again).
    void clearIoIterator(platform::devices::MatchIterator& iterator);

    // A batch of arrivals or removals of a family: device_status becomes
    // "device_changed", the family's text is sent once, the iterator drained.
    void deviceVeltrixTBAddedCallBack(platform::devices::MatchIterator& iterator);
    void deviceVeltrixTBRemovedCallBack(platform::devices::MatchIterator& iterator);
    void deviceVeltrix5TBAddedCallBack(platform::devices::MatchIterator& iterator);
    void deviceVeltrix5TBRemovedCallBack(platform::devices::MatchIterator& iterator);
    void deviceVeltrix5Q4AddedCallBack(platform::devices::MatchIterator& iterator);
    void deviceVeltrix5Q4RemovedCallBack(platform::devices::MatchIterator& iterator);

    // The connection loop: every 5 seconds (on the clock), when the
    // websocket port (getWebsocketport) is free a connection is closed and
    // dropped; when it is taken and there is no connection, or only one that
    // has ended, a new one is made. Returns once stopWebSocketLoop() is
    // called (at the latest 100 ms of the clock later).
    void createWebSocket();
    // Makes createWebSocket return; any thread.
    void stopWebSocketLoop();
    // Makes a connection to "ws://localhost:<websocket port>", stores it in
    // place of the current one (which is dropped unclosed) and opens it.
    void connectWebSocket();
    // Sends TEXT on the open connection ("Message sent to server" to the
    // system log). A connection still opening takes the text and sends it
    // once open; with none, or one that has ended, a new connection is made
    // and takes it ("WebSocket is not open. State: N" to the system log).
    void sendMessage(const std::string& text);
    // Closes the current connection, when there is one; it stays stored.
    void close();

    // "" after a registration, "device_changed" after any device event.
    std::string device_status() const;
    void setDevice_status(const std::string& status);

    // The current connection, or none.
    std::shared_ptr<platform::WebSocketConnection> webSocket() const;

    // What one registration watches and sends (websocket_client.cpp).
    struct Family;

private:
    void registerFamily(const Family& family);
    void deviceEvent(const Family& family, bool arrived, platform::devices::MatchIterator& iterator);
    // A new connection in webSocket_ (opened); the old one is handed back, to be dropped after the lock.
    std::shared_ptr<platform::WebSocketConnection> replaceConnectionLocked();
    void connectionPass();

    platform::devices::DeviceRegistry& registry_;
    platform::MainQueue& runLoop_;
    platform::Clock& clock_;

    // The latest registration's port and iterators; every port is kept in
    // ports_, so all three stay active as long as the object.
    std::shared_ptr<platform::devices::NotificationPort> deviceNotifyPort;
    std::shared_ptr<platform::devices::MatchIterator> deviceAppearedIterator;
    std::shared_ptr<platform::devices::MatchIterator> deviceDisappearedIterator;
    std::vector<std::shared_ptr<platform::devices::NotificationPort>> ports_;

    mutable std::mutex statusMutex_;
    std::string device_status_;

    mutable std::mutex connectionMutex_;  // webSocket_: read, replaced and dropped only under it
    std::shared_ptr<platform::WebSocketConnection> webSocket_;

    std::atomic<bool> loopStopped_{false};
};

// The six matching callbacks; CONTEXT is the WebSocket_Client. Each writes
// one line to the system log and calls its callback method.
void VeltrixTBAppearedNotificationHandler(void* context, platform::devices::MatchIterator& iterator);
void VeltrixTBDisappearedNotificationHandler(void* context, platform::devices::MatchIterator& iterator);
void Veltrix5TBAppearedNotificationHandler(void* context, platform::devices::MatchIterator& iterator);
void Veltrix5TBDisappearedNotificationHandler(void* context, platform::devices::MatchIterator& iterator);
void Veltrix5Q4AppearedNotificationHandler(void* context, platform::devices::MatchIterator& iterator);
void Veltrix5Q4DisappearedNotificationHandler(void* context, platform::devices::MatchIterator& iterator);
