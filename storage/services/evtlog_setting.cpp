// The event logger settings file.
#include "tidecore/evtlog_setting.h"

#include "tidecore/result_codes.h"

#include "storage/decode/c_boundary.h"
#include "storage/services/new_file.h"
#include "storage/services/xml_tree.h"

#include "platform/files/fd_io.h"
#include "platform/xml/entity_guard.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidecore::services {
namespace {

using xmltree::Doc;
using xmltree::documentText;
using xmltree::named;
using xmltree::xml;

// libxml hands out a copy of the content that must be freed with xmlFree; taking it into a string
// here spares the callers that. A node without content gives an empty string.
std::string textOf(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out(text ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
    return out;
}

// A config's level is the index here plus one: "other" is 1, "info" 2, "fatal" 7. Reader and
// writer both go through this table, so a name inserted in the middle would change what the stored
// numbers after it mean.
constexpr const char* kFilterLevels[] = {"other", "info", "warning", "minor", "major", "critical", "fatal"};

// An unknown word gives 0, which changes nothing when the callers OR it into their bits.
uint32_t locationBit(std::string_view text) {
    if (text == "system logger") return EVTLOG_LOG_SYSTEM_LOGGER;
    if (text == "file") return EVTLOG_LOG_FILE;
    return 0;
}

// The number in TEXT, provided that the whole text is one and fits Number. As uint8_t, "17" gives
// 17, while "", "17 ", "+17" and "300" give nothing, and the callers then keep the value they
// have.
template <typename Number>
std::optional<Number> decimal(std::string_view text) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Cuts the text to N - 1 characters and terminates it. The precision is needed because a
// string_view need not end in a terminator.
template <size_t N>
void copyText(char (&field)[N], std::string_view text) {
    std::snprintf(field, N, "%.*s", static_cast<int>(text.size()), text.data());
}

// Assigning a fresh struct first drops whatever an earlier use left. logLocations gets no default
// here, since readSetting() adds bits to it and settle() supplies the system logger when none was
// added.
void setDefaults(EventLoggerConfig& config, std::string_view wwn) {
    config = EventLoggerConfig{};
    copyText(config.wwn, wwn);
    copyText(config.sourceName, EVTLOG_DEFAULT_SOURCE_NAME);
    copyText(config.fileName, EVTLOG_DEFAULT_FILE_NAME);
    config.maxFileSize = EVTLOG_DEFAULT_MAX_FILE_SIZE;
    config.syncInterval = 24;
    config.eventFilterLevel = 1;
    config.pollingInterval = EVTLOG_MIN_POLLING_INTERVAL;
    config.syncTime = 3;
}

// "512K" and the like: the last character a unit (G, M, K, another letter
// bytes), the rest a decimal number. A text that ends in a digit is a number
// of bytes, as the writer puts it.
std::optional<uint64_t> fileSize(std::string_view text) {
    if (text.size() < 3) return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(text.back()))) return decimal<uint64_t>(text);
    const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    // "512K" becomes 512 * 1024 = 524288, and "100B" stays 100 because another letter has the
    // factor 1.
    const uint64_t factor = unit == 'G' ? 1ull << 30 : unit == 'M' ? 1ull << 20 : unit == 'K' ? 1ull << 10 : 1;
    const auto number = decimal<uint64_t>(text.substr(0, text.size() - 1));
    if (!number) return std::nullopt;
    // Dividing the limit finds an overflow before the product could wrap. The result is then the
    // largest number, so that settle() does not take a huge size for a small one.
    return *number > UINT64_MAX / factor ? UINT64_MAX : *number * factor;
}

// One "setting" element into CONFIG, which starts from the defaults.
void readSetting(const xmlNode* setting, EventLoggerConfig& config, std::string_view wwn) {
    setDefaults(config, wwn);
    for (const xmlNode* child = setting->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string value = textOf(child);
        if (named(child, "pollingInterval")) {
            // A number above 255 does not fit and keeps the default; one below the minimum is
            // raised to it.
            if (auto n = decimal<uint8_t>(value))
                config.pollingInterval = std::max<uint8_t>(*n, EVTLOG_MIN_POLLING_INTERVAL);
        } else if (named(child, "log")) {
            // Each location has a "log" element of its own, so their bits are collected.
            config.logLocations |= locationBit(value);
        } else if (named(child, "filename")) {
            copyText(config.fileName, value);
        } else if (named(child, "maxFileSize")) {
            // A size that cannot be read keeps the default from setDefaults().
            if (auto size = fileSize(value)) config.maxFileSize = *size;
        } else if (named(child, "eventFilterLevel")) {
            // The match is exact, case included: "minor" at index 3 gives level 4, and an unknown
            // word keeps the level as it is.
            for (uint8_t level = 0; level < std::size(kFilterLevels); ++level)
                if (value == kFilterLevels[level]) config.eventFilterLevel = static_cast<uint8_t>(level + 1);
        } else if (named(child, "syncInterval")) {
            if (auto n = decimal<uint32_t>(value)) config.syncInterval = *n;
        } else if (named(child, "syncTime")) {
            if (auto n = decimal<uint8_t>(value)) config.syncTime = *n;
        }
    }
}

