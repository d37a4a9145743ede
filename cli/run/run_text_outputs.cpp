#include "cli/run/run_text_outputs.h"

#include <algorithm>
#include <utility>

#include "cli/run/run_csv.h"
#include "cli/run/run_table.h"
#include "standin/parallel_tasks.h"

namespace qm_cli {

namespace {

// Large enough that a write costs little beside its bytes, small enough to hold twice.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// Rows of a block for each thread: fewer are made faster by the calling thread than handed over.
constexpr std::size_t kRowsPerThread = 64;

}  // namespace

void RunTextOutputs::Pieces::add(std::string_view text) {
    if (held_.empty() && text.size() >= kPieceSize) {
        write_(text);
        return;
    }
    held_ += text;
    if (held_.size() >= kPieceSize) flush();
}

void RunTextOutputs::Pieces::flush() {
    if (held_.empty()) return;
    write_(held_);
    held_.clear();
}

RunTextOutputs::RunTextOutputs(RunTextTargets targets, const std::vector<double>& times, unsigned threads,
                               std::size_t heldText)
    : targets_(std::move(targets)), times_(times), threads_(threads), heldText_(heldText) {
    if (targets_.csv) csv_.emplace(targets_.csv);
    if (targets_.json) json_.emplace(targets_.json);
}

RunTextOutputs::~RunTextOutputs() = default;

void RunTextOutputs::begin(const RunRecord& record) {
    if (begun_) return;
    begun_ = true;
    if (targets_.table) table_ = runTable(record, times_, targets_.table);
    if (csv_) csv_->add(runCsvHeader(record));
    if (json_) json_->add(runJsonHead(record.fps));
    const std::size_t rowsPerBlock = kRunBlockTimes * std::max<std::size_t>(record.instances.size(), 1);
    // A thread's stack and heap take about what those of a thread reading a scene file take; the
    // calling thread is one of those the memory has room for.
    const std::size_t memoryRoom = standin::fileThreadMemoryLimit();
    const std::size_t threads =
        std::min({std::size_t{threads_}, rowsPerBlock / kRowsPerThread, memoryRoom > 0 ? memoryRoom - 1 : 0});
    pool_.emplace(static_cast<unsigned>(threads));
    scratch_.resize(pool_->workers());
}

void RunTextOutputs::makeTable(const RunRecord& record, const TimeSample& sample, const TableLayout* layout,
                               SampleText& made, Scratch& scratch) const {
    made.table.clear();
    made.tableMade = layout != nullptr;
    for (std::size_t k = 0; k < record.instances.size() && made.tableMade; ++k) {
        runTableRow(record, sample, k, scratch.cells);
        made.tableMade = appendRowWithin(made.table, scratch.cells, *layout);
    }
}

void RunTextOutputs::add(const RunRecord& record, std::span<const TimeSample> samples) {
    begin(record);
    while (!samples.empty()) {
        const std::size_t part = partSamples_ > 0 ? std::min(partSamples_, samples.size()) : samples.size();
        addPart(record, samples.first(part));
        samples = samples.subspan(part);
    }
}

void RunTextOutputs::addPart(const RunRecord& record, std::span<const TimeSample> samples) {
    std::vector<SampleText>& made = made_[turn_];
    if (made.size() < samples.size()) made.resize(samples.size());
    // A copy: the rows made on the threads do not see the table change under them.
    std::optional<TableLayout> layout;
    if (table_ && table_->layout()) layout = *table_->layout();
    const std::size_t first = samplesMade_;
    TaskPool::Batch batch = pool_->start(samples.size(), [&](std::size_t i, unsigned worker) {
        Scratch& scratch = scratch_[worker];
        SampleText& text = made[i];
        if (table_) makeTable(record, samples[i], layout ? &*layout : nullptr, text, scratch);
        if (csv_) {
            text.csv.clear();
            runCsvRows(text.csv, record, samples[i]);
        }
        if (json_) {
            // Made by the worker that first needs it: a large run's document takes a while.
            if (!scratch.json) scratch.json = std::make_unique<RunJsonSamples>(record);
            text.json.clear();
            scratch.json->append(text.json, samples[i], first + i == 0);
        }
    });
    writeHeld();
    batch.wait();
    const std::size_t tableFrom = table_ ? settleTable(record, samples, made) : 0;
    samplesMade_ += samples.size();
    if (partSamples_ == 0) {
        // The first part tells how much text a sample makes; the parts after hold about heldText.
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            bytes += made[i].table.size() + made[i].csv.size() + made[i].json.size();
        const std::size_t perSample = std::max<std::size_t>(bytes / samples.size(), 1);
        partSamples_ = std::max<std::size_t>(heldText_ / perSample, pool_->workers());
    }
    held_ = {turn_, samples.size(), tableFrom};
    // Without threads of its own the pool makes nothing while the text is written: holding it
    // would only take memory.
    if (pool_->workers() == 1)
        writeHeld();
    else
        turn_ = 1 - turn_;
}

std::size_t RunTextOutputs::settleTable(const RunRecord& record, std::span<const TimeSample> samples,
                                        std::vector<SampleText>& made) {
    std::size_t printed = 0;  // the samples before it are in the table
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (made[i].tableMade) continue;
        for (; printed < i; ++printed)
            table_->printMade(made[printed].table);
        std::vector<std::string>& cells = scratch_.back().cells;
        for (std::size_t k = 0; k < record.instances.size(); ++k) {
            runTableRow(record, samples[i], k, cells);
            table_->addRow(cells);
        }
        printed = i + 1;
        if (printed == samples.size() || !table_->layout()) continue;
        const TableLayout layout = *table_->layout();
        TaskPool::Batch again = pool_->start(samples.size() - printed, [&](std::size_t j, unsigned worker) {
            makeTable(record, samples[printed + j], &layout, made[printed + j], scratch_[worker]);
        });
        again.wait();
    }
    return printed;
}

void RunTextOutputs::writeHeld() {
    std::vector<SampleText>& made = made_[held_.turn];
    for (std::size_t i = 0; i < held_.count; ++i) {
        if (table_ && i >= held_.tableFrom) table_->printMade(made[i].table);
        if (csv_) csv_->add(made[i].csv);
        if (json_) json_->add(made[i].json);
    }
    // What a first part larger than the later ones took goes, rather than stay for the whole run.
    if (partSamples_ > 0 && made.size() > partSamples_) {
        made.resize(partSamples_);
        made.shrink_to_fit();
    }
    held_ = {};
}

void RunTextOutputs::finish(const RunRecord& record) {
    begin(record);
    writeHeld();
    if (table_) table_->finish();
    if (csv_) csv_->flush();
    if (json_) {
        json_->add(runJsonEnd(samplesMade_ > 0));
        json_->flush();
    }
}

}  // namespace qm_cli
