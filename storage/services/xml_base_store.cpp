// The record store's operations on table files: read whole, changed as a
// parsed copy and written back whole under the file's lock.
#include "tidecore/xml_base.h"

#include "storage/decode/c_boundary.h"
#include "storage/services/malloc_text.h"
#include "storage/services/new_file.h"
#include "storage/services/xml_base_schema.h"
#include "storage/services/xml_fragment.h"

#include "platform/files/fd_io.h"
#include "platform/files/json_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <vector>

namespace tidecore::services {
namespace {

constexpr std::string_view kCriterionTable = "XMLBase";
constexpr std::string_view kCriterionKey = "xml_name";

bool folderExists(const char* folder) {
    struct stat st {};
    return ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
}

// The usual checks of a table operation: arguments, name, folder.
uint32_t checkTable(const char* folder, const char* table) {
    if (!folder || !table) return XMLBASE_RC_INVALID_PARAMETER;
    if (!validTableName(table)) return XMLBASE_RC_INVALID_PARAMETER;
    return folderExists(folder) ? XMLBASE_RC_OK : XMLBASE_RC_NO_FOLDER;
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool hasKey(const xmlNode* record, std::string_view keyElement, std::string_view keyValue) {
    const auto value = childValue(record, keyElement);
    return value && *value == keyValue;
}

// A table file's text parsed, with its records (the elements named after the table).
struct Table {
    XmlDoc doc{nullptr, xmlFreeDoc};
    std::vector<xmlNode*> records;
    size_t textSize = 0;  // of the text parsed, the room its records take again

    // The first record with the key, or null.
    xmlNode* find(std::string_view keyElement, std::string_view keyValue) const {
        for (xmlNode* record : records)
            if (hasKey(record, keyElement, keyValue)) return record;
        return nullptr;
    }
    // The file text again: the declaration, then every node that is not
    // blank, each after a line break.
    std::string text() const {
        std::string out;
        out.reserve(textSize + 1);
        out = kXmlDeclaration;
        NodeWriter writer;
        for (xmlNode* node = fragmentHolder(doc)->children; node; node = node->next) {
            if (xmlIsBlankNode(node)) continue;
            out += '\n';
            writer.append(out, node);
        }
        return out;
    }
    void remove(xmlNode* record) {
        std::erase(records, record);
        xmlUnlinkNode(record);
        xmlFreeNode(record);
    }
};

// TEXT as the records of TABLE; nothing when it is not well-formed.
std::optional<Table> parseTable(std::string_view text, std::string_view table) {
    Table parsed;
    parsed.textSize = text.size();
    parsed.doc = parseFragment(text);
    if (!parsed.doc) return std::nullopt;
    for (xmlNode* node = fragmentHolder(parsed.doc)->children; node; node = node->next)
        if (isElement(node, table)) parsed.records.push_back(node);
    return parsed;
}

// The table file at PATH read whole (no lock is needed: writers replace the
// file, so a read sees one whole version).
uint32_t readTable(const std::string& path, std::string_view table, std::optional<Table>& out) {
    const auto text = platform::readWholeFile(path);
    if (!text) return errno == ENOENT || errno == EACCES ? XMLBASE_RC_CANNOT_OPEN : XMLBASE_RC_READ_FAILED;
    out = parseTable(*text, table);
    return out ? XMLBASE_RC_OK : XMLBASE_RC_INVALID_RECORD;
}

// Read-modify-write of the table file at PATH under its lock: CHANGE gets the
// parsed table and the file text and returns 0 to have the text it leaves
// written back (a temporary file renamed over the table), else the result.
uint32_t changeTable(const std::string& path, std::string_view table,
                     const std::function<uint32_t(Table&, std::string&)>& change) {
    uint32_t rc = XMLBASE_RC_OK;
    bool writing = false;
    const bool ok = platform::updateTextFile(path, [&](std::string& text) {
        if (text.empty()) {  // no table file (an existing one holds at least the declaration)
            rc = XMLBASE_RC_CANNOT_OPEN;
            return false;
        }
        auto parsed = parseTable(text, table);
        rc = parsed ? change(*parsed, text) : XMLBASE_RC_INVALID_RECORD;
        writing = rc == XMLBASE_RC_OK;
        return writing;
    });
    if (ok) return rc;
    return writing ? XMLBASE_RC_WRITE_FAILED : XMLBASE_RC_LOCK_FAILED;
}

// RECORD checked as one element named TABLE whose key element holds the key;
// its text without surrounding blanks in *TEXT.
uint32_t checkRecord(const char* record, std::string_view table, std::string_view keyElement,
                     std::string_view keyValue, std::string_view* text) {
    *text = trimmed(record);
    // The text goes into the table file as it stands: a declaration of its
    // own would sit in the middle of the file and spoil the whole table.
    if (text->starts_with("<?xml")) return XMLBASE_RC_INVALID_RECORD;
    auto parsed = parseTable(*text, table);
    if (!parsed || parsed->records.size() != 1) return XMLBASE_RC_INVALID_RECORD;
    for (xmlNode* node = fragmentHolder(parsed->doc)->children; node; node = node->next)
        if (node != parsed->records.front() && !xmlIsBlankNode(node)) return XMLBASE_RC_INVALID_RECORD;
    return hasKey(parsed->records.front(), keyElement, keyValue) ? XMLBASE_RC_OK : XMLBASE_RC_INVALID_RECORD;
}

// The criterion of TABLE: its maximum record count and auto_remove text.
uint32_t readCriterion(const char* folder, std::string_view table, uint32_t* maxCount, std::string* autoRemove) {
    std::optional<Table> criteria;
    if (uint32_t rc = readTable(_concat_dir_file_xml(folder, kCriterionTable), kCriterionTable, criteria)) return rc;
    const xmlNode* criterion = criteria->find(kCriterionKey, table);
    if (!criterion) return XMLBASE_RC_NO_RECORD;
    const auto count = childValue(criterion, "max_record_count");
    const auto remove = childValue(criterion, "auto_remove");
    if (!count || !remove) return XMLBASE_RC_NO_RECORD;
    const std::string_view digits = trimmed(*count);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *maxCount);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return XMLBASE_RC_INVALID_RECORD;
    *autoRemove = trimmed(*remove);
    return XMLBASE_RC_OK;
}

uint32_t insertRecord(const char* folder, const char* table, const char* record, const char* keyElement,
                      const char* keyValue) {
    if (uint32_t rc = checkTable(folder, table)) return rc;
    if (!record || !keyElement || !keyValue) return XMLBASE_RC_INVALID_PARAMETER;
    uint32_t maxCount = 0;
    std::string autoRemove;
    if (uint32_t rc = readCriterion(folder, table, &maxCount, &autoRemove)) return rc;
    std::string_view recordText;
    if (uint32_t rc = checkRecord(record, table, keyElement, keyValue, &recordText)) return rc;
    return changeTable(_concat_dir_file_xml(folder, table), table, [&](Table& parsed, std::string& text) {
        if (parsed.find(keyElement, keyValue)) return XMLBASE_RC_RECORD_EXISTS;
        if (parsed.records.size() >= maxCount) {
            if (autoRemove == "0") return XMLBASE_RC_TABLE_FULL;
            if (autoRemove != "1") return XMLBASE_RC_INVALID_RECORD;
            if (!parsed.records.empty()) {
                parsed.remove(parsed.records.front());
                text = parsed.text();
            }
        }
        text.append("\n").append(recordText);
        return XMLBASE_RC_OK;
    });
}

uint32_t deleteRecord(const char* folder, const char* table, const char* keyElement, const char* keyValue,
                      const char* replacement) {
    if (uint32_t rc = checkTable(folder, table)) return rc;
    if (!keyElement || !keyValue) return XMLBASE_RC_INVALID_PARAMETER;
    std::string_view recordText;
    if (replacement) {
        if (uint32_t rc = checkRecord(replacement, table, keyElement, keyValue, &recordText)) return rc;
    }
    return changeTable(_concat_dir_file_xml(folder, table), table, [&](Table& parsed, std::string& text) {
        xmlNode* record = parsed.find(keyElement, keyValue);
        if (!record) return XMLBASE_RC_NO_RECORD;
        parsed.remove(record);
        text = parsed.text();
        if (replacement) text.append("\n").append(recordText);
        return XMLBASE_RC_OK;
    });
}

uint32_t handOver(std::string_view text, char** out) {
    *out = mallocCopy(text);
    return *out ? XMLBASE_RC_OK : XMLBASE_RC_NO_MEMORY;
}

// The content of ELEMENT: its text, or the XML of its children when it holds elements.
std::string elementContent(xmlNode* element) {
    bool holdsElements = false;
    for (const xmlNode* child = element->children; child; child = child->next)
        holdsElements = holdsElements || child->type == XML_ELEMENT_NODE;
    if (!holdsElements) return contentOf(element);
    std::string out;
    for (xmlNode* child = element->children; child; child = child->next) out += serializeNode(child);
    return out;
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t xmlBase_create(const char* folder, const char* table, const char* schema) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&]() -> uint32_t {
        if (uint32_t rc = checkTable(folder, table)) return rc;
        if (!schema) return XMLBASE_RC_INVALID_PARAMETER;
        const std::string xml = _concat_dir_file_xml(folder, table);
        const std::string xsd = _concat_dir_file_xsd(folder, table);
        if (::access(xml.c_str(), F_OK) == 0 || ::access(xsd.c_str(), F_OK) == 0) return XMLBASE_RC_FILES_EXIST;
        // A text that could not be written whole (a full disk) is a short write.
        bool shortWrite = false;
        const auto failure = [&shortWrite] {
            return errno == EEXIST ? XMLBASE_RC_FILES_EXIST
                   : shortWrite    ? XMLBASE_RC_WRITE_FAILED
                                   : XMLBASE_RC_CANNOT_OPEN;
        };
        if (!writeNewFile(xsd, schema, &shortWrite)) return failure();
        if (writeNewFile(xml, kXmlDeclaration, &shortWrite)) return XMLBASE_RC_OK;
        const uint32_t rc = failure();
        ::unlink(xsd.c_str());
        return rc;
    });
}

