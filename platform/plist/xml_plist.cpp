/*
 * Converts between XML property lists and JSON values. Reading lets libxml2 build a tree, checks
 * the frame around the single value and walks down with valueOf, where one bad element anywhere
 * makes the whole result empty. Writing walks the JSON value with appendValue and adds to one
 * string. The two are not exact opposites: dates and data are read as plain text and so are
 * written back as strings.
 */
#include "platform/plist/xml_plist.h"

#include "platform/files/fd_io.h"
#include "platform/xml/entity_guard.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

using json = nlohmann::json;

// Deeper than any property list the system reads; guards the recursion.
constexpr int kMaxDepth = 64;

// The type is tested first because text and comment nodes have names of their own in libxml2.
bool named(const xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// libxml2 returns an allocated copy of the text, which has to be released with xmlFree.
std::string textOf(const xmlNode* n) {
    std::unique_ptr<xmlChar, void (*)(void*)> s(xmlNodeGetContent(n), xmlFree);
    return s ? reinterpret_cast<const char*>(s.get()) : "";
}

// Starts with the given node itself, so callers pass n->next to move on. It skips the whitespace
// and comments between elements, and returns null at the end.
const xmlNode* nextElement(const xmlNode* n) {
    while (n && n->type != XML_ELEMENT_NODE) n = n->next;
    return n;
}

// Builds the value of one element and calls itself for the contents of dict and array. Unknown
// elements, and those with malformed contents, give nothing.
std::optional<json> valueOf(const xmlNode* n, int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    if (named(n, "dict")) {
        json object = json::object();
        // Each pass takes a key and the value element after it. Setting k to the value at the end
        // lets the loop step go on to the next key; a key without a value fails the whole dict.
        for (const xmlNode* k = nextElement(n->children); k; k = nextElement(k->next)) {
            if (!named(k, "key")) return std::nullopt;
            const xmlNode* v = nextElement(k->next);
            if (!v) return std::nullopt;
            auto value = valueOf(v, depth + 1);
            if (!value) return std::nullopt;
            // emplace keeps an existing entry, so of two equal keys the first one wins.
            object.emplace(textOf(k), std::move(*value));
            k = v;
        }
        return object;
    }
    if (named(n, "array")) {
        json array = json::array();
        for (const xmlNode* v = nextElement(n->children); v; v = nextElement(v->next)) {
            auto value = valueOf(v, depth + 1);
            if (!value) return std::nullopt;
            array.push_back(std::move(*value));
        }
        return array;
    }
    if (named(n, "string") || named(n, "date")) return json(textOf(n));
    if (named(n, "data")) {
        std::string t;
        // Base64 is often wrapped and indented in the file; the text is joined into one run but
        // not decoded.
        for (char c : textOf(n))
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') t += c;
        return json(t);
    }
    if (named(n, "integer")) {
        const std::string t = textOf(n);
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise reject a good number.
        errno = 0;
        const long long v = std::strtoll(t.c_str(), &end, 10);
        // All of the text must be used: "12x" and "12 " fail, as does 9223372036854775808, one
        // above the largest value.
        if (t.empty() || *end || errno) return std::nullopt;
        return json(v);
    }
    if (named(n, "real")) {
        const std::string t = textOf(n);
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (t.empty() || *end) return std::nullopt;
        return json(v);
    }
    if (named(n, "true")) return json(true);
    if (named(n, "false")) return json(false);
    return std::nullopt;
}

}  // namespace

std::optional<json> parseXmlPlist(std::string_view text) {
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    // Tested before any text is taken from the tree, so a refused document contributes nothing.
    if (!doc || platform::declaresEntities(doc.get())) return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "plist")) return std::nullopt;
    const xmlNode* value = nextElement(root->children);
    // A second element beside the value makes the document invalid, as does an empty plist.
    if (!value || nextElement(value->next)) return std::nullopt;
    return valueOf(value, 0);
}

std::optional<json> readXmlPlist(const std::string& path) {
    auto text = readWholeFile(path);
    if (!text) return std::nullopt;
    return parseXmlPlist(*text);
}

namespace {

// Looks at each input character once, so the ampersands it adds are not escaped again: "<&"
// becomes "&lt;&amp;". Other bytes pass unchanged, which keeps UTF-8 intact.
std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Writes the value on lines of its own, with depth as the number of leading tabs. In a dict the
// key and its value both stand one tab deeper than the dict tags.
void appendValue(std::string& out, const nlohmann::json& v, int depth) {
    const std::string indent(static_cast<size_t>(depth), '\t');
    if (v.is_object()) {
        out += indent + "<dict>\n";
        for (const auto& [key, item] : v.items()) {
            out += indent + "\t<key>" + xmlEscaped(key) + "</key>\n";
            appendValue(out, item, depth + 1);
        }
        out += indent + "</dict>\n";
    } else if (v.is_array()) {
        out += indent + "<array>\n";
        for (const auto& item : v) appendValue(out, item, depth + 1);
        out += indent + "</array>\n";
    } else if (v.is_boolean()) {
        out += indent + (v.get<bool>() ? "<true/>\n" : "<false/>\n");
    } else if (v.is_number_integer()) {
        // Must come before the is_number branch, which is true for whole numbers too and would
        // write them as real.
        out += indent + "<integer>" + v.dump() + "</integer>\n";
    } else if (v.is_number()) {
        out += indent + "<real>" + v.dump() + "</real>\n";
    } else {
        out += indent + "<string>" + xmlEscaped(v.is_string() ? v.get_ref<const std::string&>() : "") +
               "</string>\n";
    }
}

}  // namespace

std::string xmlPlistText(const nlohmann::json& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n";
    appendValue(out, value, 0);
    return out + "</plist>\n";
}

}  // namespace platform
