// The download queue for files on an appliance.
//
// The caller names an appliance ("wwn") and remote file paths; the user
// chooses a local folder; the queue fetches the files over the appliance's
// HTTPS service, at most three at a time, each on a worker of the background
// work queue, and writes every file into the chosen folder under its remote
// name (first under a temporary name beside it, renamed once it is whole).
//
//   FileManager& manager = FileManager::sharedClient();
//   manager.insertTask(wwn, {"/share/a.txt", "/share/b.txt"}, "/home/me/Downloads/");
//   manager.runDownloadTask();   // on the main queue (fernlink::mainQueue())
//
// The task lists are read and changed on the main queue: downloadFile()
// schedules its work there, and each worker reports there when its download
// has ended, written or not. Task records are
// {"wwn", "remotePath", "fileName", "localPath" (ending in "/"), "totalSize": ""}.
// The appliance's registry entry is read from the suite's group folder
// (GroupContainerPath()); a session the appliance no longer knows is renewed
// once with the stored credentials.
#pragma once

#include "fernlink/fernlink_export.h"
#include "fernlink/subsys_setting.h"
#include "fernlink/url_session.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

class FileManager;

// A worker: run() on the background work queue, then finals() on the main
// queue. Keep the worker (its shared pointer) until finals() has run.
class FERNLINK_API ThreadBase {
public:
    ThreadBase();
    virtual ~ThreadBase();
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;

    // Set by stop(): closing() then skips finals().
    bool stopThisThread() const;
    void setStopThisThread(bool stop);

    // Clears stopThisThread and runs run() on the background work queue.
    void start();
    void stop();
    // Does nothing; a worker's own run() calls runFinals() when it is done.
    virtual void run();
    // Schedules closing() on the main queue.
    void runFinals();
    // finals() unless stopThisThread is set.
    void closing();
    // Does nothing here.
    virtual void finals();
    // Whether closing() has run.
    bool closed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The worker of one download: run() downloads its task through the
// process-wide FileManager, finals() reports a copy of the task to the
// FileManager that made it.
class FERNLINK_API ThreadDownloadFile : public ThreadBase {
public:
    ThreadDownloadFile();
    ~ThreadDownloadFile() override;

    // A worker for TASK that reports to CALLBACKINSTANCE.
    static std::shared_ptr<ThreadDownloadFile> create(FileManager& callbackInstance, const nlohmann::json& task);

    FileManager* callbackInstance() const;
    void setCallbackInstance(FileManager* instance);
    nlohmann::json task() const;
    void setTask(const nlohmann::json& task);
    // The record reported back: a copy of the task once run() has ended.
    nlohmann::json ret() const;
    void setRet(const nlohmann::json& ret);

    void run() override;
    void finals() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Called with the download reply on the main queue.
using DownloadReplyCallback = std::function<void(nlohmann::json reply)>;

class FERNLINK_API FileManager {
public:
    // A queue made by init().
    FileManager();
    // A queue made by initWithGroupPath().
    FileManager(const std::string& groupPath, const std::string& logPath);
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // The process-wide queue, made with the plain constructor on first use.
    static FileManager& sharedClient();

    // A new registry object without a file and two empty task lists. Call
    // init and initWithGroupPath only while no worker of the queue runs.
    FileManager& init();
    // A new registry object on GROUPPATH, GroupPath() a copy of it, two empty
    // task lists. LOGPATH is not used.
    FileManager& initWithGroupPath(const std::string& groupPath, const std::string& logPath);

    // Copies of the waiting and of the running tasks (at most 3 run).
    nlohmann::json taskList() const;
    nlohmann::json runningTaskList() const;
    // The group path given to initWithGroupPath(); setGroupPath() only
    // points the registry object at GROUPPATH and leaves it as it is.
    const std::string& GroupPath() const;
    void setGroupPath(const std::string& groupPath);
    // Kept for callers; the queue does not use it.
    std::string settingFilePath() const;
    void setSettingFilePath(const std::string& path);
    SubsysSetting& subsysSetting();

    // {"wwn", "srcList": remote paths}: asks the user for the local folder on
    // the main queue (the folder chooser, fixed path "file_panel") and, once
    // one is chosen, queues one task per remote path and starts the
    // downloads. Returns at once; a cancelled choice queues nothing.
    void downloadFile(const nlohmann::json& input);
    // Appends one task per remote path of TASKS, in order, to the waiting list.
    void insertTask(const std::string& wwn, const nlohmann::json& tasks, const std::string& localPath);
    // Starts workers for the waiting tasks, in arrival order, while fewer
    // than 3 run.
    void runDownloadTask();
    // A worker's report: the first running task with TASK's "wwn",
    // "remotePath" and "localPath" leaves the running list; then
    // runDownloadTask().
    void callbackThreadDownloadFile(const nlohmann::json& task);
    // The waiting tasks (ARGUMENT is not used).
    nlohmann::json getAllTaskList(const nlohmann::json& argument);

    // Downloads TASK's file and writes it as "localPath" + "fileName":
    // {"result": HTTP status, "resultStr", "data": the file's bytes (binary)
    // on a 200}, or an empty object when no reply came. A 401 whose text is
    // exactly "unauthorized" or "Not authorized" costs one re-login and one
    // repeat. "download 1d" (written) or "download 0d" goes to the system log
    // after each attempt. Blocks; never call it on the main thread.
    nlohmann::json doDownloadFile(const nlohmann::json& task);
    // {"errorCode": 0 or 16384 (no entry), "subsysDict": the appliance's
    // entry after the session check (a login when no token is stored)}.
    nlohmann::json getSubsysDict(const std::string& wwn);
    // Logs in to the appliance of WWN with its stored credentials: the
    // login's code, 0 on success.
    int renewToken(const std::string& wwn);

    // One HTTPS request with "Content-Type: application/json", "Nasinfo:
    // TOKEN" unless TOKEN is empty, and DATA as its body when METHOD is
    // "POST" (only then is a length announced). SUCCESS gets, on the main
    // queue, {"result": status, "resultStr": its text, "data": {}} with, for
    // a 200, the body's bytes as "data", for another status the body as
    // "resultStr"; FAILURE gets the error when no body came or a 200 body was
    // cut short.
    void sendHTTPRequest(const std::string& method, const std::string& url, const std::string& token,
                         const std::string& data, DownloadReplyCallback success, fernlink::FailureCallback failure);
    // The same, waiting at most 600 s: the reply, or an empty object.
    nlohmann::json sendHTTPRequestHandler(const std::string& method, const std::string& url,
                                          const std::string& token, const std::string& data);

    // The suite's group folder (ending in "/"), named by "app_group_name" of
    // the bundle's Config/setting.json; "" without one.
    std::string GroupContainerPath();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