uint32_t xmlBase_createCriterion(const char* folder, const XmlBaseCriterion* criterion) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&]() -> uint32_t {
        if (!criterion || !criterion->xml_name || !criterion->key_element || !criterion->max_record_count ||
            !criterion->auto_remove)
            return XMLBASE_RC_INVALID_PARAMETER;
        if (uint32_t rc = checkTable(folder, kCriterionTable.data())) return rc;
        if (!validTableName(criterion->xml_name)) return XMLBASE_RC_INVALID_PARAMETER;
        const std::string record = "<XMLBase>\n" + _concat_key("xml_name", criterion->xml_name) + "\n" +
                                   _concat_key("key_element", criterion->key_element) + "\n" +
                                   _concat_key("max_record_count", criterion->max_record_count) + "\n" +
                                   _concat_key("auto_remove", criterion->auto_remove) + "\n</XMLBase>";
        std::string_view recordText;
        if (uint32_t rc = checkRecord(record.c_str(), kCriterionTable, kCriterionKey, criterion->xml_name, &recordText))
            return rc;
        return changeTable(_concat_dir_file_xml(folder, kCriterionTable), kCriterionTable,
                           [&](Table& parsed, std::string& text) {
                               if (parsed.find(kCriterionKey, criterion->xml_name)) return XMLBASE_RC_RECORD_EXISTS;
                               text.append("\n").append(recordText);
                               return XMLBASE_RC_OK;
                           });
    });
}

