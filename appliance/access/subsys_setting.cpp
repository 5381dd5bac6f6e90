#include "fernlink/subsys_setting.h"

#include "appliance/access/registry_files.h"
#include "appliance/access/registry_merge.h"
#include "fernlink/ilog.h"
#include "platform/crypto/aes256_cbc.h"

#include <filesystem>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kRemovedNothing = 256;

// The text that stands for the host identity in log lines: it is key material.
const char* withheld(const std::optional<std::string>& value) { return value ? "(withheld)" : "(null)"; }

}  // namespace

SubsysSetting::SubsysSetting() = default;

SubsysSetting::SubsysSetting(const std::string& groupPath) { initWithGroupPath(groupPath); }

void SubsysSetting::initWithGroupPath(const std::string& groupPath) {
    setFilePath(groupPath);
    cipher_.hostUUID();
    std::lock_guard<std::mutex> lock(mutex_);
    subsysList_ = json::array();
}

void SubsysSetting::setFilePath(const std::string& groupPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    settingFilePath_ = groupPath + "utility/config/VeltrixSList.json";
    projectSettingFilePath_ = groupPath + "utility/config/setting.json";
    onlineUpdateSWDataFilePath_ = groupPath + "utility/config/onlineUpdateSWData.json";
    onlineUpdateFWDataFilePath_ = groupPath + "utility/config/onlineUpdateFWData.json";
}

std::string SubsysSetting::settingFilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settingFilePath_;
}
std::string SubsysSetting::projectSettingFilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return projectSettingFilePath_;
}
std::string SubsysSetting::onlineUpdateSWDataFilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return onlineUpdateSWDataFilePath_;
}
std::string SubsysSetting::onlineUpdateFWDataFilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return onlineUpdateFWDataFilePath_;
}
std::string SubsysSetting::hostUUID() const { return cipher_.hostUUID().value_or(""); }

// --- the registry -----------------------------------------------------------

const json& SubsysSetting::reloadLocked() {
    fernlink::FileRead read{fernlink::FileState::Missing, json()};
    if (!settingFilePath_.empty()) read = fernlink::readRegistryFile(settingFilePath_);
    if (read.state == fernlink::FileState::Parsed)
        subsysList_ = DescryptPwdInSubsyArray(read.value);
    else if (read.state == fernlink::FileState::Damaged)
        subsysList_ = json::array();
    return subsysList_;
}

// The password texts of the list as it was read: for the first entry of
// each wwn, each password key's plain value and the text the file held.
struct SubsysSetting::ReadPasswords {
    std::unordered_map<std::string, std::vector<std::tuple<std::string, json, std::string>>> byWwn;
};

void SubsysSetting::decipherInPlace(json& list, ReadPasswords* read) {
    if (!list.is_array()) return;
    for (json& entry : list) {
        if (!entry.is_object()) continue;
        std::vector<std::tuple<std::string, json, std::string>>* texts = nullptr;
        if (read) {
            if (auto wwn = fernlink::entryWwn(entry)) {
                auto [at, first] = read->byWwn.try_emplace(std::move(*wwn));
                if (first) texts = &at->second;
            }
        }
        for (std::string_view keyView : fernlink::kPasswordKeys) {
            auto it = entry.find(std::string(keyView));
            if (it == entry.end() || !it->is_string()) continue;
            std::string stored = it->get<std::string>();
            if (!stored.empty()) *it = cipher_.decrypt(stored).value_or("");
            if (texts) texts->emplace_back(std::string(keyView), *it, std::move(stored));
        }
    }
}

