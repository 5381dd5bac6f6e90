#include "platform/xml/entity_guard.h"

#include <libxml/entities.h>
#include <libxml/hash.h>

namespace platform {
namespace {

bool anyIn(void* table) { return table && xmlHashSize(static_cast<xmlHashTablePtr>(table)) > 0; }

bool declaresIn(const xmlDtd* dtd) { return dtd && (anyIn(dtd->entities) || anyIn(dtd->pentities)); }

}  // namespace

bool declaresEntities(const xmlDoc* doc) { return doc && (declaresIn(doc->intSubset) || declaresIn(doc->extSubset)); }

}  // namespace platform
