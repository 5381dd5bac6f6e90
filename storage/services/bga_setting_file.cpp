// bgasetting.xml: finding, making and patching a subsystem's "Controller",
// reading it into a schedule setting and writing the setting back, all under
// the file's lock with the new file renamed into place.
#include <libxml/parser.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/files/json_file.h"
#include "platform/fixed_paths.h"
#include "storage/services/bga_setting.h"
#include "storage/services/bga_setting_fields.h"
#include "storage/services/xml_tree.h"
#include "tidecore/os_bridge.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr const char* kFileName = "bgasetting.xml";
constexpr const char* kRoot = "BGASchdSetting";
constexpr const char* kController = "Controller";
constexpr const char* kWwnAttribute = "WWN";
constexpr size_t kWwnCompared = 31;

using services::xmltree::Doc;
using services::xmltree::parse;
using services::xmltree::xml;


bool isElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

std::string textOf(const xmlNode* n) {
    xmlChar* content = xmlNodeGetContent(n);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

void setText(xmlNode* n, const std::string& text) {
    xmlNodeSetContent(n, nullptr);
    xmlNodeAddContent(n, xml(text.c_str()));
}

xmlNode* addChild(xmlNode* parent, const std::string& name, const std::string& text) {
    xmlNode* n = xmlNewChild(parent, nullptr, xml(name.c_str()), nullptr);
    if (n && !text.empty()) xmlNodeAddContent(n, xml(text.c_str()));
    return n;
}

// A list with only its "(null)" placeholder.
void addEmptyList(xmlNode* schedules, uint8_t type) {
    xmlNode* list = addChild(schedules, typeElementName(type, true), "");
    addChild(list, typeElementName(type, false), kNullText);
}

constexpr const char* kOverallDefaults[][2] = {
    {"version", "1.0"},          {"numMPSchd", "0"},       {"numRCSchd", "0"},       {"numBRCSchd", "0"},
    {"numSCSchd", "0"},          {"numPSOnSchd", "0"},     {"numPSOffSchd", "0"},    {"maxNumMPSchd", "1"},
    {"maxNumRCSchd", "4"},       {"maxNumBRCSchd", "1"},   {"maxNumSCSchd", "1"},    {"maxNumPSOnSchd", "1"},
    {"maxNumPSOffSchd", "1"},    {"lastUpdateTime", "notused"},
};

xmlNode* addDefaultController(xmlNode* root, const char* wwn) {
    xmlNode* controller = xmlNewChild(root, nullptr, xml(kController), nullptr);
    xmlNewProp(controller, xml(kWwnAttribute), xml(wwn));
    xmlNode* overall = addChild(controller, "overall", "");
    for (const auto& [name, value] : kOverallDefaults) addChild(overall, name, value);
    xmlNode* schedules = addChild(controller, "SchdList", "");
    for (uint8_t type = 0; type < BGA_SCHEDULE_TYPES; ++type) addEmptyList(schedules, type);
    return controller;
}

xmlNode* findController(xmlNode* root, const char* wwn) {
    for (xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
        if (!isElement(n) || xmlStrcmp(n->name, xml(kController)) != 0) continue;
        xmlChar* key = xmlGetProp(n, xml(kWwnAttribute));
        const bool same = key && std::strncmp(reinterpret_cast<const char*>(key), wwn, kWwnCompared) == 0;
        xmlFree(key);
        if (same) return n;
    }
    return nullptr;
}

xmlNode* childNamed(xmlNode* parent, std::string_view name) {
    return parent ? searchBGASchdNode(parent->children, name) : nullptr;
}

// A schedule element that holds only "(null)": it has a single child (or none).
bool isPlaceholder(const xmlNode* n) { return !n->children || !n->children->next; }

// The document of an empty file: the root alone.
Doc newDocument() {
    Doc doc(xmlNewDoc(xml("1.0")), xmlFreeDoc);
    xmlDocSetRootElement(doc.get(), xmlNewDocNode(doc.get(), nullptr, xml(kRoot), nullptr));
    return doc;
}

}  // namespace

std::string getBGASettingFileName() {
    char group[OBJCBRIDGE_PATH_SIZE] = {};
    objcbridge_getGroupContainerPath(group);
    const std::string folder = group;
    if (folder.empty()) return platform::fixedPath("root_home") + "/" + kFileName;
    return folder + (folder.back() == '/' ? "" : "/") + "apache2/conf/" + kFileName;
}

xmlNode* searchBGASchdNode(xmlNode* first, std::string_view name) {
    for (xmlNode* n = first; n; n = n->next)
        if (isElement(n) && name == reinterpret_cast<const char*>(n->name)) return n;
    return nullptr;
}

// Files from before the power schedules gain their counts, maxima and lists.
bool patchBGASchdSetting(xmlNode* controller) {
    xmlNode* overall = childNamed(controller, "overall");
    if (!overall || childNamed(overall, "numPSOnSchd")) return false;
    addChild(overall, "numPSOnSchd", "0");
    addChild(overall, "numPSOffSchd", "0");
    addChild(overall, "maxNumPSOnSchd", "1");
    addChild(overall, "maxNumPSOffSchd", "1");
    xmlNode* schedules = childNamed(controller, "SchdList");
    if (!schedules) schedules = addChild(controller, "SchdList", "");
    addEmptyList(schedules, BGA_SCHEDULE_PSON);
    addEmptyList(schedules, BGA_SCHEDULE_PSOFF);
    return true;
}

