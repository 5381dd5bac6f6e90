// Loading the event definition file: parse, schema check, customised names,
// events and the duplicate check.
#include <libxml/parser.h>
#include <libxml/relaxng.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <memory>

#include "platform/xml/entity_guard.h"
#include "storage/decode/c_boundary.h"
#include "storage/decode/event_texts/event_files.h"
#include "storage/decode/event_texts/event_status.h"
#include "tidecore/event_strings.h"
#include "tidecore/result_codes.h"

namespace tidecore::decode {
namespace {

using Doc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;
using Text = std::unique_ptr<xmlChar, void (*)(void*)>;

constexpr size_t kOwn = ParseStatus::kOwnLimit;
// Has the same value as the code getIntFromStr returns, so a caller sees one code for text that is
// not a number.
constexpr uint32_t kNotANumber = 260;
constexpr const char* kEntitiesRefused = "Error: entity declarations are not allowed in the event file.\n";

// Kept apart from loaderStatus() so that validateRelaxNG, which clears its collection on entry,
// does not wipe what the loader has gathered so far; loadImage carries the text across.
ParseStatus& validatorStatus() {
    static ParseStatus status;
    return status;
}

// libxml2's message handlers: into the loader's or the validator's status.
template <ParseStatus& (*Status)()>
void collect(void*, const char* format, ...) __attribute__((format(printf, 2, 3)));
template <ParseStatus& (*Status)()>
void collect(void*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Uses the lower of the two limits: a flood of libxml2 messages stops at 768 characters, while
    // the loader's own messages are taken up to 896 and still find room.
    Status().addV(ParseStatus::kLibraryLimit, format, args);
    va_end(args);
}
constexpr auto collectLoader = collect<loaderStatus>;
constexpr auto collectValidator = collect<validatorStatus>;

// The loader's handler as libxml2's generic error handler for one scope;
// the handler found before comes back at its end.
class LoaderErrorHandler {
public:
    // Both globals are read before the body overwrites them. The destructor needs the pair, since
    // libxml2 hands the context to its handler as the first argument.
    LoaderErrorHandler() : savedHandler_(xmlGenericError), savedContext_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, collectLoader);
    }
    ~LoaderErrorHandler() { xmlSetGenericErrorFunc(savedContext_, savedHandler_); }
    // A copy would restore the saved handler a second time, perhaps over one set in between.
    LoaderErrorHandler(const LoaderErrorHandler&) = delete;
    LoaderErrorHandler& operator=(const LoaderErrorHandler&) = delete;

private:
    xmlGenericErrorFunc savedHandler_;
    void* savedContext_;
};

// XML_PARSE_NONET keeps the parser off the network and XML_PARSE_NOBLANKS drops whitespace-only
// nodes. A null Doc means that the file could not be read or is not well-formed.
Doc parseFile(const char* path) {
    return Doc(xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS), xmlFreeDoc);
}

