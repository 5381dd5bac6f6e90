// XML texts that hold a run of elements rather than one document: the record
// store's table files (a declaration, then one element per record) and the
// record lists made from them. They are read with libxml2 below a holder
// element of our own, so a text can neither declare entities nor reach a
// document type; what is written back goes out through libxml2's serializer.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidecore::services {

using XmlDoc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// TEXT parsed as its elements (an XML declaration at its start is passed
// over; the text is read as UTF-8): the document whose root is the holder
// element with them as its children. Null when the text is not well-formed
// XML content.
XmlDoc parseFragment(std::string_view text);

// The holder of a parsed fragment (the root element).
xmlNode* fragmentHolder(const XmlDoc& doc);

// NODE as XML text, UTF-8, empty elements written with an end tag.
std::string serializeNode(xmlNode* node);

// The same for many nodes in a row, appended to a text: one serializer for all.
class NodeWriter {
public:
    NodeWriter();
    ~NodeWriter();
    NodeWriter(const NodeWriter&) = delete;
    NodeWriter& operator=(const NodeWriter&) = delete;
    // Appends NODE's text to OUT.
    void append(std::string& out, xmlNode* node);

private:
    xmlBufferPtr buffer_;
    xmlSaveCtxtPtr save_;
};

// TEXT as the content of an element: "&", "<", ">" and carriage returns escaped.
std::string escapeText(std::string_view text);

// The text of NODE's content with references resolved (the value of a field).
std::string contentOf(const xmlNode* node);

// Whether NODE is an element named NAME.
bool isElement(const xmlNode* node, std::string_view name);

// The first child element of NODE named NAME, or null.
xmlNode* childElement(const xmlNode* node, std::string_view name);

// The value of NODE's first child element NAME, or nothing without one.
std::optional<std::string> childValue(const xmlNode* node, std::string_view name);

// The (INDEX+1)-th element named NAME below ROOT in document order, or null.
xmlNode* nthElement(xmlNode* root, std::string_view name, uint32_t index);

// The 38-byte declaration a table file starts with.
inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace tidecore::services
