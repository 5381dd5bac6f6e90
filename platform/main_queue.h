// The main queue: work that must run on a program's main thread, one job at a
// time, in the order it was posted. A program's loop (or a test) pumps it;
// any thread may post to it. Built on a Boost.Asio io_context, whose timers a
// program may hang on context().
//
// A process has one main queue (mainQueue()) that the program pumps and
// Fernlink posts to (fernlink::mainQueue() is the same queue). The platform is
// one shared library in the process, so the libraries and the program reach
// the same object.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace platform {

class MainQueue {
public:
    MainQueue();
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // Queues JOB; it runs on the thread that pumps the queue. Any thread.
    void post(std::function<void()> job);

    // Runs the jobs that are ready now, without waiting; returns how many ran.
    std::size_t poll();
    // Runs jobs, waiting for them, until DONE() holds (checked before each
    // wait and after each job). DONE should change only inside jobs, so a
    // thread that makes it true posts a job (an empty one will do).
    void runUntil(const std::function<bool()>& done);
    // Runs jobs until stop() is called.
    void run();
    // Makes run() return after the job it is running; a later run() starts again.
    void stop();

    // True on the thread that is pumping this queue right now.
    bool isPumpingThread() const;

    // The io_context behind the queue, for timers that fire on it.
    boost::asio::io_context& context() { return io_; }

private:
    class PumpScope;
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::atomic<std::thread::id> pumping_{};
};

// The process's main queue, made on first use and never destroyed (work that
// ends while the process ends may still post to it).
MainQueue& mainQueue();

// True on the process's initial thread, the one the platform calls the main thread.
bool isMainThread();

}  // namespace platform
