#include "testing/appliance/appliance_state.h"

#include "testing/appliance/test_appliance.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace testing_support {

using nlohmann::json;

namespace {

constexpr long long kInvalidParameter = 0x402;
constexpr long long kNotFound = 0x100;
constexpr long long kExists = 0x410049;

CannedReply refuse(long long code, const std::string& text) {
    char hex[32];
    std::snprintf(hex, sizeof hex, " (0x%llx)", code);
    return CannedReply::text(400, text + hex);
}

CannedReply answer(json data) { return CannedReply::json({{"result", 0}, {"data", std::move(data)}}); }

bool isText(const json& body, const char* key, bool mayBeEmpty = false) {
    return body.contains(key) && body[key].is_string() && (mayBeEmpty || !body[key].get_ref<const std::string&>().empty());
}
bool isWhole(const json& body, const char* key) { return body.contains(key) && body[key].is_number_integer(); }

// A whole number given as a number or a text of digits.
std::optional<long long> idOf(const json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::stoll(text);
}

std::string parentOf(const std::string& path) {
    const auto at = path.rfind('/');
    return at == std::string::npos || at == 0 ? "/" : path.substr(0, at);
}

// "/a/b" as a JSON text writes it with escaped slashes: "\/a\/b".
std::string escapedSlashes(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

// The page of LIST that BODY's "search" (a substring of "name"), "page" and
// "page_size" (numbers or texts) ask for.
json paged(const json& list, const json& body) {
    json matched = json::array();
    const std::string search = body.contains("search") && body["search"].is_string() ? body["search"].get<std::string>() : "";
    for (const json& e : list)
        if (search.empty() || e.value("name", e.value("task_id", std::string())).find(search) != std::string::npos)
            matched.push_back(e);
    const long long page = body.contains("page") ? idOf(body["page"]).value_or(1) : 1;
    const long long size = body.contains("page_size") ? idOf(body["page_size"]).value_or(0) : 0;
    if (size <= 0 || page <= 0) return matched;
    json out = json::array();
    for (long long i = (page - 1) * size; i < static_cast<long long>(matched.size()) && i < page * size; ++i)
        out.push_back(matched[static_cast<std::size_t>(i)]);
    return out;
}

}  // namespace

struct ApplianceState::Impl {
    struct NasFolder {
        long long id;
        long long vid;
        std::string alias;
        json switches;  // "ftp", "nfs", "smb", "webdav", "tm_enable"
    };
    struct Task {
        std::string id;
        json settings;  // as the add or modify gave them
        std::string state = "Waiting";
        int percent = 0;
    };
    struct TierTask {
        json paths;
        std::string media;
    };
    struct DasUnit {
        long long id;
        std::string serial;
        std::string alias;
        std::vector<std::string> filesystems;
        bool exported = false;
    };

    mutable std::mutex m;
    std::set<std::string> folders;
    std::map<long long, std::string> volumes;  // vid -> name
    std::vector<NasFolder> nasFolders;
    long long nextFolderId = 1;
    std::vector<Task> tasks;
    long long nextTaskId = 1;
    int progressStep = 50;
    std::optional<long long> lock;
    std::map<long long, TierTask> tierTasks;
    long long nextTierTaskId = 1;
    std::map<std::string, std::string> media;  // path -> media type
    std::vector<DasUnit> units;

    std::string folderPath(const NasFolder& f) const {
        auto v = volumes.find(f.vid);
        return "/share/" + (v == volumes.end() ? std::string("Vol") + std::to_string(f.vid) : v->second) + "/" + f.alias;
    }
    void removeTree(const std::string& path) {
        for (auto it = folders.begin(); it != folders.end();)
            it = *it == path || it->rfind(path + "/", 0) == 0 ? folders.erase(it) : std::next(it);
    }
    void renameTree(const std::string& from, const std::string& to) {
        std::set<std::string> renamed;
        for (const std::string& f : folders)
            renamed.insert(f == from || f.rfind(from + "/", 0) == 0 ? to + f.substr(from.size()) : f);
        folders = std::move(renamed);
    }
    Task* findTask(const json& id) {
        if (!id.is_string() && !id.is_number_integer()) return nullptr;
        const std::string text = id.is_string() ? id.get<std::string>() : std::to_string(id.get<long long>());
        for (Task& t : tasks)
            if (t.id == text) return &t;
        return nullptr;
    }
    DasUnit* findUnit(const json& id) {
        const auto value = idOf(id);
        if (!value) return nullptr;
        for (DasUnit& u : units)
            if (u.id == *value) return &u;
        return nullptr;
    }
    static std::string mountPoint(const DasUnit& u, std::size_t partition) {
        return "/DAS/das" + std::to_string(u.id) + "_p" + std::to_string(partition + 1);
    }
    json taskReport(const Task& t) const {
        json e = t.settings;
        e.erase("uid");
        e.erase("domain");
        e["task_id"] = t.id;
        if (t.settings.contains("src_list")) e["src_list"] = t.settings["src_list"].dump();
        if (t.settings.contains("dest_path") && t.settings["dest_path"].is_string())
            e["dest_path"] = escapedSlashes(t.settings["dest_path"].get<std::string>());
        e["status"] = t.state;
        return e;
    }
    json folderList(const std::string& path) const {
        json list = json::array();
        for (const std::string& f : folders)
            if (f != path && parentOf(f) == path)
                list.push_back({{"name", f.substr(f.rfind('/') + 1)}, {"full_path", f}, {"is_folder", 1}});
        return list;
    }

