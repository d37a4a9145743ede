// The save and load states over an instance's data stream (host/save_load.h).
#pragma once

#include <cstddef>

#include "host/save_load.h"
#include "standin/scene_types.h"

namespace standin {

struct StreamReader {
    const DataStream* values = nullptr;
    std::size_t next = 0;
};

// A save state appending to out; out must outlive the state.
HostSaveState makeSaveState(DataStream& out);
// A load state reading from reader, which must outlive the state.
HostLoadState makeLoadState(StreamReader& reader);

// The stream behind one of the host's own states; none for states made elsewhere.
DataStream* streamOf(const HostSaveState* state);
StreamReader* readerOf(const HostLoadState* state);

}  // namespace standin
