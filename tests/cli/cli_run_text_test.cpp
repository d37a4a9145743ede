// The run's table, CSV and JSON made a block of samples at a time on several threads: the bytes of
// every output are those of its samples formatted one after another, whatever the threads, the
// blocks' sizes, and however the table's columns settle and widen along the way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/run/run_csv.h"
#include "cli/run/run_json.h"
#include "cli/run/run_table.h"
#include "cli/run/run_text_outputs.h"
#include "cli/run/task_pool.h"

namespace qm_cli {
namespace {

// What the outputs hold once written.
struct Texts {
    std::string table, csv, json;
    std::size_t csvWrites = 0;
};

std::string readBack(std::FILE* file) {
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

// A run's record without evaluating anything: `items` instances, `count` samples at 24 fps. The
// values grow with `growth` per sample, so that late rows may be wider than the first ones; the
// sample `spike` has one angle far wider than the rest.
RunRecord recordOf(const std::vector<std::string>& items, const std::vector<std::string>& tracked, std::size_t count,
                   double growth, std::size_t spike = std::string::npos) {
    RunRecord record;
    record.fps = 24.0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        HandlerInstance instance;
        instance.itemName = items[k];
        instance.indexOnItem = static_cast<int>(k % 2);
        record.instances.push_back(instance);
    }
    record.trackedNames = tracked;
    for (std::size_t s = 0; s < count; ++s) {
        TimeSample sample;
        sample.time = static_cast<double>(s) / 24.0;
        const double scale = std::pow(growth, static_cast<double>(s));
        for (std::size_t k = 0; k < items.size(); ++k) {
            InstanceSample is;
            const double v = std::sin(static_cast<double>(s * 7 + k)) * scale;
            is.rotation = {v, -v / 3.0, 0.25};
            // Some keys missing, as for an instance whose rig is not bound ("-" is narrower).
            for (std::size_t i = 0; i < kOutputChannelCount; ++i)
                if ((s + k + i) % 5 != 0) is.keys[i] = v * static_cast<double>(i + 1);
            if (s == spike && k == items.size() / 2) is.rotation.y = -12345.678;
            sample.instances.push_back(is);
        }
        for (std::size_t t = 0; t < tracked.size(); ++t)
            sample.tracked.push_back({scale, -static_cast<double>(t), 1.0 / 3.0});
        record.samples.push_back(sample);
    }
    return record;
}

std::vector<double> timesOf(const RunRecord& record) {
    std::vector<double> times;
    for (const TimeSample& sample : record.samples)
        times.push_back(sample.time);
    return times;
}

// Each sample formatted in turn: the table row by row, the CSV a sample's lines at a time, the
// document whole.
Texts oneAfterAnother(const RunRecord& record) {
    Texts texts;
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return texts;
    const std::unique_ptr<StreamedTable> table = runTable(record, timesOf(record), file);
    texts.csv = runCsvHeader(record);
    std::vector<std::string> cells;
    for (const TimeSample& sample : record.samples) {
        for (std::size_t k = 0; k < record.instances.size(); ++k) {
            runTableRow(record, sample, k, cells);
            table->addRow(cells);
        }
        runCsvRows(texts.csv, record, sample);
    }
    table->finish();
    texts.table = readBack(file);
    texts.json = runJson(record);
    return texts;
}

Texts inBlocks(const RunRecord& record, std::size_t blockSize, unsigned threads,
               std::size_t heldText = RunTextOutputs::kHeldTextBytes) {
    Texts texts;
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return texts;
    const std::vector<double> times = timesOf(record);
    RunTextTargets targets;
    targets.table = file;
    targets.csv = [&texts](std::string_view bytes) {
        texts.csv += bytes;
        ++texts.csvWrites;
    };
    targets.json = [&texts](std::string_view bytes) { texts.json += bytes; };
    RunTextOutputs outputs(targets, times, threads, heldText);
    const std::span<const TimeSample> all(record.samples);
    for (std::size_t first = 0; first < all.size(); first += blockSize)
        outputs.add(record, all.subspan(first, std::min(blockSize, all.size() - first)));
    outputs.finish(record);
    std::fflush(file);
    texts.table = readBack(file);
    return texts;
}

struct BlocksCase {
    const char* name;
    std::vector<std::string> items;
    std::vector<std::string> tracked;
    std::size_t sampleCount;
    double growth;
    std::size_t spike = std::string::npos;
};

void PrintTo(const BlocksCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> names(const char* stem, std::size_t count) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < count; ++i)
        all.push_back(stem + std::to_string(i));
    return all;
}

class CliRunTextTest : public testing::TestWithParam<BlocksCase> {};

TEST_P(CliRunTextTest, EveryOutputIsItsSamplesOneAfterAnother) {
    const BlocksCase& c = GetParam();
    const RunRecord record = recordOf(c.items, c.tracked, c.sampleCount, c.growth, c.spike);
    const Texts expected = oneAfterAnother(record);
    ASSERT_FALSE(expected.table.empty());
    // A held text of one byte cuts every block after the first into parts of as many samples as
    // the pool has workers (1, or 4), none of which lines up with the blocks.
    for (const std::size_t heldText : {RunTextOutputs::kHeldTextBytes, std::size_t{1}})
        for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{32}})
            for (const unsigned threads : {0u, 3u}) {
                SCOPED_TRACE("blocks of " + std::to_string(blockSize) + ", " + std::to_string(threads) +
                             " threads, held text " + std::to_string(heldText));
                const Texts made = inBlocks(record, blockSize, threads, heldText);
                EXPECT_TRUE(made.table == expected.table) << "the table differs";
                EXPECT_TRUE(made.csv == expected.csv) << "the CSV differs";
                EXPECT_TRUE(made.json == expected.json) << "the JSON differs";
            }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliRunTextTest,
    testing::Values(BlocksCase{"NoSamples", {"Shoulder"}, {"Hand"}, 0, 1.0},
                    BlocksCase{"OneSample", {"Shoulder", "Hip"}, {}, 1, 1.0},
                    // Held back and printed at the end: fewer rows than the table settles on.
                    BlocksCase{"ShortTable", names("Arm", 5), {"Hand"}, 70, 1.05},
                    // The first 4,096 rows settle the columns partway through a block; the values
                    // then grow tenfold every 25 samples, widening column after column mid-block.
                    BlocksCase{"LongTableThatWidens", names("Arm", 40), {"Hand", "Ctrl"}, 160, 1.1},
                    // One row, in the middle of a block, widens a column for the narrower rows
                    // after it.
                    BlocksCase{"OneWideRowAfterSettling", names("Arm", 40), {}, 160, 1.0, 117},
                    // Wide characters and a control character in the item column, which is
                    // escaped and measured in terminal columns.
                    BlocksCase{
                        "NamesToEscape", {"Schulter\xc3\xa4", "tab\there", "\xe8\x82\xa9"}, {"Hand"}, 1400, 1.002}),
    [](const testing::TestParamInfo<BlocksCase>& param) { return std::string(param.param.name); });