    // The services, each with the parsed body of the request (an object).
    CannedReply browse(const json& body, bool paging);
    CannedReply create(const json& body);
    CannedReply addNasFolder(const json& body);
    CannedReply setNasFolder(const json& body);
    CannedReply deleteNasFolder(const json& body);
    CannedReply listNasFolders(const json&) { return answer(nasFolderList()); }
    json nasFolderList() const;
    CannedReply tierChange(const json& body);
    CannedReply tierModify(const json& body, bool cancel);
    CannedReply tierMapping(const json& body);
    CannedReply tierRatio(const json& body);
    CannedReply taskList(const json& body);
    CannedReply taskUpdate(const json& body, bool launch);
    CannedReply taskCommand(const json& body, const std::string& service);
    CannedReply taskProgress(const json& body);
    CannedReply setLock(const json& body);
    CannedReply dasList(const json& body);
    CannedReply dasMount(const json& body, bool mount);
    CannedReply dasMountList(const json& body);
    CannedReply volumeList(const json& body);
};

CannedReply ApplianceState::Impl::browse(const json& body, bool paging) {
    if (!isText(body, "full_path") || (paging && !body.contains("uid"))) return refuse(kInvalidParameter, "invalid parameter");
    std::string path = body["full_path"];
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!folders.count(path)) return refuse(kNotFound, "No such folder " + path);
    const json all = folderList(path);
    return CannedReply::json({{"result", 0}, {"data", paging ? paged(all, body) : all}, {"total", all.size()}});
}

CannedReply ApplianceState::Impl::create(const json& body) {
    if (!isText(body, "full_path") || !isText(body, "name") || !isText(body, "owner", true) || !body.contains("is_das"))
        return refuse(kInvalidParameter, "invalid parameter");
    const std::string parent = body["full_path"];
    const std::string name = body["name"];
    if (!folders.count(parent)) return refuse(kNotFound, "No such folder " + parent);
    const std::string path = (parent == "/" ? "" : parent) + "/" + name;
    if (folders.count(path)) return refuse(kExists, "File already exists");
    folders.insert(path);
    return answer({{"full_path", path}});
}

json ApplianceState::Impl::nasFolderList() const {
    json list = json::array();
    for (const NasFolder& f : nasFolders)
        list.push_back({{"id", f.id}, {"foldername", f.alias}, {"fullpath", folderPath(f)}, {"vol_type", "Normal"}});
    return list;
}

namespace {
constexpr const char* kSwitches[] = {"ftp", "nfs", "smb", "webdav", "tm_enable"};
}

CannedReply ApplianceState::Impl::addNasFolder(const json& body) {
    if (!isWhole(body, "vid") || !isText(body, "alias")) return refuse(kInvalidParameter, "invalid parameter");
    for (const char* key : kSwitches)
        if (!isWhole(body, key)) return refuse(kInvalidParameter, "invalid parameter");
    if (!volumes.count(body["vid"].get<long long>())) return refuse(kNotFound, "No such volume");
    NasFolder folder{nextFolderId, body["vid"].get<long long>(), body["alias"].get<std::string>(), json::object()};
    if (folders.count(folderPath(folder))) return refuse(kExists, "File already exists");
    for (const char* key : kSwitches) folder.switches[key] = body[key];
    ++nextFolderId;
    folders.insert(folderPath(folder));
    nasFolders.push_back(folder);
    return answer({{"id", folder.id}});
}

