// The e-mail settings file "emailsetting.xml".
#include "tidecore/email_mgt.h"

#include "tidecore/os_bridge.h"
#include "tidecore/result_codes.h"

#include "storage/decode/c_boundary.h"
#include "storage/services/new_file.h"
#include "storage/services/secret_box.h"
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

std::string settingsPath() {
    // getEmailSettingFileName() writes up to 512 bytes, so this buffer must not be smaller.
    char buffer[512];
    getEmailSettingFileName(buffer);
    return buffer;
}

// The installation's key for the SMTP password, beside the settings file.
std::string keyPath(const std::string& settings) {
    // The slash is kept in the folder part: "/a/b/emailsetting.xml" gives "/a/b/emailsetting.key".
    // A path without a slash gives the bare key name.
    const size_t slash = settings.rfind('/');
    return (slash == std::string::npos ? std::string() : settings.substr(0, slash + 1)) + "emailsetting.key";
}

// write() sets values in the elements it finds and adds none, so a setting needs its element here
// to be kept in a file that started from this text.
std::string defaultFileText() {
    xmlNode* root = nullptr;
    Doc doc = newDocument("emailSetting", &root);
    addValue(root, "setByUser", "false");
    addValue(root, "SMTPHost", "0.0.0.0");
    addValue(root, "SMTPPort", "25");
    addValue(root, "SMTPAuth", "no");
    for (const char* name : {"username", "password", "from"}) addValue(root, name, "");
    addValue(root, "subject", "Event notification");
    addValue(root, "receiver", "");
    auto text = documentText(doc.get());
    if (!text) throw std::bad_alloc();
    return *text;
}

// Puts one element's value into its field; an element of another name changes nothing, and a field
// without an element keeps what IMAGE held on entry. A password that openSecret() cannot open
// reads as empty instead of failing the whole read.
void readValue(const xmlNode* node, EmailSettingFile& image, const std::string& keyFile) {
    const std::string value = valueOf(node);
    EmailSettings& s = image.settings;
    if (named(node, "version")) setField(image.version, value, 7);
    else if (named(node, "setByUser")) s.setByUser = value == "true" ? 1 : 0;
    else if (named(node, "SMTPHost")) setField(s.smtpHost, value, 63);
    else if (named(node, "SMTPPort")) {
        // from_chars leaves the 0 in place when the text does not start with a digit or the number
        // does not fit 32 bits. It stops at the first other character, so "25x" reads as 25.
        uint32_t port = 0;
        std::from_chars(value.data(), value.data() + value.size(), port);
        s.smtpPort = port;
    } else if (named(node, "SMTPAuth")) {
        // Two spellings are read for each choice, but valueText() writes back only "yes" or "no",
        // so "login" turns into "yes" at the next write. Other words leave smtpAuth unchanged.
        if (value == "yes" || value == "login") s.smtpAuth = EMAIL_SMTP_AUTH_YES;
        else if (value == "no" || value == "plain") s.smtpAuth = EMAIL_SMTP_AUTH_NO;
    } else if (named(node, "username")) setField(s.userName, value, 63);
    else if (named(node, "password")) setField(s.password, openSecret(value, keyFile).value_or(""), 31);
    else if (named(node, "from")) setField(s.from, value, 47);
    else if (named(node, "subject")) setField(s.subject, value, 127);
    else if (named(node, "receiver")) setField(s.receiver, value, 47);
}

uint32_t read(EmailSettingFile& image) {
    const std::string file = settingsPath();
    auto text = platform::readWholeFile(file);
    if (!text) {
        // EEXIST is no failure here, since another process may have made the file after the first
        // read. When the file exists but cannot be read, the second read fails as well and the
        // null document below gives the error.
        if (!writeNewFile(file, defaultFileText()) && errno != EEXIST) return I2_RC_XML_PARSER_ERROR;
        text = platform::readWholeFile(file);
    }
    Doc doc = text ? parse(*text) : Doc(nullptr, xmlFreeDoc);
    if (!doc) return I2_RC_XML_PARSER_ERROR;
    const std::string keyFile = keyPath(file);
    for (const xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) readValue(node, image, keyFile);
    return 0;
}

// The file text of one element, or nothing to keep the element as it is.
std::optional<std::string> valueText(const xmlNode* node, const EmailSettingFile& image, const std::string& keyFile) {
    const EmailSettings& s = image.settings;
    if (named(node, "version")) return std::string(fieldView(image.version));
    if (named(node, "setByUser")) return std::string(s.setByUser ? "true" : "false");
    if (named(node, "SMTPHost")) return std::string(fieldView(s.smtpHost));
    if (named(node, "SMTPPort")) return std::to_string(static_cast<int>(s.smtpPort));
    // A value that is neither of the two constants yields nothing, so the word already in the file
    // stays.
    if (named(node, "SMTPAuth")) {
        if (s.smtpAuth == EMAIL_SMTP_AUTH_YES) return std::string("yes");
        if (s.smtpAuth == EMAIL_SMTP_AUTH_NO) return std::string("no");
        return std::nullopt;
    }
    if (named(node, "username")) return std::string(fieldView(s.userName));
    if (named(node, "password")) {
        const std::string_view password = fieldView(s.password);
        // An empty password is stored as empty text, without going through sealSecret() or its
        // key.
        if (password.empty()) return std::string();
        auto sealed = sealSecret(password, keyFile);
        // Throwing leaves the rewrite callback before setValue() is reached, so a password that
        // could not be sealed is neither written in clear nor replaced by an empty one.
        if (!sealed) throw std::system_error(std::make_error_code(std::errc::io_error), "sealSecret");
        return sealed;
    }
    if (named(node, "from")) return std::string(fieldView(s.from));
    if (named(node, "subject")) return std::string(fieldView(s.subject));
    if (named(node, "receiver")) return std::string(fieldView(s.receiver));
    return std::nullopt;
}

uint32_t write(const EmailSettingFile& image) {
    const std::string file = settingsPath();
    const std::string keyFile = keyPath(file);
    // The callback edits the elements it finds under the root, so those that valueText() does not
    // know keep their text.
    return rewriteFile(file, nullptr, [&](xmlNode* root) {
        for (xmlNode* node = root->children; node; node = node->next)
            if (node->type == XML_ELEMENT_NODE)
                if (auto value = valueText(node, image, keyFile)) setValue(node, *value);
        return 0u;
    });
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

// OUT needs room for 512 bytes; snprintf cuts a longer path and still terminates it. SW_CONF_PATH
// comes first when it is set: "/etc/x" gives "/etc/x/emailsetting.xml".
void getEmailSettingFileName(char* out) {
    if (!out) return;
    tidecore::cBoundaryVoid([&] {
        if (const char* folder = std::getenv("SW_CONF_PATH")) {
            std::snprintf(out, 512, "%s/%s", folder, "emailsetting.xml");
            return;
        }
        // Zeroed so that a bridge call that writes nothing reads as "no container" below.
        char group[OBJCBRIDGE_PATH_SIZE] = {};
        objcbridge_getGroupContainerPath(group);
        std::string folder = group[0] ? group : "/root";
        // The slash is added only where it is missing, so the fallback folder gives
        // "/root/apache2/conf/emailsetting.xml".
        if (!folder.ends_with('/')) folder += '/';
        std::snprintf(out, 512, "%sapache2/conf/%s", folder.c_str(), "emailsetting.xml");
    });
}

uint32_t readEmailSetting(EmailSettingFile* image) {
    if (!image) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&] { return read(*image); });
}

uint32_t writeEmailSetting(const EmailSettingFile* image) {
    if (!image) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&] { return write(*image); });
}

}  // extern "C"
