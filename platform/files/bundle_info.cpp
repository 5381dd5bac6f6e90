#include "platform/files/bundle_info.h"

#include "platform/files/app_paths.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

bool named(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode* nextElement(const xmlNode* node) {
    for (node = node->next; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) return node;
    return nullptr;
}

std::string content(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

}  // namespace

std::optional<std::string> propertyListString(const std::string& path, std::string_view key) {
    if (path.empty()) return std::nullopt;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING), xmlFreeDoc);
    if (!doc) return std::nullopt;
    const xmlNode* plist = xmlDocGetRootElement(doc.get());
    if (!named(plist, "plist")) return std::nullopt;
    const xmlNode* dict = plist->children;
    while (dict && dict->type != XML_ELEMENT_NODE) dict = dict->next;
    if (!named(dict, "dict")) return std::nullopt;
    for (const xmlNode* n = dict->children; n; n = n->next) {
        if (!named(n, "key") || content(n) != key) continue;
        const xmlNode* value = nextElement(n);
        if (named(value, "string")) return content(value);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> bundleInfoString(std::string_view key) {
    return propertyListString(bundleContentsPath("Info.plist"), key);
}

}  // namespace platform