std::optional<json> SubsysSetting::encipherForFile(const json& plainList, const ReadPasswords* read,
                                                   std::string& failedWwn) {
    json out = json::array();
    for (json entry : plainList) {
        const auto wwn = fernlink::entryWwn(entry);
        if (!wwn) {
            out.push_back(std::move(entry));
            continue;
        }
        // The stored text of every password the caller did not change is
        // kept (also one that did not decipher).
        static const std::vector<std::tuple<std::string, json, std::string>> kNone;
        const auto* texts = &kNone;
        if (read)
            if (auto at = read->byWwn.find(*wwn); at != read->byWwn.end()) texts = &at->second;
        for (std::string_view keyView : fernlink::kPasswordKeys) {
            const std::string key(keyView);
            auto it = entry.find(key);
            if (it == entry.end() || !it->is_string()) continue;
            bool kept = false;
            for (const auto& [readKey, plainValue, storedText] : *texts) {
                if (readKey != key || plainValue != *it) continue;
                *it = storedText;
                kept = true;
            }
            if (kept || it->get_ref<const std::string&>().empty()) continue;
            auto cipherText = cipher_.encrypt(it->get_ref<const std::string&>());
            if (!cipherText) {
                failedWwn = *wwn;
                return std::nullopt;
            }
            *it = *cipherText;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

template <class Merge>
void SubsysSetting::modifyRegistry(const char* what, Merge merge) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (settingFilePath_.empty()) return;
    // One parse, one decipher pass in place, a merge in place and one
    // encipher pass into the list that is written: the whole list is copied
    // once, for the file, while the plain one becomes the cache.
    json plain;
    bool refresh = false, toWrite = false;
    const bool written = fernlink::updateRegistryFile(settingFilePath_, [&](fernlink::FileRead& read) {
        const bool parsed = read.state == fernlink::FileState::Parsed;
        refresh = parsed || read.state == fernlink::FileState::Damaged;  // what was read becomes the cache
        toWrite = false;
        json list = parsed ? std::move(read.value) : json::array();
        ReadPasswords passwords;
        decipherInPlace(list, &passwords);
        if (!merge(list)) {
            plain = std::move(list);
            return std::optional<json>();
        }
        std::string failedWwn;
        std::optional<json> enciphered = encipherForFile(list, &passwords, failedWwn);
        if (!enciphered) {
            iLog_tell(3, __FILE__, __LINE__, platform::logwriter::SpacedName(what).c_str(),
                      "cannot encipher the passwords of wwn %@ (no host identity); registry not written", failedWwn);
            refresh = false;  // the merged list was not written: the cache stays as it was
            return enciphered;
        }
        plain = std::move(list);
        toWrite = true;
        return enciphered;
    });
    if (written) {
        subsysList_ = std::move(plain);
    } else if (toWrite) {
        // The merged list could not be written (a full disk): the cache holds
        // what the file still holds, never the update that was not stored.
        subsysList_ = json::array();
        reloadLocked();
    } else if (refresh) {
        subsysList_ = std::move(plain);
    }
}

json SubsysSetting::getAllSubsysData() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reloadLocked();
}

json SubsysSetting::getAllSubsysDataFromCache() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (subsysList_.empty()) reloadLocked();
    return subsysList_;
}

std::optional<json> SubsysSetting::getSubsysInfoFromWWN(const std::string& wwn) {
    for (json& entry : getAllSubsysDataFromCache())
        if (fernlink::entryWwn(entry) == wwn) return std::move(entry);
    return std::nullopt;
}

json SubsysSetting::setDefaultSubsysData(const std::string& wwn) { return fernlink::defaultSubsysEntry(wwn); }

void SubsysSetting::setSubsysData(const json& entry) {
    modifyRegistry(__func__, [&](json& list) { return fernlink::storeWholeEntry(list, entry); });
}

void SubsysSetting::updateSingleSubsysData(const json& entry) {
    modifyRegistry(__func__, [&](json& list) {
        auto merged = fernlink::mergeSingleEntry(list, entry);
        return merged && fernlink::storeWholeEntry(list, *merged);
    });
}

json SubsysSetting::updateIPInSubsyArray(const json& records) {
    return records.is_array() ? fernlink::collectPortals(records) : json::array();
}

void SubsysSetting::updateAllSubsysData(const json& records) {
    if (!records.is_array()) return;
    modifyRegistry(__func__, [&](json& list) {
        auto merged = fernlink::mergeDiscovery(list, records);
        if (merged) list = std::move(*merged);
        return merged.has_value();
    });
}

int SubsysSetting::removeSubsysData(const json& entry) {
    const auto wwn = fernlink::entryWwn(entry);
    if (!wwn) return kRemovedNothing;
    std::lock_guard<std::mutex> lock(mutex_);
    if (settingFilePath_.empty()) return kRemovedNothing;
    // Entries as stored: the kept ones are written back with their texts untouched.
    json kept;
    const bool written = fernlink::updateRegistryFile(settingFilePath_, [&](const fernlink::FileRead& read) {
        std::optional<json> next;
        if (read.state == fernlink::FileState::Parsed) next = fernlink::withoutEntry(read.value, *wwn);
        if (next) kept = *next;
        return next;
    });
    if (!written) return kRemovedNothing;
    subsysList_ = DescryptPwdInSubsyArray(kept);
    iLog_tell(1, __FILE__, __LINE__, ILOG_FUNCTION, "removed wwn %@", *wwn);
    return 0;
}