uint32_t xmlBase_insert(const char* folder, const char* table, const char* record, const char* keyElement,
                        const char* keyValue) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY,
                                 [&] { return insertRecord(folder, table, record, keyElement, keyValue); });
}

uint32_t xmlBase_update(const char* folder, const char* table, const char* record, const char* keyElement,
                        const char* keyValue) {
    if (!record) return XMLBASE_RC_INVALID_PARAMETER;
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY,
                                 [&] { return deleteRecord(folder, table, keyElement, keyValue, record); });
}

uint32_t xmlBase_delete(const char* folder, const char* table, const char* keyElement, const char* keyValue) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY,
                                 [&] { return deleteRecord(folder, table, keyElement, keyValue, nullptr); });
}

uint32_t xmlBase_list_one(const char* folder, const char* table, const char* keyElement, const char* keyValue,
                          char** text) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&]() -> uint32_t {
        if (uint32_t rc = checkTable(folder, table)) return rc;
        if (!keyElement || !keyValue || !text) return XMLBASE_RC_INVALID_PARAMETER;
        std::optional<Table> parsed;
        if (uint32_t rc = readTable(_concat_dir_file_xml(folder, table), table, parsed)) return rc;
        xmlNode* record = parsed->find(keyElement, keyValue);
        return record ? handOver(serializeNode(record), text) : XMLBASE_RC_NO_RECORD;
    });
}

