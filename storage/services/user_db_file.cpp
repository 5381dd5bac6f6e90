// The user database file "userdb.xml".
#include "tidecore/user_mgt.h"

#include "tidecore/result_codes.h"

#include "storage/decode/c_boundary.h"
#include "storage/services/new_file.h"
#include "storage/services/password_hash.h"
#include "storage/services/user_mgt_state.h"
#include "storage/services/xml_tree.h"

#include "platform/files/fd_io.h"
#include "platform/files/json_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tidecore::services {
namespace {

using namespace xmltree;

constexpr uint8_t kFirstSeverity = 2;
constexpr uint8_t kLastSeverity = 7;
constexpr uint8_t kDefaultSeverity = 5;
constexpr const char* kAdminEmail = "administrator@localhost";

unsigned decimal(std::string_view text) {
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string path() {
    char buffer[512];
    getUserdbFileName(buffer);
    return buffer;
}

// The class ids of a "filterSC" text: decimal numbers joined by commas.
void readFilter(const xmlNode* filter, UserEmailPreference& preference) {
    const std::string ids = valueOf(filter);
    if (ids.empty()) return;
    xmlChar* attribute = xmlGetProp(filter, xml("severity"));
    const unsigned severity = attribute ? decimal(reinterpret_cast<const char*>(attribute)) : 0;
    xmlFree(attribute);
    size_t start = 0;
    for (unsigned n = 0; n < USER_MGT_FILE_CLASSES && start <= ids.size(); ++n) {
        size_t comma = ids.find(',', start);
        if (comma == std::string::npos) comma = ids.size();
        const unsigned id = decimal(std::string_view(ids).substr(start, comma - start));
        if (id >= 1 && id <= USER_MGT_EVENT_CLASSES) preference.thresholds[id - 1] = static_cast<uint8_t>(severity);
        start = comma + 1;
    }
}

void readUser(const xmlNode* user, UserDatabase& db) {
    const unsigned index = db.userCount;
    UserRecord& record = db.users[index];
    record = UserRecord{};
    record.enabled = 1;
    for (const xmlNode* e = child(user, "account") ? child(user, "account")->children : nullptr; e; e = e->next)
        if (e->type == XML_ELEMENT_NODE)
            getUserdbValue(reinterpret_cast<const char*>(e->name), valueOf(e).c_str(), &db, index);
    const xmlNode* filters = child(user, "eventFilters");
    record.emailPreference.enableNotify = valueOf(child(filters, "enableNotify")) == "true" ? 1 : 0;
    std::fill(std::begin(record.emailPreference.thresholds), std::end(record.emailPreference.thresholds),
              USER_MGT_NO_THRESHOLD);
    record.emailPreference.word = 0;
    for (const xmlNode* f = child(child(filters, "bySeverityClass"), "filterSC"); f; f = f->next)
        if (named(f, "filterSC")) readFilter(f, record.emailPreference);
    db.userCount = static_cast<uint8_t>(index + 1);
}

uint32_t read(UserDatabase& db, const std::string& file) {
    const auto text = platform::readWholeFile(file);
    Doc doc = text ? parse(*text) : Doc(nullptr, xmlFreeDoc);
    if (!doc) return I2_RC_XML_PARSER_ERROR;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!named(root, "userDatabase")) return I2_RC_XML_UNEXPECTED_ROOT;
    db.userCount = 0;
    for (const xmlNode* e = child(root, "overall") ? child(root, "overall")->children : nullptr; e; e = e->next)
        if (e->type == XML_ELEMENT_NODE)
            getUserdbValue(reinterpret_cast<const char*>(e->name), valueOf(e).c_str(), &db, 0);
    for (const xmlNode* u = child(child(root, "repository"), "user"); u && db.userCount < USER_MGT_MAX_USERS;
         u = u->next)
        if (named(u, "user")) readUser(u, db);
    return 0;
}

std::string classList(const UserEmailPreference& preference, uint8_t severity) {
    std::string out;
    for (unsigned id = 1; id <= USER_MGT_EVENT_CLASSES; ++id) {
        const bool listed = id <= USER_MGT_FILE_CLASSES ? preference.thresholds[id - 1] == severity
                                                        : severity == kDefaultSeverity;
        if (listed) out += (out.empty() ? "" : ",") + std::to_string(id);
    }
    return out;
}

std::string elementText(const char* element, const UserDatabase& db, unsigned index) {
    char text[128] = {};
    setUserdbValue(element, text, &db, index);
    return text;
}

void addUser(xmlNode* repository, const UserDatabase& db, unsigned index) {
    xmlNode* user = xmlNewChild(repository, nullptr, xml("user"), nullptr);
    xmlNode* account = xmlNewChild(user, nullptr, xml("account"), nullptr);
    for (const char* element : {"name", "enabled", "fullName", "password", "email", "userGroupId"})
        addValue(account, element, elementText(element, db, index));
    const UserEmailPreference& preference = db.users[index].emailPreference;
    xmlNode* filters = xmlNewChild(user, nullptr, xml("eventFilters"), nullptr);
    addValue(filters, "enableNotify", preference.enableNotify == 1 ? "true" : "false");
    xmlNode* bySeverity = xmlNewChild(filters, nullptr, xml("bySeverityClass"), nullptr);
    for (uint8_t severity = kFirstSeverity; severity <= kLastSeverity; ++severity) {
        xmlNode* filter = addValue(bySeverity, "filterSC", classList(preference, severity));
        xmlNewProp(filter, xml("severity"), xml(std::to_string(severity).c_str()));
    }
    addValue(xmlNewChild(filters, nullptr, xml("byEventID"), nullptr), "filterID", "");
}

// The file of a new database: the administrator with the default password.
std::string defaultFileText() {
    UserDatabase db{};
    setField(db.version, "1.0");
    db.maxUser = USER_MGT_MAX_USERS;
    db.userCount = 1;
    UserRecord& admin = db.users[0];
    setField(admin.name, "administrator");
    setField(admin.displayName, "Super user");
    setField(admin.storedPassword, hashPassword(defaultAdminPassword()));
    setField(admin.email, kAdminEmail);
    admin.privilege = USER_PRIVILEGE_SUPER;
    admin.enabled = 1;
    std::fill(std::begin(admin.emailPreference.thresholds), std::end(admin.emailPreference.thresholds),
              kDefaultSeverity);
    xmlNode* root = nullptr;
    Doc doc = newDocument("userDatabase", &root);
    xmlNode* overall = xmlNewChild(root, nullptr, xml("overall"), nullptr);
    addValue(overall, "version", "1.0");
    addValue(overall, "useEncryption", "true");
    addValue(overall, "encryptionKey", "notused");
    addValue(overall, "lastUpdateTime", "0");
    addValue(overall, "maxUser", "16");
    addValue(overall, "numOfUser", "1");
    addUser(xmlNewChild(root, nullptr, xml("repository"), nullptr), db, 0);
    auto text = documentText(doc.get());
    if (!text) throw std::bad_alloc();
    return *text;
}

uint32_t write(const UserDatabase& db) {
    return rewriteFile(path(), "userDatabase", [&](xmlNode* root) {
        for (xmlNode* e = child(root, "overall") ? child(root, "overall")->children : nullptr; e; e = e->next) {
            if (e->type != XML_ELEMENT_NODE) continue;
            // "encryptionKey" and "lastUpdateTime" keep their text.
            for (const char* known : {"version", "useEncryption", "maxUser", "numOfUser"})
                if (named(e, known)) setValue(e, elementText(known, db, 0));
        }
        if (xmlNode* old = child(root, "repository")) {
            xmlUnlinkNode(old);
            xmlFreeNode(old);
        }
        xmlNode* repository = xmlNewChild(root, nullptr, xml("repository"), nullptr);
        for (unsigned i = 0; i < std::min<unsigned>(db.userCount, USER_MGT_MAX_USERS); ++i)
            addUser(repository, db, i);
        return 0u;
    });
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

void getUserdbFileName(char* out) {
    if (!out) return;
    const char* folder = std::getenv("SW_CONF_PATH");
    if (folder)
        std::snprintf(out, 512, "%s/%s", folder, "userdb.xml");
    else
        std::snprintf(out, 512, "%s", "userdb.xml");
}

uint32_t createUserdb(UserDatabase* db, uint8_t* created) {
    if (!created) return 256;
    if (!db) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&]() -> uint32_t {
        const std::string file = path();
        *created = 0;
        if (!platform::readWholeFile(file)) {
            if (!writeNewFile(file, defaultFileText()) && errno != EEXIST) return I2_RC_OPERATION_FAILED;
            *created = 1;
        }
        return read(*db, file);
    });
}

