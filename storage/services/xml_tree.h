// Small helpers for the settings files read and written as XML trees.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidecore::services::xmltree {

using Doc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

inline const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The node's text content; "(null)" counts as empty.
std::string valueOf(const xmlNode* node);

bool named(const xmlNode* node, const char* name);

// The first element child of NODE named NAME, or null.
xmlNode* child(const xmlNode* node, const char* name);

// TEXT parsed with blank text nodes dropped and no network; null when it does
// not parse or declares entities.
Doc parse(const std::string& text);

// A new document with the root element NAME.
Doc newDocument(const char* rootName, xmlNode** root);

// DOC as UTF-8 file text with indentation; nothing without memory.
std::optional<std::string> documentText(xmlDocPtr doc);

// Adds the element NAME holding TEXT ("(null)" for the empty text).
xmlNode* addValue(xmlNode* parent, const char* name, std::string_view text);

// Sets NODE's text ("(null)" for the empty text).
void setValue(xmlNode* node, std::string_view text);

// Rewrites the XML file FILE under its lock: CHANGE edits the root element in
// place and gives 0 to have the document written back whole, or a result code
// to leave the file as it is. A file that does not parse gives
// I2_RC_XML_PARSER_ERROR, one whose root is not ROOT_NAME (when given)
// I2_RC_XML_UNEXPECTED_ROOT, a failed write I2_RC_OPERATION_FAILED.
uint32_t rewriteFile(const std::string& file, const char* rootName,
                     const std::function<uint32_t(xmlNode* root)>& change);

}  // namespace tidecore::services::xmltree
