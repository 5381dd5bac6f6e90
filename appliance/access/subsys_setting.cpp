#include "fernlink/subsys_setting.h"

#include "appliance/access/registry_files.h"
#include "appliance/access/registry_merge.h"
#include "fernlink/ilog.h"
#include "platform/crypto/aes256_cbc.h"
#include "platform/crypto/password_cipher.h"
#include "platform/files/json_file.h"

#include <filesystem>
#include <mutex>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kRemovedNothing = 256;

// The text that stands for the host identity in log lines: it is key material.
const char* withheld(const std::optional<std::string>& value) { return value ? "(withheld)" : "(null)"; }

}  // namespace

// The password texts of the list as it was read or written: for the first
// entry of each wwn, each password key's plain value and the text the file held.
struct SubsysSetting::ReadPasswords {
    std::unordered_map<std::string, std::vector<std::tuple<std::string, json, std::string>>> byWwn;
    // Whether a stored text stands for the empty password (one that did not
    // decipher): only then is an empty value looked up.
    bool emptyPlain = false;
};

struct SubsysSetting::Impl {
    mutable std::mutex mutex;  // the cache lock: guards everything below
    json subsysList = json::array();  // the cache, passwords plain
    std::string settingFilePath;
    std::string projectSettingFilePath;
    std::string onlineUpdateSWDataFilePath;
    std::string onlineUpdateFWDataFilePath;
    platform::crypto::PasswordCipher cipher;
    // The registry file the cache is the content of, and the stored texts of
    // its passwords; nothing known when the cache may differ from it.
    platform::KnownFile source;
    ReadPasswords sourceTexts;

    void forgetSource() {
        source.forget();
        sourceTexts = {};
    }
};

SubsysSetting::SubsysSetting() : d_(std::make_unique<Impl>()) {}

SubsysSetting::SubsysSetting(const std::string& groupPath) : SubsysSetting() { initWithGroupPath(groupPath); }

SubsysSetting::~SubsysSetting() = default;

void SubsysSetting::initWithGroupPath(const std::string& groupPath) {
    setFilePath(groupPath);
    d_->cipher.hostUUID();
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->subsysList = json::array();
    d_->forgetSource();
}

void SubsysSetting::setFilePath(const std::string& groupPath) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->settingFilePath = groupPath + "utility/config/VeltrixSList.json";
    d_->projectSettingFilePath = groupPath + "utility/config/setting.json";
    d_->onlineUpdateSWDataFilePath = groupPath + "utility/config/onlineUpdateSWData.json";
    d_->onlineUpdateFWDataFilePath = groupPath + "utility/config/onlineUpdateFWData.json";
    d_->forgetSource();
}

std::string SubsysSetting::settingFilePath() const {
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->settingFilePath;
}
std::string SubsysSetting::projectSettingFilePath() const {
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->projectSettingFilePath;
}
std::string SubsysSetting::onlineUpdateSWDataFilePath() const {
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->onlineUpdateSWDataFilePath;
}
std::string SubsysSetting::onlineUpdateFWDataFilePath() const {
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->onlineUpdateFWDataFilePath;
}
std::string SubsysSetting::hostUUID() const { return d_->cipher.hostUUID().value_or(""); }

// --- the registry -----------------------------------------------------------

const json& SubsysSetting::reloadLocked() {
    fernlink::FileRead read{fernlink::FileState::Missing, json()};
    if (!d_->settingFilePath.empty()) read = fernlink::readRegistryFile(d_->settingFilePath);
    if (read.state == fernlink::FileState::Parsed)
        d_->subsysList = DescryptPwdInSubsyArray(read.value);
    else if (read.state == fernlink::FileState::Damaged)
        d_->subsysList = json::array();
    d_->forgetSource();  // read without the file's lock: the next update reads again
    return d_->subsysList;
}