uint32_t readUserdb(UserDatabase* db, const char* file) {
    if (!db || !file) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&] { return read(*db, file); });
}

uint32_t writeUserdb(const UserDatabase* db) {
    if (!db) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&] { return write(*db); });
}

void getUserdbValue(const char* element, const char* text, UserDatabase* db, uint32_t index) {
    if (!element || !text || !db || index >= USER_MGT_MAX_USERS) return;
    std::string_view value(text);
    if (value == "(null)") value = {};
    const std::string_view name(element);
    UserRecord& user = db->users[index];
    if (name == "maxUser") db->maxUser = static_cast<uint8_t>(decimal(value));
    else if (name == "version") setField(db->version, value, 7);
    else if (name == "enabled") user.enabled = value == "true" ? 1 : 0;
    else if (name == "name") setField(user.name, value, 31);
    else if (name == "fullName") setField(user.displayName, value, 39);
    else if (name == "password") setField(user.storedPassword, value, 96);
    else if (name == "email") setField(user.email, value, 47);
    else if (name == "userGroupId") user.privilege = static_cast<uint8_t>(decimal(value));
}

void setUserdbValue(const char* element, char* text, const UserDatabase* db, uint32_t index) {
    if (!element || !text || !db || index >= USER_MGT_MAX_USERS) return;
    const std::string_view name(element);
    const UserRecord& user = db->users[index];
    std::string value;
    if (name == "useEncryption") value = "FALSE";
    else if (name == "version") value = fieldView(db->version);
    else if (name == "numOfUser") value = std::to_string(db->userCount);
    else if (name == "maxUser") value = std::to_string(db->maxUser);
    else if (name == "enabled") value = user.enabled ? "true" : "false";
    else if (name == "name") value = fieldView(user.name);
    else if (name == "fullName") value = fieldView(user.displayName);
    else if (name == "password") value = fieldView(user.storedPassword);
    else if (name == "email") value = fieldView(user.email);
    else if (name == "userGroupId") value = std::to_string(user.privilege);
    else return;
    std::snprintf(text, 128, "%s", value.empty() ? "(null)" : value.c_str());
}

}  // extern "C"
