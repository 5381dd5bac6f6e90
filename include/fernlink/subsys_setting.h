// The host's registry of known appliances ("VeltrixSList.json" below the
// group folder), its cache, the read-only project settings and the two
// online-update files.
//
// Entries are SubsysEntry dictionaries keyed by "wwn". Passwords are plain in
// memory and enciphered in the file (AES-256-CBC, a key from the host identity). The
// file is shared by every object and process; each object keeps its own
// cache. Every change is a read-modify-write of the file under the object's
// cache lock and an advisory lock on the file, so concurrent writers never
// lose each other's changes. All methods are thread-safe.
#pragma once

#include "fernlink/fernlink_export.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class FERNLINK_API SubsysSetting {
public:
    // An empty store without file paths: reads give the (empty) cache, writes go nowhere.
    SubsysSetting();
    // A store on the files below GROUPPATH (a folder path ending in "/").
    explicit SubsysSetting(const std::string& groupPath);
    ~SubsysSetting();
    SubsysSetting(const SubsysSetting&) = delete;
    SubsysSetting& operator=(const SubsysSetting&) = delete;

    // Points the store at GROUPPATH, reads the host identity and empties the cache.
    void initWithGroupPath(const std::string& groupPath);
    // Sets the four file paths below GROUPPATH.
    void setFilePath(const std::string& groupPath);

    std::string settingFilePath() const;             // "%@utility/config/VeltrixSList.json"
    std::string projectSettingFilePath() const;      // "%@utility/config/setting.json"
    std::string onlineUpdateSWDataFilePath() const;  // "%@utility/config/onlineUpdateSWData.json"
    std::string onlineUpdateFWDataFilePath() const;  // "%@utility/config/onlineUpdateFWData.json"
    // The host identity the password key is made from; empty when it cannot be read.
    std::string hostUUID() const;

    // --- the registry -------------------------------------------------------

    // The entries after a reload from the file (a missing or unreadable file
    // leaves the cache as it is; a damaged one empties it).
    nlohmann::json getAllSubsysData();
    // The cache; reloaded only when it is empty.
    nlohmann::json getAllSubsysDataFromCache();
    // A copy of the cached entry of WWN, or nothing.
    std::optional<nlohmann::json> getSubsysInfoFromWWN(const std::string& wwn);
    // A new entry of WWN with every default key.
    nlohmann::json setDefaultSubsysData(const std::string& wwn);
    // Stores ENTRY whole, replacing the entries of its "wwn"; nothing is
    // written when an equal entry is stored.
    void setSubsysData(const nlohmann::json& entry);
    // Merges ENTRY into the stored entry of its "wwn" (given values win,
    // missing keys take the defaults); nothing is written when nothing changes.
    void updateSingleSubsysData(const nlohmann::json& entry);
    // One record per "wwn" with its "portals" built from the discovery records.
    nlohmann::json updateIPInSubsyArray(const nlohmann::json& records);
    // Merges a discovery result: addresses and model data refresh, logins,
    // mounts, task records and appliances not found stay.
    void updateAllSubsysData(const nlohmann::json& records);
    // Removes the entries of ENTRY's "wwn": 0 when one was removed, 256 otherwise
    // (nothing is written then).
    int removeSubsysData(const nlohmann::json& entry);
    // Empties the cache so the next cache read reloads.
    void cleanSubsysCache();

    // --- settings and online-update files -----------------------------------

    // The object of "setting.json" ("Setting.json" when that is missing), or an empty object.
    nlohmann::json getProjectSettingData();
    // Writes OBJECT to the software online-update file.
    void setOnlineUpdateData(const nlohmann::json& object);
    // {"SWVersionData": {}, "SWDonwloadRecord": {}}
    nlohmann::json setDefaultOnlineUpdateData();
    // Writes the default object with its two keys taken from OBJECT where present.
    void updateOnlineUpdateSWData(const nlohmann::json& object);
    // The software online-update object, or an empty object.
    nlohmann::json getSWOnlineUpdateData();
    // Writes OBJECT to the firmware online-update file.
    void updateOnlineUpdateFWData(const nlohmann::json& object);
    // The firmware online-update object, or an empty object.
    nlohmann::json getFWOnlineUpdateData();

    // --- stored passwords ---------------------------------------------------

    // Copies of the entries with their non-empty password values enciphered;
    // nothing when a value cannot be enciphered (no host identity).
    std::optional<nlohmann::json> EncryptPwdInSubsyArray(const nlohmann::json& list);
    // Copies of the entries with their non-empty password values deciphered;
    // a value that does not decipher becomes the empty text.
    nlohmann::json DescryptPwdInSubsyArray(const nlohmann::json& list);

    // The host identity, or nothing.
    std::optional<std::string> getSystemUUID();
    // The 32-character key text, or nothing without a host identity.
    std::optional<std::string> AESEncryptKey();
    // One AES-256-CBC pass with KEY's first 32 bytes. On success DEST holds
    // the output and DESTLEN its length; on failure DESTLEN is 0.
    bool AES256EncryptWithKey(std::span<const std::uint8_t> bytes, const std::string& key,
                              std::vector<std::uint8_t>& dest, std::size_t& destLen);
    bool AES256DecryptWithKey(std::span<const std::uint8_t> bytes, const std::string& key,
                              std::vector<std::uint8_t>& dest, std::size_t& destLen);
    // The stored text of PLAIN, or nothing without a host identity.
    std::optional<std::string> encryptPwd(const std::string& plain);
    // The plain text of STORED, or the empty text when it does not decipher.
    std::string descryptPwd(const std::string& stored);

private:
    struct Impl;
    struct ReadPasswords;
    // The cache after a reload: what the file holds, passwords deciphered.
    FERNLINK_LOCAL const nlohmann::json& reloadLocked();
    template <class Merge>
    FERNLINK_LOCAL void modifyRegistry(const char* what, Merge merge);
    // Deciphers every password of LIST where it stands, noting in READ (when
    // given) what the file held for the first entry of each wwn.
    FERNLINK_LOCAL void decipherInPlace(nlohmann::json& list, ReadPasswords* read);
    // LIST as the file holds it, in place: a password unchanged since READ
    // gets its stored text back, others are enciphered; each plain value
    // replaced goes to PLAINVALUES with its place, and WRITTEN (when given)
    // notes the texts as READ notes those of a file. False (and FAILED_WWN)
    // when one cannot be enciphered.
    FERNLINK_LOCAL bool storeTexts(nlohmann::json& list, const ReadPasswords* read, ReadPasswords* written,
                                   std::vector<std::pair<nlohmann::json*, nlohmann::json>>& plainValues,
                                   std::string& failedWwn);

    std::unique_ptr<Impl> d_;
};