namespace {

// A "Controller" without its "overall" (or some of its values) gains them
// with their defaults: the writer sets only the values that are there, so a
// count missing from the file would lose the schedule it counts.
bool completeOverall(xmlNode* controller) {
    xmlNode* overall = childNamed(controller, "overall");
    bool changed = false;
    if (!overall) {
        overall = xmlNewNode(nullptr, xml("overall"));
        if (xmlNode* first = controller->children)
            xmlAddPrevSibling(first, overall);
        else
            xmlAddChild(controller, overall);
        changed = true;
    }
    for (const auto& [name, value] : kOverallDefaults) {
        if (childNamed(overall, name)) continue;
        addChild(overall, name, value);
        changed = true;
    }
    return changed;
}

}  // namespace

bool readBGASchdSetting(xmlDoc* doc, BgaScheduleSetting& setting) {
    xmlNode* root = xmlDocGetRootElement(doc);
    bool changed = false;
    xmlNode* controller = findController(root, setting.wwn);
    if (!controller) {
        controller = addDefaultController(root, setting.wwn);
        changed = true;
    }
    changed = patchBGASchdSetting(controller) || changed;
    changed = completeOverall(controller) || changed;
    // Every record carries its type, also one counted without a schedule element.
    for (uint8_t type = 0; type < BGA_SCHEDULE_TYPES; ++type) setting.single[type].bsr_u8Type = type;
    for (BgaRcSchedule& rc : setting.rc) rc.common.bsr_u8Type = BGA_SCHEDULE_RC;

    for (xmlNode* n = childNamed(controller, "overall") ? childNamed(controller, "overall")->children : nullptr; n;
         n = n->next)
        if (isElement(n)) readOverallValue(reinterpret_cast<const char*>(n->name), textOf(n), setting);

    xmlNode* schedules = childNamed(controller, "SchdList");
    for (uint8_t type = 0; type < BGA_SCHEDULE_TYPES; ++type) {
        xmlNode* list = childNamed(schedules, typeElementName(type, true));
        const std::string element = typeElementName(type, false);
        uint8_t index = 0;
        for (xmlNode* s = list ? list->children : nullptr; s; s = s->next) {
            if (!isElement(s) || element != reinterpret_cast<const char*>(s->name)) continue;
            if (isPlaceholder(s)) break;
            if (type == BGA_SCHEDULE_RC && index == BGA_SCHEDULE_MAX_RC) break;
            for (xmlNode* field = s->children; field; field = field->next)
                if (isElement(field))
                    getBGASettingValue(reinterpret_cast<const char*>(field->name), textOf(field), setting, type, index);
            BgaScheduleRecord& r = type == BGA_SCHEDULE_RC ? setting.rc[index].common : setting.single[type];
            r.bsr_u8Type = type;
            if (type != BGA_SCHEDULE_RC) break;  // one record of each other type
            ++index;
        }
    }
    return changed;
}

// Rebuilds LIST from the schedules of TYPE that SETTING holds.
void updateNode(const BgaScheduleSetting& setting, xmlNode* list, uint8_t type) {
    while (list->children) {
        xmlNode* child = list->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    const std::string element = typeElementName(type, false);
    if (setting.counts[type] == 0) {
        addChild(list, element, kNullText);
        return;
    }
    for (uint8_t index = 0; index < setting.counts[type]; ++index) {
        xmlNode* schedule = addChild(list, element, "");
        forEachScheduleField(setting, type, index,
                             [&](const char* name, const std::string& text) { addChild(schedule, name, text); });
    }
}

void writeBGASchdSetting(xmlDoc* doc, const BgaScheduleSetting& setting) {
    xmlNode* controller = findController(xmlDocGetRootElement(doc), setting.wwn);
    if (!controller) return;
    for (xmlNode* n = childNamed(controller, "overall") ? childNamed(controller, "overall")->children : nullptr; n;
         n = n->next) {
        if (!isElement(n)) continue;
        const std::string text = overallText(reinterpret_cast<const char*>(n->name), setting);
        if (!text.empty()) setText(n, text);
    }
    xmlNode* schedules = childNamed(controller, "SchdList");
    if (!schedules) schedules = addChild(controller, "SchdList", "");
    for (uint8_t type = 0; type < BGA_SCHEDULE_TYPES; ++type) {
        xmlNode* list = childNamed(schedules, typeElementName(type, true));
        if (!list) list = addChild(schedules, typeElementName(type, true), "");
        updateNode(setting, list, type);
    }
}

uint32_t withBGASchdSetting(BgaScheduleSetting& setting, bool write,
                            const std::function<uint32_t(BgaScheduleSetting&)>& change) {
    setting.wwn[sizeof setting.wwn - 1] = '\0';
    uint32_t result = I2_RC_NO_ERROR;
    const bool done = platform::updateTextFile(getBGASettingFileName(), [&](std::string& text) {
        Doc doc = text.empty() ? newDocument() : parse(text);
        if (!doc) {
            result = I2_RC_XML_PARSER_ERROR;
            return false;
        }
        const bool made = readBGASchdSetting(doc.get(), setting);
        result = change(setting);
        const bool changed = write && result == I2_RC_NO_ERROR;
        if (changed) writeBGASchdSetting(doc.get(), setting);
        if (!made && !changed) return false;
        auto out = services::xmltree::documentText(doc.get());
        if (!out) throw std::bad_alloc();
        text = std::move(*out);
        return true;
    });
    return done ? result : I2_RC_XML_PARSER_ERROR;
}

}  // namespace tidecore
