#include "standin/data_states.h"

#include <algorithm>
#include <cstring>

namespace standin {

namespace {

void HOST_CALL writeText(void* data, const char* text) {
    if (data == nullptr) return;
    static_cast<DataStream*>(data)->push_back(StreamValue::makeText(text ? text : ""));
}

void HOST_CALL writeFloats(void* data, const float* values, std::int32_t count) {
    if (data == nullptr || values == nullptr || count <= 0) return;
    auto* out = static_cast<DataStream*>(data);
    for (std::int32_t i = 0; i < count; ++i)
        out->push_back(StreamValue::makeFloat(values[i]));
}

std::int32_t HOST_CALL readText(void* data, char* buffer, std::int32_t limit) {
    // Without a buffer, or with a negative limit, there is no room even for the NUL.
    if (buffer == nullptr || limit < 0) return -1;
    buffer[0] = '\0';
    auto* reader = static_cast<StreamReader*>(data);
    if (reader == nullptr || reader->values == nullptr) return -1;
    if (reader->next >= reader->values->size()) return -1;
    const StreamValue& v = (*reader->values)[reader->next];
    // A value of another kind stays in place for the read that expects it.
    if (v.kind != StreamValue::Kind::Text) return -1;
    ++reader->next;
    // The text is cut at an inner NUL, as the C string it came from would be.
    const std::size_t length = std::min(std::strlen(v.text.c_str()), static_cast<std::size_t>(limit));
    std::memcpy(buffer, v.text.data(), length);
    buffer[length] = '\0';
    return static_cast<std::int32_t>(length);
}

std::int32_t HOST_CALL readFloats(void* data, float* values, std::int32_t count) {
    auto* reader = static_cast<StreamReader*>(data);
    if (reader == nullptr || reader->values == nullptr || values == nullptr || count <= 0) return 0;
    std::int32_t stored = 0;
    while (stored < count && reader->next < reader->values->size() &&
           (*reader->values)[reader->next].kind == StreamValue::Kind::Float) {
        values[stored++] = (*reader->values)[reader->next++].number;
    }
    return stored;
}

}  // namespace

HostSaveState makeSaveState(DataStream& out) { return {&out, writeText, writeFloats}; }

HostLoadState makeLoadState(StreamReader& reader) { return {&reader, readText, readFloats}; }

DataStream* streamOf(const HostSaveState* state) {
    if (state == nullptr || state->writeText != writeText || state->writeFloats != writeFloats) {
        return nullptr;
    }
    return static_cast<DataStream*>(state->data);
}

StreamReader* readerOf(const HostLoadState* state) {
    if (state == nullptr || state->readText != readText || state->readFloats != readFloats) {
        return nullptr;
    }
    return static_cast<StreamReader*>(state->data);
}

}  // namespace standin
