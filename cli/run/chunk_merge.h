// Joining what runs over parts of one scene wrote (their saved scenes, run JSON or CSV) into what
// a run over all of those parts writes.
#pragma once

#include <string>
#include <vector>

namespace qm_cli {

struct ChunkText {
    std::string name;  // the file, as messages name it
    std::string text;
};

enum class ChunkKind { SavedScene, RunJson, RunCsv };

struct MergedChunks {
    ChunkKind kind = ChunkKind::SavedScene;
    std::string text;
};

// The chunks, all of one kind and in any order, joined. Chunks may overlap where they hold the
// same values. Throws CommandError, naming the chunks concerned, for chunks of different kinds, of
// different scenes (saved scenes that differ in more than the keys their runs baked; runs of
// different rates, instances or tracked items), that overlap with different values, that leave a
// gap between them, or that are none of the three kinds.
MergedChunks mergeChunks(const std::vector<ChunkText>& chunks);

}  // namespace qm_cli