// The type is tested first, so text and comment nodes between the elements are passed over. The
// comparison is case-sensitive: "Event" is not "event".
bool named(const xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Gives an owned copy of the element's text, which may be null. The final 1 makes libxml2 put the
// contents of entities in place of their references, which is why both loading paths call
// declaresEntities before they walk the tree.
Text textOf(xmlDocPtr doc, const xmlNode* n) { return Text(xmlNodeListGetString(doc, n->children, 1), xmlFree); }
Text attribute(const xmlNode* n, const char* name) {
    return Text(xmlGetProp(n, reinterpret_cast<const xmlChar*>(name)), xmlFree);
}
// Only borrows the pointer, so the Text must outlive its use. For a temporary, as in
// chars(attribute(...)), that is the end of the full expression, which covers the call it is
// passed to.
const char* chars(const Text& t) { return reinterpret_cast<const char*>(t.get()); }

bool hasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// Checks TEXT for a field of SIZE and a line break (LINEBREAK the message),
// then stores it in FIELD.
uint32_t storeText(const char* text, char* field, uint16_t size, const char* lineBreak) {
    // Measures the UTF-8 bytes before the conversion. ISO-8859-1 never takes more bytes than
    // UTF-8, so a text that passes here also fits afterwards. Null is turned away here too, before
    // hasLineBreak would read it.
    if (uint32_t rc = checkTextStr(text, size)) return rc;
    if (hasLineBreak(text)) {
        loaderStatus().add(kOwn, "%s", lineBreak);
        return I2_RC_LINE_BREAK_IN_CUSTOMIZED_TEXT;
    }
    return toIsolat1(text, field, size);
}

// One kind of customised name: its elements, the attribute naming the
// entry, the field size, the messages and the entries compared for
// duplicates.
struct NameSection {
    const char* child;
    const char* attribute;
    uint16_t size;
    const char* lineBreak;
    const char* duplicate;
    uint32_t duplicateCode;
    unsigned first, last;                    // entries compared for duplicates
    // Gives 0 for a missing or unknown name, so such an element is stored in entry 0.
    unsigned (*index)(const char* name);     // the entry an attribute names
    char* (*field)(EvtCus& image, unsigned entry);
};

unsigned severityIndex(const char* name) {
    uint8_t id = 0;
    getEvtInternalSeverityId(name, &id);
    return id;
}
unsigned logLocationIndex(const char* name) {
    // Has to start at 0: getLogLocationIndex leaves the variable alone when it does not know the
    // name.
    uint8_t index = 0;
    getLogLocationIndex(name, &index);
    return index;
}
unsigned classIndex(const char* name) {
    uint16_t id = 0;
    getClassId(name, &id);
    return id;
}

// Compares from entry 0, because 0 is the id of a real severity, "unknown".
const NameSection kSeverities{"severity", "level", 32,
                              "Error: line break is no allowed in customized severity strings.\n",
                              "Error: Duplicated string of severity - %s\n", I2_RC_DUPLICATED_SEVERITY_NAME,
                              0, EVT_MAX_SEVERITIES - 1, severityIndex,
                              [](EvtCus& i, unsigned e) { return i.ec_aacSeverityNames[e]; }};
// Locations count from 1 ("ram") up to and including EVT_MAX_LOG_LOCATIONS. Entry 0 only collects
// unknown names and stays out of the comparison.
const NameSection kLogLocations{"log", "location", 32,
                                "Error: line break is no allowed in customized logLocation strings.\n",
                                "Error: Duplicated string of loglocation - %s\n", I2_RC_DUPLICATED_LOG_LOCATION_NAME,
                                1, EVT_MAX_LOG_LOCATIONS, logLocationIndex,
                                [](EvtCus& i, unsigned e) { return i.ec_aacLogLocationNames[e]; }};
const NameSection kClasses{"class", "id", 64, "Error: line break is no allowed in customized class strings.\n",
                           "Error: Duplicated string of class - %s\n", I2_RC_DUPLICATED_CLASS_NAME,
                           1, EVT_MAX_CLASSES - 1, classIndex,
                           [](EvtCus& i, unsigned e) { return i.ec_aacClassNames[e]; }};

// Stores all names first and compares them afterwards, so the order of the elements does not
// matter. Two elements for the same entry are no duplicate: the later one overwrites the earlier.
uint32_t parseNames(EvtCus& image, xmlDocPtr doc, const xmlNode* section, const NameSection& s) {
    for (const xmlNode* n = section->children; n; n = n->next) {
        if (!named(n, s.child)) continue;
        const unsigned entry = s.index(chars(attribute(n, s.attribute)));
        const Text text = textOf(doc, n);
        if (uint32_t rc = storeText(chars(text), s.field(image, entry), s.size, s.lineBreak)) return rc;
    }
    for (unsigned a = s.first; a <= s.last; ++a) {
        const char* name = s.field(image, a);
        // Entries without a customised name are empty; without this test two of them would count
        // as duplicates of each other.
        if (!*name) continue;
        // Starting at a + 1 looks at each pair once: with entries 1 to 5, entry 2 is compared with
        // 3, 4 and 5.
        for (unsigned b = a + 1; b <= s.last; ++b) {
            if (std::strcmp(name, s.field(image, b)) != 0) continue;
            loaderStatus().add(kOwn, s.duplicate, name);
            return s.duplicateCode;
        }
    }
    return I2_RC_NO_ERROR;
}

// The children of one "event" into DEF, up to the first error.
uint32_t parseEventChildren(xmlDocPtr doc, const xmlNode* event, EventDefinition& def) {
    struct TextChild {
        const char* name;
        char* field;
        uint16_t size;
        const char* lineBreak;
    };
    // The field pointers lead into DEF, so storeText fills the definition directly. A size here
    // must not exceed that of the field beside it.
    const TextChild texts[] = {
        {"name", def.ed_acName, 64, "Error: line break is no allowed in customized event name strings.\n"},
        {"description", def.ed_acDescription, 256,
         "Error: line break is no allowed in customized description strings.\n"},
        {"cause", def.ed_acCause, 256, "Error: line break is no allowed in customized cause strings.\n"},
        {"action", def.ed_acAction, 256, "Error: line break is no allowed in customized action strings.\n"},
    };
    for (const xmlNode* n = event->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const Text text = textOf(doc, n);
        if (named(n, "severity")) {
            // An unknown severity name gives 0, the id of "unknown", and no error.
            getEvtInternalSeverityId(chars(text), &def.ed_u8Severity);
        } else if (named(n, "id")) {
            uint32_t id = 0;
            const uint32_t rc = getIntFromStr(chars(text), &id);
            // Stored before the checks, so a bad id may leave a partial number: "12a" stores 12
            // and then ends the event with kNotANumber. An id of 0 only adds a message, and the
            // loading goes on.
            def.ed_u32EventId = id;
            if (rc || id == 0) loaderStatus().add(kOwn, "Error: EventId %s is invalid\n", text ? chars(text) : "");
            if (rc) return kNotANumber;
        } else if (named(n, "log")) {
            uint8_t index = 0;
            getLogLocationIndex(chars(text), &index);
            // Repeated "log" elements add up: "ram" and "ddf" set flags 1 and 2. An unknown name
            // leaves the index at 0, which the range test drops.
            if (index >= 1 && index <= EVT_MAX_LOG_LOCATIONS) def.ed_au8LogFlags[index] = 1;
        } else {
            for (const TextChild& t : texts) {
                if (!named(n, t.name)) continue;
                if (uint32_t rc = storeText(chars(text), t.field, t.size, t.lineBreak)) return rc;
            }
        }
    }
    return I2_RC_NO_ERROR;
}

// The events of one "events" element; the count starts again at 0.
uint32_t parseEvents(EvtCus& image, xmlDocPtr doc, const xmlNode* events) {
    image.ec_u16EventCount = 0;
    for (const xmlNode* n = events->children; n; n = n->next) {
        if (!named(n, "event")) continue;
        // The count is also the index of the next free definition, so this test has to come before
        // the slot is touched.
        if (image.ec_u16EventCount >= EVT_MAX_EVENTS) return I2_RC_TOO_MANY_EVENTS;
        uint16_t eventClass = 0;
        // An unknown or missing class gives 0, and the event is kept under class 0.
        getClassId(chars(attribute(n, "class")), &eventClass);
        const Text codeText = attribute(n, "code");
        uint32_t code = 0;
        // Leaves the code at 0 when the attribute is missing. "0x1F" arrives as 31 and "-1" as
        // 0xFFFFFFFF, which the limit below turns away.
        getIntFromStr(chars(codeText), &code);
        // Compared whole, so "-1" or a value past 16 bits never becomes an index.
        if (code >= EVT_CODE_LIMIT) {
            loaderStatus().add(kOwn, "Error: event code %s should be less than %d\n",
                               codeText ? chars(codeText) : "", EVT_CODE_LIMIT);
            return I2_RC_EVENT_CODE_TOO_LARGE;
        }
        EventDefinition& def = image.ec_aDefinitions[image.ec_u16EventCount];
        // Clears what an earlier "events" element or load left in this slot, since the children
        // set only the fields they name.
        def = EventDefinition{};
        def.ed_u16Code = static_cast<uint16_t>(code);
        def.ed_u16Class = eventClass;
        // The result is held back until the id is indexed and the event counted. An event that
        // fails in its children therefore stays in the image, with the fields read before the
        // error.
        const uint32_t rc = parseEventChildren(doc, n, def);
        image.ec_aaIdIndex[eventClass][code].eii_u32EventId = def.ed_u32EventId;
        ++image.ec_u16EventCount;
        if (rc) return rc;
    }
    return I2_RC_NO_ERROR;
}

// Takes the sections in file order and stops at the first error; what was stored before it remains
// in the image. Elements with other names are skipped.
uint32_t walkRoot(EvtCus& image, xmlDocPtr doc) {
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) return I2_RC_XML_PARSER_ERROR;
    for (const xmlNode* n = root->children; n; n = n->next) {
        uint32_t rc = I2_RC_NO_ERROR;
        if (named(n, "severities")) {
            rc = parseNames(image, doc, n, kSeverities);
        } else if (named(n, "logLocations")) {
            rc = parseNames(image, doc, n, kLogLocations);
        } else if (named(n, "classes")) {
            rc = parseNames(image, doc, n, kClasses);
        } else if (named(n, "events")) {
            rc = parseEvents(image, doc, n);
        } else if (named(n, "language")) {
            const Text text = textOf(doc, n);
            // Cuts a language text that is too long, where the customised names would end the load
            // with an error.
            std::snprintf(image.ec_acLanguage, sizeof image.ec_acLanguage, "%s", text ? chars(text) : "");
        }
        if (rc) return rc;
    }
    return I2_RC_NO_ERROR;
}