namespace {

// The text "wwn" of ENTRY where it stands, or null.
const std::string* wwnOf(const json& entry) {
    auto it = entry.find("wwn");
    return it != entry.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

void SubsysSetting::decipherInPlace(json& list, ReadPasswords* read) {
    if (!list.is_array()) return;
    for (json& entry : list) {
        if (!entry.is_object()) continue;
        // The texts of the first entry of each wwn that holds any.
        std::vector<std::tuple<std::string, json, std::string>>* texts = nullptr;
        bool looked = false;
        for (std::string_view keyView : fernlink::kPasswordKeys) {
            auto it = entry.find(keyView);
            if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) continue;
            std::string stored = it->get<std::string>();
            *it = d_->cipher.decrypt(stored).value_or("");
            if (read && !looked) {
                looked = true;
                if (const std::string* wwn = wwnOf(entry)) {
                    auto [at, first] = read->byWwn.try_emplace(*wwn);
                    if (first) texts = &at->second;
                }
            }
            if (texts) {
                if (it->get_ref<const std::string&>().empty()) read->emptyPlain = true;
                texts->emplace_back(std::string(keyView), *it, std::move(stored));
            }
        }
    }
}

bool SubsysSetting::storeTexts(json& list, const ReadPasswords* read, ReadPasswords* written,
                               std::vector<std::pair<json*, json>>& plainValues, std::string& failedWwn) {
    for (json& entry : list) {
        if (!entry.is_object()) continue;
        const std::string* wwn = nullptr;
        bool looked = false;
        const std::vector<std::tuple<std::string, json, std::string>>* texts = nullptr;
        std::vector<std::tuple<std::string, json, std::string>>* noted = nullptr;
        bool noteLooked = false;
        for (std::string_view keyView : fernlink::kPasswordKeys) {
            auto it = entry.find(keyView);
            if (it == entry.end() || !it->is_string()) continue;
            // An empty value is stored empty unless the file held a text for it.
            if (it->get_ref<const std::string&>().empty() && !(read && read->emptyPlain)) continue;
            if (!looked) {
                looked = true;
                wwn = wwnOf(entry);
                if (!wwn) break;  // an entry without a wwn is stored as it is
                if (read)
                    if (auto at = read->byWwn.find(*wwn); at != read->byWwn.end()) texts = &at->second;
            }
            // The stored text of every password the caller did not change is
            // kept (also one that did not decipher).
            const std::string* stored = nullptr;
            if (texts)
                for (const auto& [readKey, plainValue, storedText] : *texts)
                    if (readKey == keyView && plainValue == *it) stored = &storedText;
            std::string text;
            if (stored) {
                text = *stored;
            } else if (!it->get_ref<const std::string&>().empty()) {
                auto cipherText = d_->cipher.encrypt(it->get_ref<const std::string&>());
                if (!cipherText) {
                    failedWwn = *wwn;
                    return false;
                }
                text = std::move(*cipherText);
            } else {
                continue;  // empty, and stored empty
            }
            json plain = std::exchange(*it, json(text));
            if (written && !noteLooked) {
                noteLooked = true;
                auto [at, first] = written->byWwn.try_emplace(*wwn);
                if (first) noted = &at->second;
            }
            if (noted) {
                if (plain.get_ref<const std::string&>().empty()) written->emptyPlain = true;
                noted->emplace_back(std::string(keyView), plain, std::move(text));
            }
            plainValues.emplace_back(&*it, std::move(plain));
        }
    }
    return true;
}

template <class Merge>
void SubsysSetting::modifyRegistry(const char* what, Merge merge) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (d_->settingFilePath.empty()) return;
    // While the file is still the one the cache holds (checked under the
    // file's lock), the cache is merged and nothing is read; otherwise one
    // parse and one decipher pass in place. Then a merge in place, and the
    // stored texts of the passwords put in for the write and taken out again
    // after it: the list is never copied.
    json list;
    ReadPasswords texts;
    std::vector<std::pair<json*, json>> plainValues;
    bool refresh = false;      // LIST and TEXTS are what the file holds
    bool fromDamaged = false;  // ... of a damaged file, which is kept aside before a write
    bool changed = false;      // the merge changed the list
    const bool written = fernlink::updateRegistryFile(
        d_->settingFilePath,
        [&](fernlink::FileRead& read) -> const json* {
            const bool unchanged = read.state == fernlink::FileState::Unchanged;
            const bool parsed = read.state == fernlink::FileState::Parsed;
            plainValues.clear();
            ReadPasswords passwords;
            if (unchanged) {
                list = std::move(d_->subsysList);
                passwords = std::move(d_->sourceTexts);
            } else {
                list = parsed ? std::move(read.value) : json::array();
                decipherInPlace(list, &passwords);
            }
            fromDamaged = read.state == fernlink::FileState::Damaged;
            refresh = unchanged || parsed || fromDamaged;
            changed = merge(list);
            if (!changed) {
                texts = std::move(passwords);
                return nullptr;
            }
            texts = {};
            std::string failedWwn;
            if (!storeTexts(list, &passwords, &texts, plainValues, failedWwn)) {
                iLog_tell(3, __FILE__, __LINE__, platform::logwriter::SpacedName(what).c_str(),
                          "cannot encipher the passwords of wwn %@ (no host identity); registry not written",
                          failedWwn);
                return nullptr;
            }
            return &list;
        },
        &d_->source);
    for (auto& [slot, plain] : plainValues) *slot = std::move(plain);
    if (written) {
        d_->subsysList = std::move(list);
        d_->sourceTexts = std::move(texts);
    } else if (changed) {
        // Merged but not written (a full disk): the cache holds what the file
        // still holds, never the update that was not stored.
        d_->subsysList = json::array();
        reloadLocked();
    } else if (refresh) {
        d_->subsysList = std::move(list);
        d_->sourceTexts = std::move(texts);
        if (fromDamaged) d_->forgetSource();
    } else {
        d_->forgetSource();
    }
    if (!d_->source.known()) d_->sourceTexts = {};
}

