// A thread that is joined however the test ends: when a failed assertion
// leaves the test early, the object runs STOP (which must make the thread's
// work return) and then joins, so no joinable std::thread is ever destroyed.
//
//   testing_support::JoinedThread loop([&] { client.createWebSocket(); },
//                                      [&] { client.stopWebSocketLoop(); });
//   ASSERT_TRUE(...);   // a failure here still ends the loop
//   loop.join();        // the ordinary end: STOP, then join
#pragma once

#include <functional>
#include <thread>

namespace testing_support {

class JoinedThread {
public:
    explicit JoinedThread(std::function<void()> run, std::function<void()> stop = {});
    ~JoinedThread();
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

    // Runs STOP and waits for the thread (once; later calls do nothing).
    void join();

private:
    std::function<void()> stop_;
    std::thread thread_;
};

}  // namespace testing_support