uint32_t xmlBase_list(const char* folder, const char* table, const char* keyElement, const char* keyValue,
                      uint32_t start, uint32_t count, uint32_t* total, uint32_t* returned, char** text) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&]() -> uint32_t {
        if (uint32_t rc = checkTable(folder, table)) return rc;
        if (!keyElement || !keyValue || !total || !returned || !text) return XMLBASE_RC_INVALID_PARAMETER;
        std::optional<Table> parsed;
        if (uint32_t rc = readTable(_concat_dir_file_xml(folder, table), table, parsed)) return rc;
        std::string joined;
        joined.reserve(parsed->textSize);
        NodeWriter writer;
        uint32_t matching = 0, joinedCount = 0;
        for (xmlNode* record : parsed->records) {
            if (!hasKey(record, keyElement, keyValue)) continue;
            const uint32_t number = matching++;
            if (number < start || (count != 0 && number - start >= count)) continue;
            joined.append("\n");
            writer.append(joined, record);
            ++joinedCount;
        }
        if (uint32_t rc = handOver(joined, text)) return rc;
        *total = matching;
        *returned = joinedCount;
        return XMLBASE_RC_OK;
    });
}

uint32_t xmlBase_list_pkg(const char* table, const char* keyElement, const char* keyValue, const char* text,
                          uint32_t textLength, char* buffer) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&]() -> uint32_t {
        if (!table || !keyElement || !keyValue || !text || !buffer) return XMLBASE_RC_INVALID_PARAMETER;
        auto parsed = parseTable(std::string_view(text, strnlen(text, textLength)), table);
        if (!parsed) return XMLBASE_RC_INVALID_RECORD;
        xmlNode* record = parsed->find(keyElement, keyValue);
        if (!record) return XMLBASE_RC_NO_RECORD;
        const std::string found = serializeNode(record);
        if (found.size() >= textLength) return 0x107;
        std::memcpy(buffer, found.c_str(), found.size() + 1);
        return XMLBASE_RC_OK;
    });
}

uint32_t xmlBase_parse(const char* text, const char* element, uint32_t index, char** content) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&]() -> uint32_t {
        if (!text || !element || !content) return XMLBASE_RC_INVALID_PARAMETER;
        XmlDoc doc = parseFragment(text);
        if (!doc) return XMLBASE_RC_INVALID_RECORD;
        xmlNode* found = nthElement(fragmentHolder(doc), element, index);
        return found ? handOver(elementContent(found), content) : XMLBASE_RC_NO_RECORD;
    });
}

uint32_t xmlBase_truncate(const char* folder, const char* table) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&]() -> uint32_t {
        if (uint32_t rc = checkTable(folder, table)) return rc;
        const bool ok = platform::updateTextFile(_concat_dir_file_xml(folder, table), [](std::string& text) {
            text = kXmlDeclaration;
            return true;
        });
        return ok ? XMLBASE_RC_OK : XMLBASE_RC_WRITE_FAILED;
    });
}

uint32_t xmlBase_drop(const char* folder, const char* table) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&]() -> uint32_t {
        if (uint32_t rc = checkTable(folder, table)) return rc;
        uint32_t rc = deleteRecord(folder, kCriterionTable.data(), kCriterionKey.data(), table, nullptr);
        for (const std::string& path : {_concat_dir_file_xml(folder, table), _concat_dir_file_xsd(folder, table)})
            if (::unlink(path.c_str()) != 0 && errno != ENOENT && rc == XMLBASE_RC_OK) rc = XMLBASE_RC_CANNOT_OPEN;
        return rc;
    });
}

}  // extern "C"
