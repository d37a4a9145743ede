// The outputs of `quellomark run` that are text (the table, the CSV, the JSON), made a block of
// samples at a time on several threads and written in order by the calling thread, which writes
// one block's text while the next block's is made. The bytes are those of one thread.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run/evaluation_run.h"
#include "cli/run/run_json.h"
#include "cli/run/task_pool.h"
#include "cli/text/text_table.h"

namespace qm_cli {

// Where each output goes; an output without one is not made.
struct RunTextTargets {
    std::FILE* table = nullptr;  // the table, printed as it comes
    std::function<void(std::string_view bytes)> csv;  // the CSV's bytes, in order, in pieces
    std::function<void(std::string_view bytes)> json;
};

class RunTextOutputs {
public:
    // `times` are the run's, for the table's widths; `threads` the most that help the calling
    // thread, fewer for a run of few instances or where memory is short.
    // `heldText` bounds the text of the samples made at once, in bytes: a block is made in parts
    // of fewer samples where its samples' text is large (the JSON of many rigs), but never of fewer
    // than the pool has workers.
    RunTextOutputs(RunTextTargets targets, const std::vector<double>& times, unsigned threads,
                   std::size_t heldText = kHeldTextBytes);
    static constexpr std::size_t kHeldTextBytes = std::size_t{8} << 20;
    ~RunTextOutputs();
    RunTextOutputs(const RunTextOutputs&) = delete;
    RunTextOutputs& operator=(const RunTextOutputs&) = delete;

    // The next samples of the run, in time order (a BlockSink). What a target throws comes out
    // here, with no thread of the outputs still reading the samples.
    void add(const RunRecord& record, std::span<const TimeSample> samples);
    // Writes what is left and each output's end.
    void finish(const RunRecord& record);

private:
    // One sample's text for each output.
    struct SampleText {
        std::string table, csv, json;
        bool tableMade = false;  // `table` holds the sample's rows in the layout they were made with
    };
    // What a worker keeps from one sample to the next.
    struct Scratch {
        std::vector<std::string> cells;
        std::unique_ptr<RunJsonSamples> json;
    };
    // An output's bytes gathered into pieces of about a megabyte before they are written.
    class Pieces {
    public:
        explicit Pieces(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
        void add(std::string_view text);
        void flush();

    private:
        std::function<void(std::string_view)> write_;
        std::string held_;
    };

    void begin(const RunRecord& record);
    // Makes the samples' text while the part before is written, and holds it to be written.
    void addPart(const RunRecord& record, std::span<const TimeSample> samples);
    void makeTable(const RunRecord& record, const TimeSample& sample, const TableLayout* layout, SampleText& made,
                   Scratch& scratch) const;
    // The table's part of the block, in order: the rows made in the table's layout are held for
    // writeHeld, the others go through the table row by row (it may widen), the samples after
    // such a one made again in the new layout.
    std::size_t settleTable(const RunRecord& record, std::span<const TimeSample> samples,
                            std::vector<SampleText>& made);
    void writeHeld();

    RunTextTargets targets_;
    const std::vector<double>& times_;
    unsigned threads_;  // the most the pool may have
    std::size_t heldText_;
    std::size_t partSamples_ = 0;  // the samples of a part, none until a part's text is measured
    std::optional<TaskPool> pool_;  // made once the record tells how much text a block makes
    bool begun_ = false;
    std::unique_ptr<StreamedTable> table_;
    std::optional<Pieces> csv_;
    std::optional<Pieces> json_;
    std::vector<Scratch> scratch_;  // one per worker of the pool
    std::vector<SampleText> made_[2];  // the block being made, and the one held to be written
    std::size_t turn_ = 0;  // the block being made is made_[turn_]
    struct Held {
        std::size_t turn = 0;  // the block held is made_[turn]
        std::size_t count = 0;  // of its samples
        std::size_t tableFrom = 0;  // the samples whose table rows are not yet printed
    } held_;
    std::size_t samplesMade_ = 0;
};

}  // namespace qm_cli
