#include "testing/private_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A fixed privileged port can be bound inside the namespace even if the host
// already uses it, and multicast to 239.x stays on lo.
TEST(PrivateNetwork, LoopbackAndMulticastWorkInside) {
    if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;

    int tcp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(443);
    a.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2
    ASSERT_EQ(bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(tcp);

    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in m{};
    m.sin_family = AF_INET;
    m.sin_port = htons(4270);
    inet_pton(AF_INET, "239.255.255.253", &m.sin_addr);
    const char msg[] = "hello";
    EXPECT_EQ(sendto(udp, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&m), sizeof m),
              static_cast<ssize_t>(sizeof msg));
    close(udp);
}

}  // namespace
