/* BasicArray: a singly linked list of 64-bit values.
 *
 * Made by createBasicArray() into the caller's pointer and freed by
 * destroyBasicArray(), which clears it. Indexes count from 0 (the front).
 * Result codes: 0, 0x402 for a null list or output, 0x10A for an index out
 * of range, 0x101 when memory runs out. The list holds no lock: callers that
 * share one serialise their calls. */
#ifndef TIDECORE_BASIC_ARRAY_H
#define TIDECORE_BASIC_ARRAY_H

#include <stdint.h>

#include "tidecore/export.h"

typedef struct BasicArray BasicArray;

TIDECORE_BEGIN_DECLS

/* Makes an empty list into *ARRAY. */
TIDECORE_API uint32_t createBasicArray(BasicArray** array);

/* Frees the list and its elements and sets *ARRAY to null. */
TIDECORE_API uint32_t destroyBasicArray(BasicArray** array);

/* Removes every element. */
TIDECORE_API uint32_t removeAllBasicArray(BasicArray* array);

/* The number of elements into *SIZE. */
TIDECORE_API uint32_t getSizeBasicArray(const BasicArray* array, uint32_t* size);

/* The element at INDEX into *VALUE (0x10A when INDEX is not below the size). */
TIDECORE_API uint32_t getAtBasicArray(const BasicArray* array, uint32_t index, uint64_t* value);

/* Removes the element at INDEX (0x10A when INDEX is not below the size). */
TIDECORE_API uint32_t removeAtBasicArray(BasicArray* array, uint32_t index);

/* Removes the first element equal to VALUE; 0x100 when there is none. */
TIDECORE_API uint32_t removeElementBasicArray(BasicArray* array, uint64_t value);

/* Inserts VALUE so that it stands at INDEX (0 = front, the size = back);
 * 0x10A when INDEX is above the size. */
TIDECORE_API uint32_t insertAtBasicArray(BasicArray* array, uint32_t index, uint64_t value);

/* Adds VALUE at the back. */
TIDECORE_API uint32_t appendBasicArray(BasicArray* array, uint64_t value);

TIDECORE_END_DECLS

#endif