// Brings values out of range back to usable ones after the whole file is read. A file size of 0 or
// above the maximum becomes the default size, not the nearest bound.
void settle(EventLoggerConfig& config) {
    if (config.logLocations == 0) config.logLocations = EVTLOG_LOG_SYSTEM_LOGGER;
    if (config.maxFileSize == 0 || config.maxFileSize > EVTLOG_MAX_MAX_FILE_SIZE)
        config.maxFileSize = EVTLOG_DEFAULT_MAX_FILE_SIZE;
    // readSetting() already raises the intervals it reads; this also covers the default config
    // when the file has no "setting" element for it.
    if (config.pollingInterval < EVTLOG_MIN_POLLING_INTERVAL) config.pollingInterval = EVTLOG_MIN_POLLING_INTERVAL;
}

// Four groups of four hexadecimal digits joined by "-".
bool validWwn(std::string_view wwn) {
    // Sixteen digits and three dashes make 19 characters. Index modulo 5 is 4 at positions 4, 9
    // and 14, where the dashes stand, as in "0011-2233-4455-6677".
    if (wwn.size() != 19) return false;
    for (size_t i = 0; i < wwn.size(); ++i)
        if (i % 5 == 4 ? wwn[i] != '-' : !std::isxdigit(static_cast<unsigned char>(wwn[i]))) return false;
    return true;
}

// xmlNewTextChild escapes characters such as "&" and "<" in the text, which xmlNewChild does not,
// so values from a config must come through here.
xmlNode* addChild(xmlNode* parent, const char* name, const std::string& text) {
    return xmlNewTextChild(parent, nullptr, xml(name), xml(text.c_str()));
}

// An empty WWN is still written as an attribute, and the reader takes such an element for the
// default config. The string copy provides the terminator that xmlNewProp needs.
xmlNode* addSetting(xmlNode* root, std::string_view wwn) {
    xmlNode* setting = xmlNewChild(root, nullptr, xml("setting"), nullptr);
    xmlNewProp(setting, xml("WWN"), xml(std::string(wwn).c_str()));
    return setting;
}