CannedReply ApplianceState::Impl::setNasFolder(const json& body) {
    if (!isWhole(body, "id") || !isText(body, "alias")) return refuse(kInvalidParameter, "invalid parameter");
    for (const char* key : kSwitches)
        if (body.contains(key) && !isWhole(body, key)) return refuse(kInvalidParameter, "invalid parameter");
    auto it = std::find_if(nasFolders.begin(), nasFolders.end(), [&](const NasFolder& f) { return f.id == body["id"]; });
    if (it == nasFolders.end()) return refuse(kNotFound, "No such folder");
    const std::string from = folderPath(*it);
    it->alias = body["alias"];
    renameTree(from, folderPath(*it));
    for (const char* key : kSwitches)
        if (body.contains(key)) it->switches[key] = body[key];
    return answer(json::object());
}

CannedReply ApplianceState::Impl::deleteNasFolder(const json& body) {
    if (!isWhole(body, "id")) return refuse(kInvalidParameter, "invalid parameter");
    auto it = std::find_if(nasFolders.begin(), nasFolders.end(), [&](const NasFolder& f) { return f.id == body["id"]; });
    if (it == nasFolders.end()) return refuse(kNotFound, "No such folder");
    removeTree(folderPath(*it));
    nasFolders.erase(it);
    return answer(json::object());
}

CannedReply ApplianceState::Impl::tierChange(const json& body) {
    if (!body.contains("uid") || !isText(body, "user") || !body.contains("src_list") || !body["src_list"].is_array() ||
        body["src_list"].empty() || !isText(body, "media_type"))
        return refuse(kInvalidParameter, "invalid parameter");
    const long long id = nextTierTaskId++;
    tierTasks[id] = {body["src_list"], body["media_type"]};
    for (const json& p : body["src_list"])
        if (p.is_string()) media[p.get<std::string>()] = body["media_type"];
    return answer({{"task_id", id}});
}

CannedReply ApplianceState::Impl::tierModify(const json& body, bool cancel) {
    if (!body.contains("task_id_list") || !body["task_id_list"].is_array() ||
        (!cancel && body.contains("media_type") && !isText(body, "media_type")))
        return refuse(kInvalidParameter, "invalid parameter");
    std::vector<long long> ids;
    for (const json& v : body["task_id_list"]) {
        const auto id = idOf(v);
        if (!id || !tierTasks.count(*id)) return refuse(kNotFound, "No such task");
        ids.push_back(*id);
    }
    for (long long id : ids) {
        TierTask& task = tierTasks[id];
        if (!cancel && !body.contains("media_type")) continue;
        const std::string to = cancel ? std::string("HDD") : body["media_type"].get<std::string>();
        for (const json& p : task.paths)
            if (p.is_string()) media[p.get<std::string>()] = to;
        if (cancel)
            tierTasks.erase(id);
        else
            task.media = to;
    }
    return answer(json::object());
}

CannedReply ApplianceState::Impl::tierMapping(const json& body) {
    if (!isText(body, "full_path")) return refuse(kInvalidParameter, "invalid parameter");
    auto it = media.find(body["full_path"].get<std::string>());
    return answer({{"full_path", body["full_path"]}, {"media_type", it == media.end() ? "HDD" : it->second}});
}

CannedReply ApplianceState::Impl::tierRatio(const json& body) {
    if (!body.contains("vid")) return refuse(kInvalidParameter, "invalid parameter");
    std::map<std::string, int> counts;
    for (const auto& [path, type] : media) ++counts[type];
    json ratio = json::object();
    for (const auto& [type, count] : counts) ratio[type] = count * 100 / static_cast<int>(media.size());
    if (media.empty()) ratio["HDD"] = 100;
    return answer({{"vid", body["vid"]}, {"ratio", ratio}});
}

CannedReply ApplianceState::Impl::taskList(const json& body) {
    if (!body.contains("uid") || !body.contains("domain")) return refuse(kInvalidParameter, "invalid parameter");
    json list = json::array();
    for (const Task& t : tasks) list.push_back(taskReport(t));
    return CannedReply::json({{"result", 0}, {"data", paged(list, body)}, {"total", list.size()}});
}

