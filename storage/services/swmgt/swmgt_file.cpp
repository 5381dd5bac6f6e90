// swmgt.xml: read into the daemon table, brought up to date, and its
// startup types changed.
#include "storage/services/swmgt/swmgt_file.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files/fd_io.h"
#include "platform/files/json_file.h"
#include "platform/fixed_paths.h"
#include "platform/xml/entity_guard.h"
#include "storage/decode/bridge/os_bridge.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/result_codes.h"

namespace tidecore::services {
namespace {

using Doc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

constexpr int kOemCodeThttpd = 2270;

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool named(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string textOf(const xmlNode* node) {
    std::unique_ptr<xmlChar, void (*)(void*)> text(xmlNodeGetContent(node), xmlFree);
    return text ? reinterpret_cast<const char*>(text.get()) : "";
}

xmlNode* firstElement(xmlNode* node) {
    while (node && node->type != XML_ELEMENT_NODE) node = node->next;
    return node;
}

xmlNode* child(xmlNode* parent, const char* name) {
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (named(n, name)) return n;
    return nullptr;
}

// The "daemon" element named NAME of DAEMONS.
xmlNode* daemonNamed(xmlNode* daemons, std::string_view name) {
    for (xmlNode* n = daemons ? daemons->children : nullptr; n; n = n->next)
        if (named(n, "daemon") && textOf(child(n, "daemonName")) == name) return n;
    return nullptr;
}

// Sets the text of DAEMON's element NAME (added when missing); true when it changed.
bool setMember(xmlNode* daemon, const char* name, const char* text) {
    xmlNode* member = child(daemon, name);
    if (member && textOf(member) == text) return false;
    if (!member) member = xmlNewChild(daemon, nullptr, xml(name), nullptr);
    if (!member) throw std::bad_alloc();
    xmlNodeSetContent(member, nullptr);
    xmlNodeAddContent(member, xml(text));
    return true;
}

struct DaemonDefinition {
    const char* name;
    const char* startupType;
    const char* internal;
    const char* heartbeat;
    const char* cmdPath;
    const char* daemonCmd;
    const char* daemonParam;
};

xmlNode* newDaemon(const DaemonDefinition& d) {
    xmlNode* daemon = xmlNewNode(nullptr, xml("daemon"));
    if (!daemon) throw std::bad_alloc();
    const std::pair<const char*, const char*> members[] = {
        {"daemonName", d.name},   {"startupType", d.startupType}, {"internal", d.internal},
        {"heartbeat", d.heartbeat}, {"cmdPath", d.cmdPath},       {"daemonCmd", d.daemonCmd},
        {"daemonParam", d.daemonParam}};
    for (const auto& [name, text] : members) xmlNewTextChild(daemon, nullptr, xml(name), xml(text));
    return daemon;
}

// The OEM code from the owner's file of the fixed path "oem_code"; 0 when
// it is missing, another user's, writable by others, or not a number.
int oemCode() {
    const std::string path = platform::fixedPath("oem_code");
    const int fd = platform::openResumed(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct stat st {};
    std::string text;
    const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWOTH) == 0 &&
                         (st.st_uid == 0 || st.st_uid == ::geteuid()) && platform::readToEnd(fd, text);
    ::close(fd);
    int code = 0;
    if (!trusted || std::sscanf(text.c_str(), "%d\n", &code) != 1) return 0;
    return code;
}

// Steps of bringing an older file up to date; true when DAEMONS changed.
bool applyOemCode(xmlNode* daemons) {
    bool changed = false;
    xmlNode* webserver = daemonNamed(daemons, "Webserver");
    if (oemCode() == kOemCodeThttpd) {
        if (webserver) {
            changed |= setMember(webserver, "cmdPath", "/usr/bin/");
            changed |= setMember(webserver, "daemonParam", "-C $SW_CONF_PATH/thttpd.conf -D >/dev/null amp");
        }
        if (xmlNode* bonjour = daemonNamed(daemons, "Bonjour")) {
            xmlUnlinkNode(bonjour);
            xmlFreeNode(bonjour);
            changed = true;
        }
        return changed;
    }
    if (webserver) {
        changed |= setMember(webserver, "cmdPath", "/kelpshore/sw/bin/");
        changed |= setMember(webserver, "daemonParam", "amp");
    }
    if (!daemonNamed(daemons, "Bonjour")) {
        if (xmlNode* i2 = daemonNamed(daemons, "i2")) {
            xmlAddNextSibling(i2, newDaemon({"Bonjour", "auto", "true", "polling", "/usr/bin/", "avahi-daemon", "-D -s"}));
            changed = true;
        }
    }
    return changed;
}

bool saveDocument(xmlDoc* doc, const std::string& path) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
    if (!text) return false;
    const std::string out(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    xmlFree(text);
    return platform::writeTextFile(path, out);
}

// The document of PATH with its two containers; 0x103 or 0x80000 on failure.
uint32_t openDocument(const std::string& path, Doc& doc, xmlNode*& globals, xmlNode*& daemons) {
    auto text = platform::readWholeFile(path);
    if (!text) return I2_RC_FILE_IS_NOT_FOUND;
    doc.reset(xmlReadMemory(text->data(), static_cast<int>(text->size()), nullptr, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || platform::declaresEntities(doc.get())) return I2_RC_XML_PARSER_ERROR;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    globals = root ? firstElement(root->children) : nullptr;
    daemons = globals ? firstElement(globals->next) : nullptr;
    return daemons ? I2_RC_NO_ERROR : I2_RC_XML_PARSER_ERROR;
}

void copyField(char* dst, size_t size, std::string_view text) {
    bridge::copyCut(dst, size, text == "(null)" ? std::string_view() : text);
}

uint8_t fieldByte(std::string_view text) { return static_cast<uint8_t>(std::atoi(std::string(text).c_str())); }

uint32_t readTable(const char* file, DaemonTable* table) {
    const std::string path = file ? file : defaultSwmgtPath();
    Doc doc(nullptr, xmlFreeDoc);
    xmlNode* globals = nullptr;
    xmlNode* daemons = nullptr;
    if (uint32_t rc = openDocument(path, doc, globals, daemons)) {
        if (rc == I2_RC_FILE_IS_NOT_FOUND) std::printf("SWMGT ERROR: swmgt xml file %s not found!\n", path.c_str());
        return rc;
    }
    if (xmlNode* version = child(globals, "version")) {
        if (applyOemCode(daemons) && !saveDocument(doc.get(), path)) return I2_RC_XML_PARSER_ERROR;
        if (textOf(version) == "1.0") {
            xmlNodeSetContent(version, xml("1.1"));
            xmlAddChild(daemons,
                        newDaemon({"Netsend", "manual", "false", "polling", "/kelpshore/sw/bin/", "netsendd", "amp"}));
            if (!saveDocument(doc.get(), path)) return I2_RC_XML_PARSER_ERROR;
        }
    }
    table->dt_u8DaemonCount = 0;
    for (xmlNode* n = globals->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            getSwmgtValue(reinterpret_cast<const char*>(n->name), textOf(n).c_str(), table, 0);
    for (xmlNode* daemon = daemons->children; daemon; daemon = daemon->next) {
        if (!named(daemon, "daemon") || table->dt_u8DaemonCount == SWMGT_MAX_DAEMONS) continue;
        const uint32_t index = table->dt_u8DaemonCount++;
        std::memset(&table->dt_aDaemons[index], 0, sizeof(DaemonEntry));
        for (xmlNode* m = daemon->children; m; m = m->next)
            if (m->type == XML_ELEMENT_NODE)
                getSwmgtValue(reinterpret_cast<const char*>(m->name), textOf(m).c_str(), table, index);
    }
    return I2_RC_NO_ERROR;
}

uint32_t writeStartupType(const char* file, const char* daemonName, uint32_t startupType) {
    const std::string path = file ? file : defaultSwmgtPath();
    Doc doc(nullptr, xmlFreeDoc);
    xmlNode* globals = nullptr;
    xmlNode* daemons = nullptr;
    if (openDocument(path, doc, globals, daemons)) return I2_RC_XML_PARSER_ERROR;
    const char* type = startupType == SWMGT_STARTUP_AUTO ? "auto" : startupType == SWMGT_STARTUP_MANUAL ? "manual" : nullptr;
    if (xmlNode* daemon = daemonName ? daemonNamed(daemons, daemonName) : nullptr; daemon && type)
        setMember(daemon, "startupType", type);
    return saveDocument(doc.get(), path) ? I2_RC_NO_ERROR : I2_RC_XML_PARSER_ERROR;
}

}  // namespace

std::string defaultSwmgtPath() {
    const std::string group = bridge::groupFolder();
    if (group.empty()) return platform::fixedPath("root_home") + "/swmgt.xml";
    return group + "apache2/conf/swmgt.xml";
}

std::string ampAsAmpersand(std::string_view param) {
    if (param == "amp") return "&";
    std::string text(param);
    for (size_t at = text.find("amp"); at != std::string::npos; at = text.find("amp", at + 1)) {
        const bool startsWord = at == 0 || text[at - 1] == ' ';
        const bool endsWord = at + 3 == text.size() || text[at + 3] == ' ';
        if (startsWord && endsWord) return text.replace(at, 3, "&");
    }
    return text;
}

}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t readSwmgt(const char* file, DaemonTable* table) {
    if (!table) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&] { return readTable(file, table); });
}

void getSwmgtValue(const char* name, const char* text, DaemonTable* table, uint32_t index) {
    if (!name || !text || !table || index >= SWMGT_MAX_DAEMONS) return;
    tidecore::cBoundaryVoid([&] {
        const std::string_view key = name;
        const std::string_view value = text;
        DaemonEntry& e = table->dt_aDaemons[index];
        if (key == "version") copyField(table->dt_acVersion, sizeof table->dt_acVersion, value);
        else if (key == "pollingInterval") table->dt_u8PollingInterval = fieldByte(value);
        else if (key == "heartbeatInterval") table->dt_u8HeartbeatInterval = fieldByte(value);
        else if (key == "sockPort") table->dt_u32SockPort = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
        else if (key == "daemonName") copyField(e.de_acDaemonName, sizeof e.de_acDaemonName, value);
        else if (key == "startupType") e.de_u8StartupType = value == "auto" ? 1 : 2;
        else if (key == "internal") e.de_u8Internal = value == "true" ? 1 : 2;
        else if (key == "heartbeat") e.de_u8Heartbeat = value == "polling" ? 1 : 2;
        else if (key == "cmdPath") copyField(e.de_acCmdPath, sizeof e.de_acCmdPath, value);
        else if (key == "daemonCmd") copyField(e.de_acDaemonCmd, sizeof e.de_acDaemonCmd, value);
        else if (key == "daemonParam") copyField(e.de_acDaemonParam, sizeof e.de_acDaemonParam, ampAsAmpersand(value));
        else if (key == "daemonStatus") e.de_u8DaemonStatus = fieldByte(value);
    });
}

uint32_t writeSwmgt(const char* file, const char* daemonName, uint32_t startupType) {
    return tidecore::cBoundary([&] { return writeStartupType(file, daemonName, startupType); });
}

}  // extern "C"
