/*
 * Checks a job queue that a thread pumps by hand: posted jobs wait until that thread calls poll,
 * run or runUntil, and then run on it. Each test builds its own queue, so a job left over in one
 * cannot run in another. The jobs change plain, unlocked variables, which works because a single
 * thread runs them all.
 */
#include "platform/main_queue.h"

#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(MainQueue, RunsJobsInPostOrderOnThePumpingThread) {
    MainQueue queue;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 5; ++i)
        queue.post([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            EXPECT_TRUE(queue.isPumpingThread());
        });
    EXPECT_TRUE(order.empty());  // nothing runs until pumped
    // poll returns how many jobs it ran: 5 here, and 0 at the end, when the queue is drained.
    EXPECT_EQ(queue.poll(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_FALSE(queue.isPumpingThread());
    EXPECT_EQ(queue.poll(), 0u);
}

TEST(MainQueue, JobsPostedFromWorkersRunOnTheMainThread) {
    MainQueue queue;
    constexpr int kWorkers = 8, kJobs = 50;
    int ran = 0;  // touched only by jobs, so only on the pumping thread
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            EXPECT_FALSE(isMainThread());
            EXPECT_FALSE(queue.isPumpingThread());
            for (int j = 0; j < kJobs; ++j) queue.post([&] { ++ran; });
        });
    // Pumping comes before the joins. The count can reach 8 * 50 = 400 only after each worker has
    // posted its last job, so the joins that follow are short.
    queue.runUntil([&] { return ran == kWorkers * kJobs; });
    for (auto& t : workers) t.join();
    EXPECT_EQ(ran, kWorkers * kJobs);
    EXPECT_TRUE(isMainThread());
}

TEST(MainQueue, StopEndsRunAndRunStartsAgain) {
    MainQueue queue;
    int ran = 0;
    queue.post([&] { ++ran; queue.stop(); });
    queue.post([&] { ++ran; });
    // The second job stays queued over the stop. The next run takes it first, then the job that
    // stops again, so ran goes from 1 to 2.
    queue.run();  // returns after the first job
    EXPECT_EQ(ran, 1);
    queue.post([&] { queue.stop(); });
    queue.run();
    EXPECT_EQ(ran, 2);
}

TEST(MainQueue, TimersOnItsContextFireWhenPumped) {
    MainQueue queue;
    boost::asio::steady_timer timer(queue.context());
    timer.expires_at(boost::asio::steady_timer::clock_type::time_point::min());  // due at once
    bool fired = false;
    timer.async_wait([&](const boost::system::error_code& ec) { fired = !ec; });
    queue.runUntil([&] { return fired; });
    EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace platform