// The first (class, code) pair stored twice: its message replaces the
// error text.
uint32_t checkDuplicates(EvtCus& image) {
    static bool seen[EVT_MAX_CLASSES][EVT_MAX_CODES];
    // The table is static and still holds the marks of the previous call.
    std::memset(seen, 0, sizeof seen);
    for (unsigned i = 0; i < image.ec_u16EventCount; ++i) {
        const EventDefinition& def = image.ec_aDefinitions[i];
        // The first event of a pair sets the mark and the second finds it: with class 1, code 5
        // stored twice, the second one ends the check. Events of unknown classes share class 0, so
        // equal codes among them collide.
        bool& pair = seen[def.ed_u16Class][def.ed_u16Code];
        if (pair) {
            std::snprintf(image.ec_acErrorText, sizeof image.ec_acErrorText,
                          "Error: duplicated event class = %s code = 0x%X\n", getClassStr(def.ed_u16Class),
                          def.ed_u16Code);
            return I2_RC_DUPLICATED_EVENT;
        }
        pair = true;
    }
    return I2_RC_NO_ERROR;
}

// Walks the tree only after the entity and schema checks have passed. The image is not cleared
// here, so names from an earlier load stay unless replaced; initEvtStrLib passes a zeroed one. The
// message collections and the table in checkDuplicates are shared, so two loads must not run at
// the same time.
uint32_t loadImage(EvtCus& image, const char* path) {
    ParseStatus& status = loaderStatus();
    status.clear();
    uint32_t rc = I2_RC_NO_ERROR;
    {
        // Declared before the document and so destroyed after it: messages raised while the tree
        // is freed still reach the collection.
        LoaderErrorHandler handler;
        Doc doc = parseFile(path);
        if (!doc) {
            rc = I2_RC_XML_PARSER_ERROR;
        } else if (platform::declaresEntities(doc.get())) {
            status.add(kOwn, "%s", kEntitiesRefused);
            rc = I2_RC_XML_PARSER_ERROR;
        } else {
            // Starts empty because validateRelaxNG has error paths that return without writing to
            // it.
            char validation[EVT_STATUS_SIZE] = {};
            rc = validateRelaxNG(eventSchemaPath().c_str(), validation, doc.get());
            if (rc) {
                // One call adds at most 255 characters, so only the beginning of a long validation
                // text is taken over.
                status.add(ParseStatus::kLibraryLimit, "%s", validation);
            } else {
                rc = walkRoot(image, doc.get());
            }
        }
    }
    // Copied after success as well, since an event id of 0 leaves a message without an error code.
    // This has to precede checkDuplicates, which writes its own message over the text.
    std::snprintf(image.ec_acErrorText, sizeof image.ec_acErrorText, "%s", status.text());
    if (rc == I2_RC_NO_ERROR) rc = checkDuplicates(image);
    return rc;
}

