/* The XML record store: small tables kept as XML files in one folder.
 *
 * A table TABLE is the file FOLDER/TABLE.xml, which holds the declaration
 * <?xml version="1.0" encoding="UTF-8"?> and then, each after a line break,
 * its records in insertion order (oldest first); every record is one element
 * named TABLE. FOLDER/TABLE.xsd keeps the schema text given at creation
 * (stored, never read). A record is found by the value of one of its child
 * elements, the key element: the first record whose key element holds the
 * value is the one. The texts given as records must be well-formed XML (one
 * element named after the table, holding the key element with its value);
 * values inside them are escaped as XML content ("&amp;", "&lt;" ...), and
 * the values the store hands back (xmlBase_parse) come back unescaped.
 *
 * The table "XMLBase" of the same folder holds one criterion record per
 * table: its key element, its maximum record count and whether the oldest
 * record gives way when the table is full.
 *
 * Every change of a table file is made on a copy that replaces the file
 * (written to a temporary file beside it and renamed over it), under an
 * advisory lock that every process and thread using the store takes, so a
 * failed write leaves the old table whole and two writers never lose each
 * other's records. Table names holding "/" or ".." (or empty) are refused.
 *
 * Texts that the store returns in *TEXT are allocated with malloc; the
 * caller frees them with free(). */
#ifndef TIDECORE_XML_BASE_H
#define TIDECORE_XML_BASE_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Result codes of the store. */
#define XMLBASE_RC_OK 0u
#define XMLBASE_RC_NO_RECORD 17u        /* no record with the key, or no such element */
#define XMLBASE_RC_RECORD_EXISTS 18u    /* a record with the key (or a criterion) exists */
#define XMLBASE_RC_TABLE_FULL 19u
#define XMLBASE_RC_INVALID_RECORD 20u   /* not well-formed, misnamed, or a bad criterion */
#define XMLBASE_RC_CANNOT_OPEN 257u     /* a file cannot be opened (the table is missing) */
#define XMLBASE_RC_FILES_EXIST 259u     /* the table's files already exist */
#define XMLBASE_RC_WRITE_FAILED 260u
#define XMLBASE_RC_READ_FAILED 261u
#define XMLBASE_RC_LOCK_FAILED 513u
#define XMLBASE_RC_INVALID_PARAMETER 1026u /* a null argument, or a refused table name */
#define XMLBASE_RC_NO_FOLDER 1025u      /* the folder cannot be opened */
#define XMLBASE_RC_NO_MEMORY 2049u

/* The criterion of one table, four texts: the table's name, its key
 * element, its maximum record count (decimal) and auto_remove ("1": the
 * oldest record gives way to a new one when the table is full, "0": the
 * insert is refused with 19). */
typedef struct XmlBaseCriterion {
    const char *xml_name;
    const char *key_element;
    const char *max_record_count;
    const char *auto_remove;
} XmlBaseCriterion;

/* Creates TABLE: TABLE.xsd holding SCHEMA and TABLE.xml holding the
 * declaration. 259 when either file exists (nothing is written). */
TIDECORE_API uint32_t xmlBase_create(const char *folder, const char *table, const char *schema);

/* Adds CRITERION to the "XMLBase" table, whose file must exist (257): 18
 * when that table already has a criterion. */
TIDECORE_API uint32_t xmlBase_createCriterion(const char *folder, const XmlBaseCriterion *criterion);

/* Appends RECORD (whose KEYELEMENT holds KEYVALUE) to TABLE after the
 * table's criterion (17 without one): 18 when a record has the key; when
 * the table holds max_record_count records, 19 with auto_remove "0", else
 * the oldest record is removed first; 20 for an auto_remove other than "0"
 * and "1" or a RECORD that is not one element named TABLE with the key. */
TIDECORE_API uint32_t xmlBase_insert(const char *folder, const char *table, const char *record,
                                     const char *keyElement, const char *keyValue);

/* Replaces the record with the key by RECORD, which becomes the newest. */
TIDECORE_API uint32_t xmlBase_update(const char *folder, const char *table, const char *record,
                                     const char *keyElement, const char *keyValue);

/* Removes the record with the key (17 without one). */
TIDECORE_API uint32_t xmlBase_delete(const char *folder, const char *table, const char *keyElement,
                                     const char *keyValue);

/* The record with the key, from its start tag to its end tag, in *TEXT. */
TIDECORE_API uint32_t xmlBase_list_one(const char *folder, const char *table, const char *keyElement,
                                       const char *keyValue, char **text);

/* The records with the key, numbered from 0 in file order: those numbered
 * START to START + COUNT - 1 (COUNT 0: all from START) joined in *TEXT, each
 * after a line break. *TOTAL receives how many records have the key,
 * *RETURNED how many were joined. */
TIDECORE_API uint32_t xmlBase_list(const char *folder, const char *table, const char *keyElement,
                                   const char *keyValue, uint32_t start, uint32_t count, uint32_t *total,
                                   uint32_t *returned, char **text);

/* Copies the record of TABLE with the key out of TEXT (a record list such
 * as xmlBase_list gives, TEXTLENGTH bytes) into BUFFER, with a terminator.
 * BUFFER holds TEXTLENGTH bytes; 0x107 when the record does not fit them,
 * 17 when TEXT has no such record. */
TIDECORE_API uint32_t xmlBase_list_pkg(const char *table, const char *keyElement, const char *keyValue,
                                       const char *text, uint32_t textLength, char *buffer);

/* The content of the (INDEX+1)-th element named ELEMENT in TEXT (in
 * document order) in *CONTENT: a value as its text (unescaped), an element
 * holding elements as their XML text. 17 when there is none. */
TIDECORE_API uint32_t xmlBase_parse(const char *text, const char *element, uint32_t index, char **content);

/* Empties TABLE: its file holds the declaration only. */
TIDECORE_API uint32_t xmlBase_truncate(const char *folder, const char *table);

/* Deletes TABLE's criterion, then TABLE.xml and TABLE.xsd (no other file of
 * the folder). The criterion's result is returned when it is not 0 (17 for
 * a table without one); the files are removed either way. */
TIDECORE_API uint32_t xmlBase_drop(const char *folder, const char *table);

TIDECORE_END_DECLS

#endif