// Writes DOC as the settings file unless one exists: false when that fails.
// A text that would not read back (a value that is not UTF-8 or holds a
// control character) is not written: the file is never written again once
// it exists.
bool writeIfAbsent(xmlDocPtr doc) {
    const auto text = documentText(doc);
    if (!text) return false;
    const Doc check(xmlReadMemory(text->data(), static_cast<int>(text->size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                    xmlFreeDoc);
    if (!check) {
        errno = EINVAL;
        return false;
    }
    // EEXIST means that another writer came first; its file stays and this text is dropped, which
    // counts as success.
    return writeNewFile(EVTLOG_SETTING_FILE, *text) || errno == EEXIST;
}

// *ROOT belongs to the returned document and must not be used after that is gone.
Doc newSettingsDocument(xmlNode** root) {
    Doc doc = xmltree::newDocument("eventLoggerSetting", root);
    addChild(*root, "version", "1.0");
    return doc;
}

// The result of the write is not passed on: readSettings() reads the file again and fails if there
// is still none. The level "info" reads back as 2, while setDefaults() starts from 1.
void writeDefaultFile() {
    xmlNode* root = nullptr;
    Doc doc = newSettingsDocument(&root);
    xmlNode* locations = xmlNewChild(root, nullptr, xml("logLocations"), nullptr);
    addChild(locations, "log", "system logger");
    addChild(locations, "log", "file");
    xmlNode* setting = addSetting(root, "");
    addChild(setting, "sourceName", EVTLOG_DEFAULT_SOURCE_NAME);
    addChild(setting, "pollingInterval", "17");
    addChild(setting, "log", "system logger");
    addChild(setting, "eventFilterLevel", "info");
    addChild(setting, "syncInterval", "24");
    addChild(setting, "syncTime", "3");
    writeIfAbsent(doc.get());
}

// Location bits are ORed into SETTINGS and devices are counted up from its deviceCount, so a
// caller that wants the file's contents alone passes a zeroed struct.
uint32_t readSettings(EventLoggerSettings* settings) {
    auto text = platform::readWholeFile(EVTLOG_SETTING_FILE);
    if (!text) {
        writeDefaultFile();
        text = platform::readWholeFile(EVTLOG_SETTING_FILE);
        if (!text) return I2_RC_XML_PARSER_ERROR;
    }
    Doc doc(xmlReadMemory(text->data(), static_cast<int>(text->size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            xmlFreeDoc);
    // Entity declarations are refused before any text is taken, because xmlNodeGetContent would
    // expand the references to them.
    if (!doc || platform::declaresEntities(doc.get()) || !xmlDocGetRootElement(doc.get()))
        return I2_RC_XML_PARSER_ERROR;
    for (const xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
        if (named(node, "version")) {
            copyText(settings->version, textOf(node));
        } else if (named(node, "logLocations")) {
            for (const xmlNode* log = node->children; log; log = log->next)
                if (named(log, "log")) settings->logLocations |= locationBit(textOf(log));
        } else if (named(node, "setting")) {
            // A missing attribute and an empty one both end as an empty WWN, which selects the
            // default config. xmlGetProp returns a copy, so it is freed once the string has it.
            xmlChar* attribute = xmlGetProp(node, xml("WWN"));
            const std::string wwn(attribute ? reinterpret_cast<const char*>(attribute) : "");
            xmlFree(attribute);
            // A malformed WWN, or a device beyond EVTLOG_MAX_DEVICES, is passed over without an
            // error. deviceCount grows only when an entry is filled, so the entries in use stay
            // without gaps.
            if (wwn.empty())
                readSetting(node, settings->defaultConfig, wwn);
            else if (settings->deviceCount < EVTLOG_MAX_DEVICES && validWwn(wwn))
                readSetting(node, settings->devices[settings->deviceCount++], wwn);
        }
    }
    settle(settings->defaultConfig);
    for (uint8_t i = 0; i < settings->deviceCount; ++i) settle(settings->devices[i]);
    return I2_RC_NO_ERROR;
}

// strnlen ends at the field's last byte, so a field that is full and has no terminator is not read
// past its end.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

// Callers of the C interface lay out the same struct, so a change of its size has to stop the
// build.
static_assert(sizeof(EventLoggerConfig) == 392);

extern "C" {

uint32_t readEvtlogSetting(EventLoggerSettings* settings) {
    if (!settings) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&] { return readSettings(settings); });
}

uint32_t writeEvtlogSetting(const EventLoggerSettings* settings) {
    if (!settings) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        // An existing file counts as success and keeps its contents, so the given settings matter
        // only for the first file. writeIfAbsent() holds the same rule if one appears after this
        // check.
        if (::access(EVTLOG_SETTING_FILE, F_OK) == 0) return I2_RC_NO_ERROR;
        xmlNode* root = nullptr;
        Doc doc = newSettingsDocument(&root);
        xmlNode* locations = xmlNewChild(root, nullptr, xml("logLocations"), nullptr);
        if (settings->logLocations & EVTLOG_LOG_SYSTEM_LOGGER)
            addChild(locations, "log", "system logger");
        else if (settings->logLocations & EVTLOG_LOG_FILE)
            addChild(locations, "log", "file");
        setEvtlogDeviceConfig(addSetting(root, ""), &settings->defaultConfig);
        // The count comes from the caller, so it is held to the limit that the reader keeps too.
        const unsigned devices = std::min<unsigned>(settings->deviceCount, EVTLOG_MAX_DEVICES);
        for (unsigned i = 0; i < devices; ++i)
            setEvtlogDeviceConfig(addSetting(root, fieldText(settings->devices[i].wwn)), &settings->devices[i]);
        return writeIfAbsent(doc.get()) ? I2_RC_NO_ERROR : I2_RC_OPERATION_FAILED;
    });
}

// Appends to SETTING without clearing it, so a second call on the same node would double its
// children.
void setEvtlogDeviceConfig(struct _xmlNode* setting, const EventLoggerConfig* config) {
    if (!setting || !config) return;
    tidecore::cBoundaryVoid([&] {
        addChild(setting, "sourceName", fieldText(config->sourceName));
        if (config->logLocations & EVTLOG_LOG_SYSTEM_LOGGER) addChild(setting, "log", "system logger");
        // The file name and size are written only along with the "file" location; without it they
        // are lost and read back as defaults.
        if (config->logLocations & EVTLOG_LOG_FILE) {
            addChild(setting, "log", "file");
            if (config->fileName[0]) addChild(setting, "filename", fieldText(config->fileName));
            // The size goes out in bytes, 524288 and not "512K"; fileSize() reads a text ending in
            // a digit that way.
            if (config->maxFileSize) addChild(setting, "maxFileSize", std::to_string(config->maxFileSize));
        }
        // Level 2 gives index 1, "info". A level outside 1 to 7 is written as "unknown", which
        // matches no name when read and so leaves the default level.
        const uint8_t level = config->eventFilterLevel;
        addChild(setting, "eventFilterLevel",
                 level >= 1 && level <= std::size(kFilterLevels) ? kFilterLevels[level - 1] : "unknown");
        addChild(setting, "pollingInterval", std::to_string(config->pollingInterval));
    });
}

}  // extern "C"