// Reads the events alone, without the schema, the customised names or the duplicate check, and
// leaves ec_acErrorText as it was.
uint32_t readImageEvents(EvtCus& image, const char* path) {
    LoaderErrorHandler handler;
    Doc doc = parseFile(path);
    if (!doc || platform::declaresEntities(doc.get())) return I2_RC_XML_PARSER_ERROR;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    for (const xmlNode* n = root ? root->children : nullptr; n; n = n->next)
        if (named(n, "events"))
            if (uint32_t rc = parseEvents(image, doc.get(), n)) return rc;
    return I2_RC_NO_ERROR;
}

}  // namespace
}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

// The document stays the caller's. STATUS may be null; otherwise it must have room for
// EVT_STATUS_SIZE bytes.
uint32_t validateRelaxNG(const char* schemaPath, char* status, void* document) {
    ParseStatus& messages = validatorStatus();
    messages.clear();
    if (!schemaPath || !document) return I2_RC_XML_PARSER_ERROR;
    xmlRelaxNGParserCtxtPtr parser = xmlRelaxNGNewParserCtxt(schemaPath);
    if (!parser) return I2_RC_XML_PARSER_ERROR;
    xmlRelaxNGSetParserErrors(parser, collectValidator, collectValidator, nullptr);
    xmlRelaxNGPtr schema = xmlRelaxNGParse(parser);
    // The parsed schema does not depend on the parser context, which can therefore go before the
    // result is tested.
    xmlRelaxNGFreeParserCtxt(parser);
    auto copyMessages = [&] {
        if (status) std::snprintf(status, EVT_STATUS_SIZE, "%s", messages.text());
    };
    if (!schema) {
        copyMessages();
        return I2_RC_XML_PARSER_ERROR;
    }
    uint32_t rc = I2_RC_NO_ERROR;
    xmlRelaxNGValidCtxtPtr validator = xmlRelaxNGNewValidCtxt(schema);
    if (!validator) {
        rc = I2_RC_XML_PARSER_ERROR;
    } else {
        xmlRelaxNGSetValidErrors(validator, collectValidator, collectValidator, nullptr);
        // A positive result means that the document does not match, a negative one an internal
        // error of libxml2; both are reported as a mismatch.
        if (xmlRelaxNGValidateDoc(validator, static_cast<xmlDocPtr>(document)) != 0) {
            copyMessages();
            rc = I2_RC_XML_SCHEMA_MISMATCH;
        }
        // Has to go before the schema, to which it refers.
        xmlRelaxNGFreeValidCtxt(validator);
    }
    xmlRelaxNGFree(schema);
    return rc;
}

uint32_t loadEvtCus(EvtCus* image, const char* path) {
    if (!path || !image) return I2_RC_NOT_FOUND;
    return tidecore::cBoundary([&] { return loadImage(*image, path); });
}

uint32_t readEvents(EvtCus* image, const char* path) {
    if (!path || !image) return I2_RC_NOT_FOUND;
    return tidecore::cBoundary([&] { return readImageEvents(*image, path); });
}

}  // extern "C"
