#include "tidecore/basic_array.h"

#include <new>

#include "tidecore/result_codes.h"

struct BasicArrayNode {
    uint64_t value;
    BasicArrayNode* next;
};

struct BasicArray {
    uint32_t count = 0;
    BasicArrayNode* head = nullptr;
};

namespace {

// The link that points at element INDEX (INDEX may equal the count: the link
// after the last element).
BasicArrayNode** linkAt(BasicArray* array, uint32_t index) {
    BasicArrayNode** link = &array->head;
    for (uint32_t i = 0; i < index; ++i) link = &(*link)->next;
    return link;
}

}  // namespace

extern "C" {

uint32_t createBasicArray(BasicArray** array) {
    if (array == nullptr) return I2_RC_INVALID_PARAMETER;
    *array = new (std::nothrow) BasicArray;
    return *array ? I2_RC_NO_ERROR : I2_RC_OUT_OF_MEMORY;
}

uint32_t destroyBasicArray(BasicArray** array) {
    if (array == nullptr || *array == nullptr) return I2_RC_INVALID_PARAMETER;
    removeAllBasicArray(*array);
    delete *array;
    *array = nullptr;
    return I2_RC_NO_ERROR;
}

uint32_t removeAllBasicArray(BasicArray* array) {
    if (array == nullptr) return I2_RC_INVALID_PARAMETER;
    while (BasicArrayNode* node = array->head) {
        array->head = node->next;
        delete node;
    }
    array->count = 0;
    return I2_RC_NO_ERROR;
}

uint32_t getSizeBasicArray(const BasicArray* array, uint32_t* size) {
    if (array == nullptr || size == nullptr) return I2_RC_INVALID_PARAMETER;
    *size = array->count;
    return I2_RC_NO_ERROR;
}

uint32_t getAtBasicArray(const BasicArray* array, uint32_t index, uint64_t* value) {
    if (array == nullptr || value == nullptr) return I2_RC_INVALID_PARAMETER;
    if (index >= array->count) return I2_RC_INDEX_OUT_OF_RANGE;
    *value = (*linkAt(const_cast<BasicArray*>(array), index))->value;
    return I2_RC_NO_ERROR;
}

uint32_t removeAtBasicArray(BasicArray* array, uint32_t index) {
    if (array == nullptr) return I2_RC_INVALID_PARAMETER;
    if (index >= array->count) return I2_RC_INDEX_OUT_OF_RANGE;
    BasicArrayNode** link = linkAt(array, index);
    BasicArrayNode* node = *link;
    *link = node->next;
    delete node;
    --array->count;
    return I2_RC_NO_ERROR;
}

uint32_t removeElementBasicArray(BasicArray* array, uint64_t value) {
    if (array == nullptr) return I2_RC_INVALID_PARAMETER;
    for (BasicArrayNode** link = &array->head; *link; link = &(*link)->next) {
        if ((*link)->value == value) {
            BasicArrayNode* node = *link;
            *link = node->next;
            delete node;
            --array->count;
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_NOT_FOUND;
}

uint32_t insertAtBasicArray(BasicArray* array, uint32_t index, uint64_t value) {
    if (array == nullptr) return I2_RC_INVALID_PARAMETER;
    if (index > array->count) return I2_RC_INDEX_OUT_OF_RANGE;
    BasicArrayNode** link = linkAt(array, index);
    auto* node = new (std::nothrow) BasicArrayNode{value, *link};
    if (node == nullptr) return I2_RC_OUT_OF_MEMORY;
    *link = node;
    ++array->count;
    return I2_RC_NO_ERROR;
}

uint32_t appendBasicArray(BasicArray* array, uint64_t value) {
    if (array == nullptr) return I2_RC_INVALID_PARAMETER;
    return insertAtBasicArray(array, array->count, value);
}

}  // extern "C"