json SubsysSetting::getAllSubsysData() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    return reloadLocked();
}

json SubsysSetting::getAllSubsysDataFromCache() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (d_->subsysList.empty()) reloadLocked();
    return d_->subsysList;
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
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (d_->settingFilePath.empty()) return kRemovedNothing;
    // Entries as stored: the kept ones are written back with their texts untouched.
    json kept;
    d_->forgetSource();  // the entries are taken as stored, from the file
    const bool written = fernlink::updateRegistryFile(d_->settingFilePath, [&](const fernlink::FileRead& read) -> const json* {
        if (read.state != fernlink::FileState::Parsed) return nullptr;
        std::optional<json> next = fernlink::withoutEntry(read.value, *wwn);
        if (!next) return nullptr;
        kept = std::move(*next);
        return &kept;
    });
    if (!written) return kRemovedNothing;
    d_->subsysList = DescryptPwdInSubsyArray(kept);
    iLog_tell(1, __FILE__, __LINE__, ILOG_FUNCTION, "removed wwn %@", *wwn);
    return 0;
}

void SubsysSetting::cleanSubsysCache() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->subsysList = json::array();
    d_->forgetSource();
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "_subsysList = %@", d_->subsysList);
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
    json out = list;
    std::vector<std::pair<json*, json>> plainValues;
    std::string failedWwn;
    if (!storeTexts(out, nullptr, nullptr, plainValues, failedWwn)) return std::nullopt;
    return out;
}

json SubsysSetting::DescryptPwdInSubsyArray(const json& list) {
    if (!list.is_array()) return json::array();
    json out = list;
    decipherInPlace(out, nullptr);
    return out;
}

std::optional<std::string> SubsysSetting::getSystemUUID() {
    auto uuid = d_->cipher.hostUUID();
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "platfromUUID = %s", withheld(uuid));
    return uuid;
}

std::optional<std::string> SubsysSetting::AESEncryptKey() { return d_->cipher.keyText(); }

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

std::optional<std::string> SubsysSetting::encryptPwd(const std::string& plain) { return d_->cipher.encrypt(plain); }

std::string SubsysSetting::descryptPwd(const std::string& stored) { return d_->cipher.decrypt(stored).value_or(""); }
