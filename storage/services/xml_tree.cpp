#include "storage/services/xml_tree.h"

#include "tidecore/result_codes.h"

#include "platform/files/json_file.h"
#include "platform/xml/entity_guard.h"

#include <climits>

#include <new>

namespace tidecore::services::xmltree {

std::string valueOf(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out(text ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
    return out == "(null)" ? std::string() : out;
}

bool named(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, xml(name)) == 0;
}

xmlNode* child(const xmlNode* node, const char* name) {
    for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (named(c, name)) return c;
    return nullptr;
}

Doc parse(const std::string& text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return Doc(nullptr, xmlFreeDoc);
    Doc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            xmlFreeDoc);
    if (doc && (platform::declaresEntities(doc.get()) || !xmlDocGetRootElement(doc.get()))) doc.reset();
    return doc;
}

Doc newDocument(const char* rootName, xmlNode** root) {
    Doc doc(xmlNewDoc(xml("1.0")), xmlFreeDoc);
    if (!doc) throw std::bad_alloc();
    *root = xmlNewNode(nullptr, xml(rootName));
    if (!*root) throw std::bad_alloc();
    xmlDocSetRootElement(doc.get(), *root);
    return doc;
}

std::optional<std::string> documentText(xmlDocPtr doc) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
    if (!text) return std::nullopt;
    std::string out(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    xmlFree(text);
    return out;
}

xmlNode* addValue(xmlNode* parent, const char* name, std::string_view text) {
    const std::string value = text.empty() ? std::string("(null)") : std::string(text);
    xmlNode* node = xmlNewTextChild(parent, nullptr, xml(name), xml(value.c_str()));
    if (!node) throw std::bad_alloc();
    return node;
}

void setValue(xmlNode* node, std::string_view text) {
    const std::string value = text.empty() ? std::string("(null)") : std::string(text);
    xmlChar* escaped = xmlEncodeSpecialChars(node->doc, xml(value.c_str()));
    if (!escaped) throw std::bad_alloc();
    xmlNodeSetContent(node, escaped);
    xmlFree(escaped);
}

uint32_t rewriteFile(const std::string& file, const char* rootName,
                     const std::function<uint32_t(xmlNode* root)>& change) {
    uint32_t rc = 0;
    const bool written = platform::updateTextFile(file, [&](std::string& text) {
        Doc doc = parse(text);
        if (!doc) rc = I2_RC_XML_PARSER_ERROR;
        else if (rootName && !named(xmlDocGetRootElement(doc.get()), rootName)) rc = I2_RC_XML_UNEXPECTED_ROOT;
        else rc = change(xmlDocGetRootElement(doc.get()));
        if (rc) return false;
        auto out = documentText(doc.get());
        if (!out) throw std::bad_alloc();
        text = std::move(*out);
        return true;
    });
    if (rc) return rc;
    return written ? 0u : static_cast<uint32_t>(I2_RC_OPERATION_FAILED);
}

}  // namespace tidecore::services::xmltree