CannedReply ApplianceState::Impl::taskUpdate(const json& body, bool launch) {
    if (!body.contains("uid") || !body.contains("domain") || !body.contains("src_list") || !body["src_list"].is_array() ||
        body["src_list"].empty() || !isText(body, "dest_path"))
        return refuse(kInvalidParameter, "invalid parameter");
    std::vector<const char*> settings = {"mode", "direction", "policy", "max_speed"};
    if (!launch) settings.insert(settings.end(), {"schedule", "switch"});
    for (const char* key : settings)
        if (!body.contains(key)) return refuse(kInvalidParameter, "invalid parameter");
    Task* task = nullptr;
    if (!launch && body.contains("task_id")) {
        task = findTask(body["task_id"]);
        if (task == nullptr) return refuse(kNotFound, "No such task");
    } else {
        tasks.push_back({std::to_string(nextTaskId++), json::object()});
        task = &tasks.back();
    }
    json kept = body;
    kept.erase("task_id");
    task->settings = std::move(kept);
    if (launch) {
        task->state = "Running";
        task->percent = 0;
    }
    return answer({{"task_id", task->id}});
}

CannedReply ApplianceState::Impl::taskCommand(const json& body, const std::string& service) {
    if (!body.contains("task_id")) return refuse(kInvalidParameter, "invalid parameter");
    Task* task = findTask(body["task_id"]);
    if (task == nullptr) return refuse(kNotFound, "No such task");
    if (service == "qft_remove") {
        const std::string id = task->id;
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [&](const Task& t) { return t.id == id; }), tasks.end());
    } else if (service == "qft_launch") {
        task->state = "Running";
        task->percent = 0;
    } else if (task->state != "Done") {
        task->state = "Cancel";
    }
    return answer(json::object());
}

CannedReply ApplianceState::Impl::taskProgress(const json& body) {
    if (!body.contains("task_id_list") || !body["task_id_list"].is_array())
        return refuse(kInvalidParameter, "invalid parameter");
    json list = json::array();
    for (const json& id : body["task_id_list"]) {
        Task* task = findTask(id);
        if (task == nullptr) continue;
        if (task->state == "Running") {
            task->percent = std::min(100, task->percent + progressStep);
            if (task->percent == 100) task->state = "Done";
        }
        list.push_back({{"task_id", task->id}, {"progress", {{"info", task->state}, {"percent", task->percent}}}});
    }
    return answer(list);
}

CannedReply ApplianceState::Impl::setLock(const json& body) {
    if (!isWhole(body, "lock") || !body.contains("uid") || !body.contains("domain"))
        return refuse(kInvalidParameter, "invalid parameter");
    lock = body["lock"].get<long long>();
    return answer({{"lock", *lock}});
}

CannedReply ApplianceState::Impl::dasList(const json&) {
    json list = json::array();
    for (const DasUnit& u : units) list.push_back({{"id", u.id}, {"serial_no", u.serial}, {"alias", u.alias}});
    return CannedReply::json({{"result", 0}, {"data", list}, {"total", list.size()}});
}

CannedReply ApplianceState::Impl::dasMount(const json& body, bool mount) {
    if (!body.contains("id")) return refuse(kInvalidParameter, "invalid parameter");
    DasUnit* unit = findUnit(body["id"]);
    if (unit == nullptr) return refuse(kNotFound, "No such DAS volume");
    if (unit->exported == mount) return refuse(mount ? kExists : kNotFound, mount ? "DAS volume already exported" : "DAS volume not exported");
    unit->exported = mount;
    json points = json::array();
    for (std::size_t i = 0; i < unit->filesystems.size(); ++i) {
        if (mount)
            folders.insert(mountPoint(*unit, i));
        else
            removeTree(mountPoint(*unit, i));
        points.push_back(mountPoint(*unit, i));
    }
    if (mount) folders.insert("/DAS");
    return answer({{"id", unit->id}, {"mountpoint", points}});
}

CannedReply ApplianceState::Impl::dasMountList(const json& body) {
    if (!isWhole(body, "id")) return refuse(kInvalidParameter, "invalid parameter");
    const long long id = body["id"];
    json list = json::array();
    for (const DasUnit& u : units) {
        if (!u.exported || (id != -1 && u.id != id)) continue;
        for (std::size_t i = 0; i < u.filesystems.size(); ++i)
            list.push_back({{"das_id", u.id}, {"mountpoint", mountPoint(u, i)}, {"filesystem", u.filesystems[i]}});
    }
    return answer(list);
}