TEST(CliRunText, TheBytesGoOutInPiecesOfAboutAMegabyte) {
    // Some 2.5 MB of CSV.
    const RunRecord record = recordOf(names("Arm", 40), {"Hand"}, 400, 1.0);
    const Texts made = inBlocks(record, 32, 3);
    ASSERT_GT(made.csv.size(), std::size_t{2} << 20);
    EXPECT_GE(made.csvWrites, 2u);
    EXPECT_LE(made.csvWrites, made.csv.size() / (std::size_t{1} << 20) + 1);
}

// A write that fails partway through the run stops it: the failure comes out of the block that
// wrote, with no thread still at the block's samples (ThreadSanitizer would see one).
TEST(CliRunText, AFailedWriteComesOutOfTheBlockThatWrote) {
    const RunRecord record = recordOf(names("Arm", 40), {"Hand"}, 400, 1.0);
    const std::vector<double> times = timesOf(record);
    for (const unsigned threads : {0u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::size_t writes = 0;
        RunTextTargets targets;
        targets.json = [&writes](std::string_view) {
            if (++writes == 2) throw std::runtime_error("disk full");
        };
        std::size_t blocksTaken = 0;
        {
            RunTextOutputs outputs(targets, times, threads);
            const std::span<const TimeSample> all(record.samples);
            try {
                for (std::size_t first = 0; first < all.size(); first += 32) {
                    outputs.add(record, all.subspan(first, std::min<std::size_t>(32, all.size() - first)));
                    ++blocksTaken;
                }
                outputs.finish(record);
                ADD_FAILURE() << "the failed write went unnoticed";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "disk full");
            }
        }
        EXPECT_EQ(writes, 2u);
        // Some 7 MB of JSON in pieces of a megabyte, 13 blocks: the second piece is written by
        // the sixth.
        EXPECT_LE(blocksTaken, 6u);
    }
}

TEST(CliTaskPool, RunsEveryTaskOnceOnAWorkerOfItsOwn) {
    for (const unsigned threads : {0u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        TaskPool pool(threads);
        EXPECT_EQ(pool.workers(), threads + 1);
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{500}}) {
            std::vector<std::atomic<int>> runs(count);
            std::vector<std::atomic<int>> busy(pool.workers());
            std::atomic<bool> overlapped{false};
            TaskPool::Batch batch = pool.start(count, [&](std::size_t task, unsigned worker) {
                if (busy.at(worker)++ != 0) overlapped = true;  // a worker's scratch is its own
                ++runs[task];
                --busy[worker];
            });
            batch.wait();
            for (std::size_t task = 0; task < count; ++task)
                EXPECT_EQ(runs[task].load(), 1) << task;
            EXPECT_FALSE(overlapped);
        }
    }
}

// The first failure comes out of wait(), the tasks not begun are dropped, and the pool takes the
// next batch as if nothing had happened.
TEST(CliTaskPool, AFailedTaskComesOutOfWaitAndTheNextBatchRuns) {
    TaskPool pool(3);
    std::atomic<std::size_t> ran{0};
    TaskPool::Batch failing = pool.start(10000, [&](std::size_t task, unsigned) {
        ++ran;
        if (task == 3) throw std::runtime_error("task 3");
    });
    EXPECT_THROW(
        {
            try {
                failing.wait();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "task 3");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_LT(ran.load(), 10000u);
    std::atomic<std::size_t> second{0};
    TaskPool::Batch next = pool.start(100, [&](std::size_t, unsigned) { ++second; });
    next.wait();
    EXPECT_EQ(second.load(), 100u);
}

// A batch dropped unwaited (the calling thread failed meanwhile) lets no task run on after it.
TEST(CliTaskPool, ABatchDroppedUnwaitedLeavesNoTaskRunning) {
    TaskPool pool(3);
    std::atomic<int> running{0};
    std::atomic<std::size_t> begun{0};
    {
        // Far more than the threads get through before the batch goes.
        TaskPool::Batch batch = pool.start(100000, [&](std::size_t, unsigned) {
            ++running;
            ++begun;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --running;
        });
        while (begun.load() == 0)
            std::this_thread::yield();
    }
    EXPECT_EQ(running.load(), 0);
    const std::size_t begunThen = begun.load();
    EXPECT_LT(begunThen, 100000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(begun.load(), begunThen);
}

}  // namespace
}  // namespace qm_cli
