// Fernlink_Curl::unmountVolume: the disk unmount with its bounded wait, and
// the unmount of all of an appliance's shares with it.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "appliance/access/fernlink_curl_impl.h"
#include "fernlink/ilog.h"
#include "fernlink/url_encoding.h"
#include "platform/volumes/volume_services.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

using nlohmann::json;
using namespace fernlink;

namespace {

constexpr int kPasses = 50;
constexpr std::chrono::seconds kPass{1};
constexpr std::chrono::milliseconds kPause{200};

// The answer of one unmount: written once by unmount_done, read by the
// waiter. The callback holds it too, so an answer after the wait writes
// into a buffer that is still alive.
struct UnmountAnswerBuffer {
    std::mutex mutex;
    std::condition_variable answered;
    char text[64] = {};
};

void unmount_done(platform::UnmountAnswer answer, UnmountAnswerBuffer& buffer) {
    const bool dissenter = answer == platform::UnmountAnswer::Refused;
    {
        std::lock_guard<std::mutex> lock(buffer.mutex);
        if (buffer.text[0] == '\0') std::strcpy(buffer.text, dissenter ? "fail" : "ok");
    }
    buffer.answered.notify_all();
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              dissenter ? "unmount_done dissenter is not nil" : "unmount_done dissenter is nil");
}

// The appliance list's hiding and deletion unmount the shares with this.
const bool kUnmountHookSet = (setUnmountAllNASVolumeHook(&unmountAllShares), true);

}  // namespace

int Fernlink_Curl::unmountVolume(const std::string& mountPath, bool background) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "==========  unmountVolume start, mountpath = %@ ==========",
              mountPath);
    const std::string path = URLDecodedString(mountPath);
    const std::shared_ptr<platform::VolumeServices> services = platform::volumeServices();
    int err = 0;
    if (background) {
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "umount TimeMachine=%@ ", mountPath);
        services->unmountDisk(path, [](platform::UnmountAnswer) {});
        d_->clock->sleepFor(std::chrono::seconds(1));
    } else {
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "umount mountpath=%@ ", mountPath);
        auto buffer = std::make_shared<UnmountAnswerBuffer>();
        const bool asked =
            services->unmountDisk(path, [buffer](platform::UnmountAnswer answer) { unmount_done(answer, *buffer); });
        for (long pass = 0; asked && pass < kPasses; ++pass) {
            std::unique_lock<std::mutex> lock(buffer->mutex);
            const bool done = d_->clock->waitFor(buffer->answered, lock, kPass, [&] { return buffer->text[0] != '\0'; });
            iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "%ld. CFRunLoopRunInMode, buffer = %s", pass, buffer->text);
            if (done) {
                err = std::strcmp(buffer->text, "ok") == 0 ? 0 : static_cast<int>(kCannotUnmountDisk);
                break;
            }
            lock.unlock();
            d_->clock->sleepFor(kPause);
        }
    }
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "==========  unmountVolume end, err = %d ==========", err);
    return err;
}

json fernlink::unmountAllShares(Fernlink_Curl& client, const json& input) {
    logStartAndInput("unmountAllNASVolume", input);
    std::int64_t result = kNoError;
    json handled = json::array();
    const std::string wwn = textOf(input, "wwn");
    if (!wwn.empty()) {
        client.mergeVolumeList(input);
        client.updateMountPoint(input);
        const std::optional<json> entry = client.getSubsysInfoFromWWN(wwn);
        if (entry && entry->contains("wwn") && entry->contains("mount_volume")) {
            const std::vector<MountedVolume> table = currentMountTable();
            const json& records = (*entry)["mount_volume"];
            for (json record : records.is_array() ? records : json::array()) {
                if (!record.is_object()) continue;
                if (integerValue(record.value("mount_status", json(0))) == 0) continue;
                std::int64_t code = kNoError;
                if (!hasValue(record, "mount_point")) {
                    code = kCannotUnmountDisk;  // recorded as mounted, with no place to unmount
                } else if (const auto path = shareUnmountPath(record, table)) {
                    code = client.unmountVolume(URLEncodedString(*path), false);
                }
                record["mount_status"] = 0;
                record["mount_result"] = code;
                record["mount_resultStr"] = Fernlink_Curl::errorDesc(code);
                if (code != kNoError) result = kCannotUnmountDisk;
                handled.push_back(std::move(record));
            }
        }
    }
    json reply = nasReply(result, Fernlink_Curl::errorDesc(result), handled);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "retDict = %@", reply);
    logEndLine("unmountAllNASVolume");
    return reply;
}