void SubsysSetting::cleanSubsysCache() {
    std::lock_guard<std::mutex> lock(mutex_);
    subsysList_ = json::array();
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "_subsysList = %@", subsysList_);
}

// --- settings and online-update files --------------------------------------

json SubsysSetting::getProjectSettingData() {
    const std::string path = projectSettingFilePath();
    if (path.empty()) return json::object();
    fernlink::FileRead read = fernlink::readSettingsFile(path);
    if (read.state == fernlink::FileState::Missing)
        read = fernlink::readSettingsFile((fs::path(path).parent_path() / "Setting.json").string());
    if (read.state != fernlink::FileState::Parsed || !read.value.is_object()) return json::object();
    return read.value;
}

void SubsysSetting::setOnlineUpdateData(const json& object) {
    const std::string path = onlineUpdateSWDataFilePath();
    if (!path.empty()) fernlink::writeSettingsFile(path, object);
}

json SubsysSetting::setDefaultOnlineUpdateData() {
    return {{"SWVersionData", json::object()}, {"SWDonwloadRecord", json::object()}};
}

void SubsysSetting::updateOnlineUpdateSWData(const json& object) {
    json data = setDefaultOnlineUpdateData();
    if (object.is_object()) {
        for (const char* key : {"SWVersionData", "SWDonwloadRecord"})
            if (auto it = object.find(key); it != object.end() && !it->is_null()) data[key] = *it;
    }
    setOnlineUpdateData(data);
}

json SubsysSetting::getSWOnlineUpdateData() {
    const std::string path = onlineUpdateSWDataFilePath();
    if (path.empty()) return json::object();
    fernlink::FileRead read = fernlink::readSettingsFile(path);
    return read.state == fernlink::FileState::Parsed && read.value.is_object() ? read.value : json::object();
}

void SubsysSetting::updateOnlineUpdateFWData(const json& object) {
    const std::string path = onlineUpdateFWDataFilePath();
    if (!path.empty()) fernlink::writeSettingsFile(path, object);
}

json SubsysSetting::getFWOnlineUpdateData() {
    const std::string path = onlineUpdateFWDataFilePath();
    if (path.empty()) return json::object();
    fernlink::FileRead read = fernlink::readSettingsFile(path);
    return read.state == fernlink::FileState::Parsed && read.value.is_object() ? read.value : json::object();
}

// --- stored passwords -------------------------------------------------------

std::optional<json> SubsysSetting::EncryptPwdInSubsyArray(const json& list) {
    if (!list.is_array()) return json::array();
    std::string failedWwn;
    return encipherForFile(list, nullptr, failedWwn);
}

json SubsysSetting::DescryptPwdInSubsyArray(const json& list) {
    if (!list.is_array()) return json::array();
    json out = list;
    decipherInPlace(out, nullptr);
    return out;
}

std::optional<std::string> SubsysSetting::getSystemUUID() {
    auto uuid = cipher_.hostUUID();
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "platfromUUID = %s", withheld(uuid));
    return uuid;
}

std::optional<std::string> SubsysSetting::AESEncryptKey() { return cipher_.keyText(); }

namespace {

bool onePass(bool encrypt, std::span<const std::uint8_t> bytes, const std::string& key,
             std::vector<std::uint8_t>& dest, std::size_t& destLen) {
    destLen = 0;
    const auto keyBytes = platform::crypto::passwordKeyBytes(key);
    auto out = encrypt ? platform::crypto::aes256CbcEncrypt(keyBytes, bytes)
                       : platform::crypto::aes256CbcDecrypt(keyBytes, bytes);
    if (!out) return false;
    dest = std::move(*out);
    destLen = dest.size();
    return true;
}

}  // namespace

bool SubsysSetting::AES256EncryptWithKey(std::span<const std::uint8_t> bytes, const std::string& key,
                                         std::vector<std::uint8_t>& dest, std::size_t& destLen) {
    return onePass(true, bytes, key, dest, destLen);
}

bool SubsysSetting::AES256DecryptWithKey(std::span<const std::uint8_t> bytes, const std::string& key,
                                         std::vector<std::uint8_t>& dest, std::size_t& destLen) {
    return onePass(false, bytes, key, dest, destLen);
}

std::optional<std::string> SubsysSetting::encryptPwd(const std::string& plain) { return cipher_.encrypt(plain); }

std::string SubsysSetting::descryptPwd(const std::string& stored) { return cipher_.decrypt(stored).value_or(""); }
