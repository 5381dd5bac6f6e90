// Files that declare their own entities: a few references to one large
// entity expand into gigabytes when their text is read (libxml2 catches
// nested expansion while parsing, but not one wide entity used many times).
// None of the files the system reads needs entities, so such a document is
// refused before any of its text is read.
#pragma once

#include <libxml/tree.h>

namespace platform {

// True when DOC's document type declares a general or parameter entity.
bool declaresEntities(const xmlDoc* doc);

}  // namespace platform