CannedReply ApplianceState::Impl::volumeList(const json&) {
    json list = json::array();
    for (const auto& [vid, name] : volumes)
        list.push_back({{"id", vid}, {"alias", name}, {"type", "Normal"}, {"mountpoint", "/share/" + name}});
    for (const DasUnit& u : units)
        for (std::size_t i = 0; u.exported && i < u.filesystems.size(); ++i)
            list.push_back({{"id", u.id}, {"alias", u.alias}, {"type", "DAS"}, {"mountpoint", mountPoint(u, i)}});
    return CannedReply::json({{"result", 0}, {"data", list}, {"total", list.size()}});
}

ApplianceState::ApplianceState(TestAppliance& appliance) : impl_(std::make_shared<Impl>()) {
    impl_->volumes[1] = "Vol1";
    impl_->folders = {"/", "/share", "/share/Vol1"};
    using Service = std::function<CannedReply(Impl&, const json&)>;
    const std::pair<const char*, Service> services[] = {
        {"fm_browse", [](Impl& d, const json& b) { return d.browse(b, true); }},
        {"fm_refresh", [](Impl& d, const json& b) { return d.browse(b, false); }},
        {"fm_create", &Impl::create},
        {"stor_nasfolder_add", &Impl::addNasFolder},
        {"stor_nasfolder_set", &Impl::setNasFolder},
        {"stor_nasfolder_del", &Impl::deleteNasFolder},
        {"nas_user_perm_list", &Impl::listNasFolders},
        {"stor_nas_list", &Impl::listNasFolders},
        {"stor_tier_file_change", &Impl::tierChange},
        {"stor_tier_file_change_mod", [](Impl& d, const json& b) { return d.tierModify(b, false); }},
        {"stor_tier_file_change_cancel", [](Impl& d, const json& b) { return d.tierModify(b, true); }},
        {"stor_tier_file_mapping", &Impl::tierMapping},
        {"stor_tier_file_ratio", &Impl::tierRatio},
        {"qft_list", &Impl::taskList},
        {"qft_update", [](Impl& d, const json& b) { return d.taskUpdate(b, false); }},
        {"qft_launch_new", [](Impl& d, const json& b) { return d.taskUpdate(b, true); }},
        {"qft_launch", [](Impl& d, const json& b) { return d.taskCommand(b, "qft_launch"); }},
        {"qft_cancel", [](Impl& d, const json& b) { return d.taskCommand(b, "qft_cancel"); }},
        {"qft_remove", [](Impl& d, const json& b) { return d.taskCommand(b, "qft_remove"); }},
        {"qft_get_progress", &Impl::taskProgress},
        {"qft_das_mount_lock", &Impl::setLock},
        {"stor_das_list", &Impl::dasList},
        {"stor_das_mount", [](Impl& d, const json& b) { return d.dasMount(b, true); }},
        {"stor_das_umount", [](Impl& d, const json& b) { return d.dasMount(b, false); }},
        {"stor_das_unexport_list", &Impl::dasMountList},
        {"stor_volume_list", &Impl::volumeList},
    };
    for (const auto& row : services)
        appliance.onService(row.first, [state = impl_, service = row.second](const RecordedRequest& rec) {
            const json body = rec.json();
            if (!body.is_object()) return refuse(kInvalidParameter, "invalid parameter");
            std::lock_guard<std::mutex> lock(state->m);
            return service(*state, body);
        });
}

ApplianceState::~ApplianceState() = default;

bool ApplianceState::folderExists(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->folders.count(path) != 0;
}

void ApplianceState::addFolder(const std::string& path) {
    std::lock_guard<std::mutex> lock(impl_->m);
    for (std::string p = path; p != "/"; p = parentOf(p)) impl_->folders.insert(p);
}

json ApplianceState::nasFolders() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->nasFolderList();
}

void ApplianceState::setProgressStep(int percent) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->progressStep = percent;
}

json ApplianceState::task(const std::string& taskId) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    Impl::Task* task = impl_->findTask(taskId);
    if (task == nullptr) return nullptr;
    json report = impl_->taskReport(*task);
    report["progress"] = {{"info", task->state}, {"percent", task->percent}};
    return report;
}

std::optional<long long> ApplianceState::lock() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->lock;
}

std::string ApplianceState::mediaType(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    auto it = impl_->media.find(path);
    return it == impl_->media.end() ? "HDD" : it->second;
}

void ApplianceState::addDasUnit(long long id, const std::string& serial, const std::string& alias,
                                const std::vector<std::string>& filesystems) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->units.push_back({id, serial, alias, filesystems});
}

bool ApplianceState::dasExported(long long id) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    const Impl::DasUnit* unit = impl_->findUnit(json(id));
    return unit != nullptr && unit->exported;
}

}  // namespace testing_support
