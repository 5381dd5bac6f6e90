#include "storage/services/xml_fragment.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <mutex>

namespace tidecore::services {
namespace {

constexpr std::string_view kHolderOpen = "<corvane-fragment>";
constexpr std::string_view kHolderClose = "</corvane-fragment>";

// The text after a leading XML declaration (TEXT when there is none).
std::string_view withoutDeclaration(std::string_view text) {
    if (text.substr(0, 5) != "<?xml") return text;
    const size_t end = text.find("?>");
    return end == std::string_view::npos ? text : text.substr(end + 2);
}

std::string_view chars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

}  // namespace

XmlDoc parseFragment(std::string_view text) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    std::string wrapped;
    const std::string_view body = withoutDeclaration(text);
    wrapped.reserve(body.size() + kHolderOpen.size() + kHolderClose.size());
    wrapped.append(kHolderOpen).append(body).append(kHolderClose);
    XmlDoc doc(nullptr, xmlFreeDoc);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return doc;
    doc.reset(xmlCtxtReadMemory(ctxt, wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT));
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    if (!wellFormed || wrapped.size() > static_cast<size_t>(INT32_MAX)) doc.reset();
    return doc;
}

xmlNode* fragmentHolder(const XmlDoc& doc) { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }

NodeWriter::NodeWriter() : buffer_(xmlBufferCreate()), save_(nullptr) {
    if (buffer_) save_ = xmlSaveToBuffer(buffer_, "UTF-8", XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (!save_) {
        if (buffer_) xmlBufferFree(buffer_);
        throw std::bad_alloc();
    }
}

NodeWriter::~NodeWriter() {
    xmlSaveClose(save_);
    xmlBufferFree(buffer_);
}

void NodeWriter::append(std::string& out, xmlNode* node) {
    if (xmlSaveTree(save_, node) < 0 || xmlSaveFlush(save_) < 0) throw std::bad_alloc();
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer_)), static_cast<size_t>(xmlBufferLength(buffer_)));
    xmlBufferEmpty(buffer_);
}

std::string serializeNode(xmlNode* node) {
    std::string out;
    NodeWriter().append(out, node);
    return out;
}

std::string escapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string contentOf(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out(chars(text));
    xmlFree(text);
    return out;
}

bool isElement(const xmlNode* node, std::string_view name) {
    return node && node->type == XML_ELEMENT_NODE && chars(node->name) == name;
}

xmlNode* childElement(const xmlNode* node, std::string_view name) {
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (isElement(child, name)) return child;
    return nullptr;
}

std::optional<std::string> childValue(const xmlNode* node, std::string_view name) {
    if (const xmlNode* child = childElement(node, name)) return contentOf(child);
    return std::nullopt;
}

// The (INDEX+1)-th element named NAME below ROOT in document order, or null.
xmlNode* nthElement(xmlNode* root, std::string_view name, uint32_t index) {
    xmlNode* node = root->children;
    while (node) {
        if (isElement(node, name) && index-- == 0) return node;
        if (node->children && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node && !node->next && node->parent != root) node = node->parent;
        node = node ? node->next : nullptr;
    }
    return nullptr;
}

}  // namespace tidecore::services
