// The download queue's workers.
#include "fernlink/file_manager.h"

#include "fernlink/fernlink_main_queue.h"
#include "platform/main_queue.h"
#include "platform/work_queue.h"

#include <atomic>
#include <mutex>

using nlohmann::json;

// Both flags are atomic because they are written and read from different threads: the background
// run, the main queue, and whichever thread calls start() or stop().
struct ThreadBase::Impl {
    std::atomic<bool> stopThisThread{false};
    std::atomic<bool> closed{false};
};

ThreadBase::ThreadBase() : d_(std::make_unique<Impl>()) {}
ThreadBase::~ThreadBase() = default;

bool ThreadBase::stopThisThread() const { return d_->stopThisThread.load(); }
void ThreadBase::setStopThisThread(bool stop) { d_->stopThisThread.store(stop); }

// The background task holds a bare this pointer, as does the closing() posted later, so the worker
// must stay alive until closing() has returned.
void ThreadBase::start() {
    setStopThisThread(false);
    platform::runInBackground([this] { run(); });
}

// Only raises a flag: a run() in progress is not interrupted, but closing() will then skip
// finals().
void ThreadBase::stop() { setStopThisThread(true); }

void ThreadBase::run() {}

void ThreadBase::runFinals() {
    fernlink::mainQueue().post([this] { closing(); });
}

// Marks the worker closed even when it was stopped, and before finals() begins, so closed() being
// true does not mean that finals() has finished.
void ThreadBase::closing() {
    d_->closed.store(true);
    if (!stopThisThread()) finals();
}

void ThreadBase::finals() {}

bool ThreadBase::closed() const { return d_->closed.load(); }

struct ThreadDownloadFile::Impl {
    // Guards the three fields below; the getters return copies, so no caller reads them outside
    // the lock.
    mutable std::mutex m;
    FileManager* callbackInstance = nullptr;
    json task = json::object();
    json ret = json::object();
};

ThreadDownloadFile::ThreadDownloadFile() : d_(std::make_unique<Impl>()) {}
ThreadDownloadFile::~ThreadDownloadFile() = default;

std::shared_ptr<ThreadDownloadFile> ThreadDownloadFile::create(FileManager& callbackInstance, const json& task) {
    auto worker = std::make_shared<ThreadDownloadFile>();
    worker->setCallbackInstance(&callbackInstance);
    worker->setTask(task);
    return worker;
}

FileManager* ThreadDownloadFile::callbackInstance() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->callbackInstance;
}

void ThreadDownloadFile::setCallbackInstance(FileManager* instance) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->callbackInstance = instance;
}

json ThreadDownloadFile::task() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->task;
}

void ThreadDownloadFile::setTask(const json& task) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->task = task;
}

json ThreadDownloadFile::ret() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->ret;
}

void ThreadDownloadFile::setRet(const json& ret) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->ret = ret;
}

// Works on one copy of the task, so a setTask() during the download changes neither the request
// nor the result. The result must be set before runFinals(), because finals() reads it on the main
// queue.
void ThreadDownloadFile::run() {
    const json current = task();
    FileManager::sharedClient().doDownloadFile(current);
    setRet(current);
    runFinals();
}

void ThreadDownloadFile::finals() {
    if (FileManager* instance = callbackInstance()) instance->callbackThreadDownloadFile(ret());
}
