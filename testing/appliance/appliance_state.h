// The test appliance's own storage: its folders and NAS folders, tier moves,
// Quickferry transfer tasks and DAS units, kept as state that the services
// of a TestAppliance read and change, so a test can follow a task to its end
// or see a folder come and go.
//
//   testing_support::TestAppliance appliance("127.0.0.2");
//   testing_support::ApplianceState state(appliance);  // serves the services below
//   state.addDasUnit(3, "SN-3", "Media", {"exFAT", "HFS+"});
//
// Services (POST /service/nasuserapi?name=...; each needs a session, as every
// service of the appliance does). Success is 200 with {"result": 0, "data":
// ...}; a refusal is 400 with a text that ends in the appliance's code in
// parentheses: "(0x402)" for a missing or wrongly typed value (a value the
// appliance takes as a number must be a JSON number), "(0x100)" for an
// unknown folder, task or unit, "(0x410049)" for a name that exists.
// - Files: "fm_browse" {"uid", "full_path", paging} and "fm_refresh"
//   {"full_path"} list the folders below a folder ({"name", "full_path",
//   "is_folder": 1}, with "total"); "fm_create" {"full_path", "name",
//   "owner", "is_das"} makes one.
// - NAS folders below "/share/<volume>": "stor_nasfolder_add" {"vid",
//   "alias", "ftp", "nfs", "smb", "webdav", "tm_enable"} answers the new
//   {"id"}; "stor_nasfolder_set" {"id", "alias", switches?};
//   "stor_nasfolder_del" {"id"}. "nas_user_perm_list" and "stor_nas_list"
//   list them as {"id", "foldername", "fullpath", "vol_type": "Normal"}.
// - Tier moves: "stor_tier_file_change" {"uid", "user", "src_list",
//   "media_type"} answers {"task_id"} and maps the paths to the media type;
//   "stor_tier_file_change_mod" {"task_id_list", "media_type"?, "vid"?},
//   "stor_tier_file_change_cancel" {"task_id_list"} (the paths go back to
//   "HDD"); "stor_tier_file_mapping" {"full_path"} answers {"full_path",
//   "media_type"}; "stor_tier_file_ratio" {"vid"} the percentage of mapped
//   paths per media type.
// - Quickferry: "qft_list" {"uid", "domain", paging} lists the tasks as the
//   appliance reports them ("src_list" a JSON array written as text,
//   "dest_path" with its slashes escaped, "status"); "qft_update" adds a task
//   (or, with "task_id", changes one) and answers {"task_id"}; "qft_launch_new"
//   adds and starts one; "qft_launch", "qft_cancel" and "qft_remove"
//   {"task_id"}; "qft_get_progress" {"task_id_list"}: one {"task_id",
//   "progress": {"info", "percent"}} per known task, a running task moving
//   one step on each reading ("Waiting", "Running", "Done", "Cancel");
//   "qft_das_mount_lock" {"lock": a number}.
// - DAS units: "stor_das_list" lists {"id", "serial_no", "alias"};
//   "stor_das_mount" {"id"} exports a unit as the appliance's folders
//   "/DAS/das<id>_p<n>" (one per partition) and answers {"id",
//   "mountpoint": [...]}; "stor_das_umount" {"id"} gives it back;
//   "stor_das_unexport_list" {"id": a number, -1 for all} answers the mount
//   entries {"das_id", "mountpoint", "filesystem"} of exported units.
// - "stor_volume_list": the volumes {"id", "alias", "type": "Normal",
//   "mountpoint": "/share/<alias>"} and one {"id": the unit's, "type": "DAS",
//   "mountpoint"} per partition of every exported unit.
//
// All methods are thread-safe.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class TestAppliance;

class ApplianceState {
public:
    // Serves the services above on APPLIANCE (replacing handlers set for
    // them before), with one volume "Vol1" (vid 1) and its folder.
    explicit ApplianceState(TestAppliance& appliance);
    ~ApplianceState();
    ApplianceState(const ApplianceState&) = delete;
    ApplianceState& operator=(const ApplianceState&) = delete;

    // Folders of the file manager (a path such as "/share/Vol1/Media").
    bool folderExists(const std::string& path) const;
    void addFolder(const std::string& path);
    // The NAS folders as "nas_user_perm_list" lists them.
    nlohmann::json nasFolders() const;

    // How far a running task moves on each progress reading, in percent
    // (50 by default: the second reading after the launch finds it "Done").
    void setProgressStep(int percent);
    // The task as "qft_list" reports it, with its "progress"; null when there is none.
    nlohmann::json task(const std::string& taskId) const;
    // The last DAS mount lock set, if any.
    std::optional<long long> lock() const;
    // The media type a path is mapped to ("HDD" unless moved).
    std::string mediaType(const std::string& path) const;

    // A DAS unit of ID with one partition of each file system.
    void addDasUnit(long long id, const std::string& serial, const std::string& alias,
                    const std::vector<std::string>& filesystems);
    // Whether the unit is exported as appliance folders.
    bool dasExported(long long id) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace testing_support
