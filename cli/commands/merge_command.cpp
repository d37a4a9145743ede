// quellomark merge OUT CHUNK...: joins what runs over parts of one scene wrote into what a run over
// all of them writes.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands/command_options.h"
#include "cli/files/output_files.h"
#include "cli/run/chunk_merge.h"
#include "cli/session/host_session.h"

namespace qm_cli {

namespace {

// The chunks keep the order of the command line.
struct MergeOptions {
    std::string out;
    std::vector<std::string> chunks;
};

// The words for the report's count. The return after the switch covers a value outside the named
// kinds, which the enum type does not rule out.
const char* kindName(ChunkKind kind) {
    switch (kind) {
        case ChunkKind::SavedScene:
            return "saved scenes";
        case ChunkKind::RunJson:
            return "run JSON documents";
        case ChunkKind::RunCsv:
            return "run CSV tables";
    }
    return "";
}

// Reads the chunks whole into memory, joins them and writes one output. The inputs and the output
// are registered before the first chunk is read.
void runMerge(const MergeOptions& options) {
    OutputSet outputs;
    for (const std::string& chunk : options.chunks)
        outputs.addInput("chunk", chunk);
    OutputFile& out = outputs.add(options.out);

    std::vector<ChunkText> chunks;
    // Each text travels with a name for it, and a chunk given as - is named "standard input"
    // instead of by the dash.
    for (const std::string& chunk : options.chunks)
        chunks.push_back({chunk == "-" ? "standard input" : chunk, readInputText(chunk, "chunk")});
    const MergedChunks merged = mergeChunks(chunks);
    out.write(merged.text);
    // The count would end up inside the merged text if that went to standard output, so it is
    // printed only otherwise.
    if (!out.toStandardOutput()) std::printf("merged %zu %s\n", chunks.size(), kindName(merged.kind));
    outputs.commitAll();
    printWritten(out);
}

}  // namespace

void addMergeCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<MergeOptions>();
    CLI::App* command = app.add_subcommand(
        "merge", "Join the saved scenes, run JSON or run CSV of runs over parts of one scene into one");
    // Positional arguments are filled in the order they are added. OUT has to come before the
    // open-ended CHUNK list, so that the first path is the output and the rest are chunks.
    command->add_option("OUT", options->out, "The joined file to write (- for standard output)")
        ->required()
        ->check(nonEmptyPath());
    command
        ->add_option("CHUNK", options->chunks,
                     "The files of the parts (--save, --json or --csv of run), all of one kind, in any order")
        ->required()
        ->check(nonEmptyPath());
    runWhenChosen(*command, runner, options, runMerge);
}

}  // namespace qm_cli
