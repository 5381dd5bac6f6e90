// The websocket client connection against the bundle's stand-in websocket
// server (which prints every text it gets), in a private network namespace.
#include "platform/net/websocket_connection.h"

#include "apps/quillon/sw_manager.h"
#include "testing/interactive_child.h"
#include "testing/private_network.h"

#include <gtest/gtest.h>

namespace {

using platform::WebSocketConnection;
using platform::WebSocketState;

std::string standInServer() { return CORVANE_BINARY_DIR "/Quillon.app/Contents/Resources/" + SWManager::websocket_name(); }

TEST(WebSocketConnection, AddressesThatAreNoWebsocketAddressesNeverOpen) {
    for (const char* url : {"http://localhost:9500", "ws://", "ws://localhost:99999", "ws://localhost:x/"}) {
        SCOPED_TRACE(url);
        WebSocketConnection c(url);
        EXPECT_EQ(c.readyState(), WebSocketState::Connecting);
        c.open();
        EXPECT_EQ(c.readyState(), WebSocketState::Closed);
        EXPECT_FALSE(c.send("text"));
    }
    WebSocketConnection unopened("ws://localhost:9500");
    unopened.close();
    EXPECT_EQ(unopened.readyState(), WebSocketState::Closed);
}

TEST(WebSocketConnection, TextsGoInOrderAndCloseSendsThoseHandedOverFirst) {
    if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
    testing_support::InteractiveChild server(standInServer(), {"port=9500", "host=127.0.0.1"});
    ASSERT_TRUE(server.waitForLine("listening on"));

    WebSocketConnection c("ws://localhost:9500/");
    c.open();
    EXPECT_TRUE(c.send("one"));  // while opening, most likely
    EXPECT_EQ(server.readLine(), "one");
    EXPECT_EQ(c.readyState(), WebSocketState::Open);
    EXPECT_TRUE(c.send("two"));
    EXPECT_TRUE(c.send("three"));
    c.close();
    EXPECT_NE(c.readyState(), WebSocketState::Open);
    EXPECT_FALSE(c.send("after close"));
    EXPECT_EQ(server.readLine(), "two");
    EXPECT_EQ(server.readLine(), "three");

    // A connection given up while it opens sends nothing.
    WebSocketConnection early("ws://localhost:9500");
    early.open();
    early.close();
    EXPECT_FALSE(early.send("never"));
    WebSocketConnection last("ws://127.0.0.1:9500");
    last.open();
    EXPECT_TRUE(last.send("last"));
    EXPECT_EQ(server.readLine(), "last");
}

}  // namespace
