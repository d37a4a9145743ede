/*
 * Joins the results of runs over parts of one time range into one text of the same kind. Each
 * chunk is classified by its text, and all must be of one kind. JSON and CSV runs are cut into one
 * block of text per time, which are sorted, checked for gaps and conflicting overlaps, and joined.
 * Saved scenes have their baked keys set aside, the remaining scenes compared, and the keys put
 * back together. A mismatch throws a CommandError naming the chunks, so no partial merge is
 * returned. Pointers to the caller's chunks are kept throughout, so these must outlive the call.
 */
#include "cli/run/chunk_merge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/run/run_json.h"
#include "cli/session/host_session.h"
#include "cli/session/solver_channel_set.h"
#include "cli/text/command_error.h"
#include "cli/text/number_text.h"
#include "standin/scene_file.h"

namespace qm_cli {

namespace {

using Json = nlohmann::ordered_json;

// Times and spacings of one run differ from the nominal ones in their last bits only.
constexpr double kSpacingTolerance = 1e-6;

// A time as a message shows it: to a ten-thousandth of a second, as the run's table does.
std::string timeText(double time) { return shortest(std::stod(fixed(time, 4))) + " s"; }

// The article is part of each text because the caller builds a sentence from two of them, such as
// "a.csv is a run's CSV, b.json a run's JSON".
const char* kindText(ChunkKind kind) {
    switch (kind) {
        case ChunkKind::SavedScene:
            return "a saved scene";
        case ChunkKind::RunJson:
            return "a run's JSON";
        case ChunkKind::RunCsv:
            return "a run's CSV";
    }
    return "";
}

// A text shorter than the start compares as unequal, so it needs no length check of its own.
bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The closing comma makes "index" a whole column name, so a header matches only if something
// follows these four columns.
const std::string kCsvHeaderStart = "time,frame,item,index,";

// A first visible character of "{" settles that the chunk is JSON, and from there it either has a
// known format or is an error; it is never tried as CSV. White space may precede the JSON, but a
// CSV must start with its header at the first character. The parsed document is used for the
// format alone, and the mergers parse the text again.
ChunkKind kindOf(const ChunkText& chunk) {
    const std::size_t first = chunk.text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && chunk.text[first] == '{') {
        Json document;
        try {
            document = Json::parse(chunk.text);
        } catch (const Json::exception& e) {
            throw CommandError(chunk.name + ": not a JSON document: " + e.what());
        }
        const auto format = document.is_object() ? document.find("format") : document.end();
        if (format != document.end() && *format == "quellomark-scene") return ChunkKind::SavedScene;
        if (format != document.end() && *format == kRunJsonFormat) return ChunkKind::RunJson;
        throw CommandError(chunk.name + ": a JSON document that is neither a saved scene nor a run's JSON");
    }
    if (startsWith(chunk.text, kCsvHeaderStart)) return ChunkKind::RunCsv;
    throw CommandError(chunk.name + ": neither a saved scene, a run's JSON nor a run's CSV");
}

// How far apart the chunks' times are: the same for all of them that tell.
double commonSpacing(const std::vector<const ChunkText*>& names, const std::vector<std::optional<double>>& spacings,
                     const std::optional<double>& fallback) {
    // The first chunk that has a spacing sets the measure for the others, and chunks with a single
    // time are passed over. The tolerance is relative: against 0.04 s, a difference above
    // 0.00000004 s is refused. The fallback counts only when no chunk has a spacing, so it never
    // overrides or contradicts a measured one.
    std::optional<double> common;
    std::size_t teller = 0;
    for (std::size_t c = 0; c < spacings.size(); ++c) {
        if (!spacings[c]) continue;
        if (!common) {
            common = spacings[c];
            teller = c;
        } else if (std::fabs(*spacings[c] - *common) > kSpacingTolerance * *common) {
            throw CommandError(names[teller]->name + " holds times " + timeText(*common) + " apart and " +
                               names[c]->name + " times " + timeText(*spacings[c]) +
                               " apart: they are not parts of one run");
        }
    }
    if (common) return *common;
    if (fallback) return *fallback;
    throw CommandError("every chunk holds one time, so how far apart a run's times are cannot be told");
}

void throwGap(const std::string& before, double lastTime, const std::string& after, double firstTime) {
    throw CommandError("a gap between " + before + ", which ends at " + timeText(lastTime) + ", and " + after +
                       ", which starts at " + timeText(firstTime) + ": the times between are in neither");
}

// Like throwGap, this never returns. joinTimes depends on that, as it goes on to use the found
// block as a match right after the call.
void throwOffGrid(const std::string& before, const std::string& after, double time) {
    throw CommandError(after + " holds the time " + timeText(time) + ", which is not one of the times of " + before +
                       " where they meet: they are not parts of one run");
}

// ---- run JSON and CSV: a run's times, each with the text written for it ----------------------

struct TimeBlock {
    // Blocks are matched between chunks by exact equality of this number, with no tolerance.
    double time = 0.0;
    // For JSON this is one sample written out again; for CSV it is every line of that time, one
    // for each instance, with their line breaks.
    std::string text;
    std::size_t chunk = 0;  // the chunk it came from
};

struct TimedChunk {
    const ChunkText* source = nullptr;
    std::vector<TimeBlock> blocks;  // in increasing time
};

// Guarantees at least one block, which later calls of front() rely on, and strictly rising times,
// which the binary search in joinTimes relies on. Equal times fail as well.
void requireIncreasing(const TimedChunk& chunk) {
    if (chunk.blocks.empty()) throw CommandError(chunk.source->name + ": it holds no times");
    for (std::size_t i = 1; i < chunk.blocks.size(); ++i)
        if (!(chunk.blocks[i].time > chunk.blocks[i - 1].time))
            throw CommandError(chunk.source->name + ": its times do not increase at " + timeText(chunk.blocks[i].time));
}

// The smallest step is taken so that a hole inside a chunk does not pass for its spacing: times 0,
// 0.04 and 0.12 give 0.04, and the step of 0.08 is then reported as a gap. A single time has no
// step to measure.
std::optional<double> spacingOf(const TimedChunk& chunk) {
    if (chunk.blocks.size() < 2) return std::nullopt;
    double smallest = chunk.blocks[1].time - chunk.blocks[0].time;
    for (std::size_t i = 2; i < chunk.blocks.size(); ++i)
        smallest = std::min(smallest, chunk.blocks[i].time - chunk.blocks[i - 1].time);
    return smallest;
}

// The blocks of all chunks in time order, each time once: where chunks overlap, their texts of a
// time must be the same.
std::vector<TimeBlock> joinTimes(std::vector<TimedChunk>& chunks, const std::optional<double>& fallbackSpacing) {
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        requireIncreasing(chunks[c]);
        for (TimeBlock& block : chunks[c].blocks)
            block.chunk = c;
    }
    // Sorting by first time lets chunks be given in any order, and means no later chunk can hold a
    // time before the first joined one. The check for empty chunks must come first, since the
    // comparison reads each front block.
    std::stable_sort(chunks.begin(), chunks.end(), [](const TimedChunk& a, const TimedChunk& b) {
        return a.blocks.front().time < b.blocks.front().time;
    });
    std::vector<const ChunkText*> names;
    std::vector<std::optional<double>> spacings;
    for (const TimedChunk& chunk : chunks) {
        names.push_back(chunk.source);
        spacings.push_back(spacingOf(chunk));
    }
    const double spacing = commonSpacing(names, spacings, fallbackSpacing);

    std::vector<TimeBlock> joined;
    // Runs parallel to joined, so that a message can name the chunk a joined time was taken from.
    std::vector<const ChunkText*> owner;
    for (const TimedChunk& chunk : chunks) {
        for (const TimeBlock& block : chunk.blocks) {
            // A time past the end must lie one spacing further on. With a spacing of 0.04 and a
            // joined end of 0.08, a chunk going on at 0.12 is appended, one at 0.16 leaves a gap,
            // and one at 0.10 is off the grid.
            if (joined.empty() || block.time > joined.back().time) {
                if (!joined.empty()) {
                    const double step = block.time - joined.back().time;
                    if (step > spacing * (1.0 + kSpacingTolerance))
                        throwGap(owner.back()->name, joined.back().time, chunk.source->name, block.time);
                    if (step < spacing * (1.0 - kSpacingTolerance))
                        throwOffGrid(owner.back()->name, chunk.source->name, block.time);
                }
                joined.push_back(block);
                owner.push_back(chunk.source);
                continue;
            }
            // Here the time lies within what is already joined, so it must be one of those times
            // with the same text, and is then dropped. After 0, 0.04 and 0.08, a chunk of 0.08 and
            // 0.12 has its 0.08 compared and only its 0.12 added; a chunk starting at 0.06 finds
            // 0.08 instead and is refused.
            const auto at = std::lower_bound(joined.begin(), joined.end(), block.time,
                                             [](const TimeBlock& b, double time) { return b.time < time; });
            const std::size_t index = static_cast<std::size_t>(at - joined.begin());
            if (at == joined.end() || at->time != block.time)
                throwOffGrid(owner[std::min(index, owner.size() - 1)]->name, chunk.source->name, block.time);
            if (at->text != block.text)
                throw CommandError(owner[index]->name + " and " + chunk.source->name + " overlap at " +
                                   timeText(block.time) + " with different values");
        }
    }
    return joined;
}

std::string dumpSample(const Json& sample) {
    // Writing every sample out the same way makes the overlap check independent of the white space
    // in the source texts. Bytes that are not valid UTF-8 are replaced instead of making the dump
    // throw.
    return sample.dump(kRunJsonIndent, ' ', false, Json::error_handler_t::replace);
}

// What every sample of a run's JSON shares: its instances and tracked items.
Json sampleShape(const Json& sample) {
    // Only identities go in, not values, since values change from sample to sample. Both lists are
    // arrays, so the same instances or tracked names in another order count as a different shape.
    Json shape = Json::object();
    Json instances = Json::array();
    for (const Json& instance : sample.at("instances"))
        instances.push_back(Json{{"item", instance.at("item")}, {"index", instance.at("index")}});
    shape["instances"] = instances;
    Json tracked = Json::array();
    for (const auto& [name, position] : sample.at("tracked").items())
        tracked.push_back(name);
    shape["tracked"] = tracked;
    return shape;
}

// Checks version, frame rate and shape while cutting each document into blocks, then leaves order
// and overlaps to joinTimes. The shape is compared for every sample, so a change within one chunk
// is refused too.
std::string mergeRunJson(const std::vector<ChunkText>& chunks) {
    std::vector<TimedChunk> timed;
    std::optional<double> fps;
    std::optional<Json> shape;
    const ChunkText* shapeSource = nullptr;
    for (const ChunkText& chunk : chunks) {
        TimedChunk one;
        one.source = &chunk;
        try {
            const Json document = Json::parse(chunk.text);
            if (document.at("version") != kRunJsonVersion)
                throw CommandError(chunk.name + ": a run's JSON of version " + document.at("version").dump() +
                                   ", where this quellomark writes version " + std::to_string(kRunJsonVersion));
            const double chunkFps = document.at("fps").get<double>();
            // The rates are compared exactly, and the first chunk can speak for all earlier ones
            // because each of them had to equal it.
            if (fps && chunkFps != *fps)
                throw CommandError(chunks.front().name + " is of a scene at " + shortest(*fps) +
                                   " frames per second, " + chunk.name + " of one at " + shortest(chunkFps) +
                                   ": they are not of one scene");
            fps = chunkFps;
            for (const Json& sample : document.at("samples")) {
                const Json sampleShapeJson = sampleShape(sample);
                if (!shape) {
                    shape = sampleShapeJson;
                    shapeSource = &chunk;
                } else if (sampleShapeJson != *shape) {
                    throw CommandError(shapeSource->name + " and " + chunk.name +
                                       " differ in their instances or tracked items: they are not of one scene");
                }
                one.blocks.push_back({sample.at("time").get<double>(), dumpSample(sample), 0});
            }
        } catch (const Json::exception& e) {
            throw CommandError(chunk.name + ": not a run's JSON as quellomark writes it: " + e.what());
        }
        timed.push_back(std::move(one));
    }
    // If every chunk holds a single sample, the times are taken to be one frame apart, 0.04 s at
    // 25 frames per second.
    const std::vector<TimeBlock> joined = joinTimes(timed, 1.0 / *fps);
    std::string text = runJsonHead(*fps);
    for (std::size_t i = 0; i < joined.size(); ++i)
        appendRunJsonSample(text, joined[i].text, i == 0);
    return text + runJsonEnd(!joined.empty());
}

// The records of a CSV text, each with its line break; a quoted field may hold line breaks.
std::vector<std::string> csvRecords(const std::string& text) {
    // Each quote flips the state, so a doubled quote inside a quoted field flips it twice and
    // leaves it unchanged. Only a line break outside quotes ends a record, and a last record
    // without one is still kept.
    std::vector<std::string> records;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] == '\n' && !quoted) {
            records.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size()) records.push_back(text.substr(start));
    return records;
}

// The item and index fields of a time's lines.
std::vector<std::string> csvInstances(const std::string& lines) {
    std::vector<std::string> instances;
    for (const std::string& line : csvRecords(lines)) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (const char c : line) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) {
                // The split stops at the fifth comma, as nothing after the index is needed. Quotes
                // stay in the fields, so an item name holding a comma stays in one piece and is
                // compared as written: 0.5,12,"Arm, left",1,... gives "Arm, left",1 with its
                // quotes.
                if (fields.size() > 4) break;
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        if (fields.size() > 3) instances.push_back(fields[2] + "," + fields[3]);
    }
    return instances;
}

// Takes the first record of the first chunk as the header and requires the same bytes, line break
// included, from the others. The data lines are copied as text and never reformatted, so numbers
// come out exactly as the runs wrote them.
std::string mergeRunCsv(const std::vector<ChunkText>& chunks) {
    std::vector<TimedChunk> timed;
    std::string header;
    for (const ChunkText& chunk : chunks) {
        const std::vector<std::string> records = csvRecords(chunk.text);
        if (header.empty()) {
            header = records.front();
        } else if (records.front() != header) {
            throw CommandError(chunks.front().name + " and " + chunk.name +
                               " have different headers (tracked items): they are not of one scene");
        }
        TimedChunk one;
        one.source = &chunk;
        for (std::size_t r = 1; r < records.size(); ++r) {
            // The time leads every line, a number with no quotes.
            const std::string& record = records[r];
            const std::string field = record.substr(0, record.find(','));
            char* end = nullptr;
            const double time = std::strtod(field.c_str(), &end);
            // The whole field must be a number: an empty field, trailing characters, and the "inf"
            // and "nan" that strtod accepts are all refused.
            if (field.empty() || end != field.c_str() + field.size() || !std::isfinite(time))
                throw CommandError(chunk.name + ": line " + std::to_string(r + 1) + " does not start with a time");
            // The lines of one time's instances go together.
            if (!one.blocks.empty() && one.blocks.back().time == time)
                one.blocks.back().text += record;
            else
                one.blocks.push_back({time, record, 0});
        }
        timed.push_back(std::move(one));
    }
    // Every time of a scene's run has the same instances: those of each chunk's first time.
    for (const TimedChunk& chunk : timed)
        requireIncreasing(chunk);
    // Only the first time of each chunk is compared, in order. The check above has made sure that
    // each chunk has one.
    for (const TimedChunk& chunk : timed)
        if (csvInstances(chunk.blocks.front().text) != csvInstances(timed.front().blocks.front().text))
            throw CommandError(timed.front().source->name + " and " + chunk.source->name +
                               " differ in their instances: they are not of one scene");
    // A CSV carries no frame rate that is read here, so there is no fallback: if every chunk holds
    // just one time, the merge fails.
    const std::vector<TimeBlock> joined = joinTimes(timed, std::nullopt);
    std::string text = header;
    for (const TimeBlock& block : joined)
        text += block.text;
    return text;
}

// ---- saved scenes: the scene, with the keys its run baked over its span --------------------

struct SceneChunk {
    // Points to the caller's chunk and serves to name it in messages. The document is changed
    // during the merge, while the keys stay as they were read.
    const ChunkText* source = nullptr;
    standin::SceneDocument document;
    standin::BakedSpan span;
    std::vector<standin::EnvelopeId> outputs;  // the output envelopes of the scene's instances
    std::vector<std::vector<standin::KeyData>> keys;  // as outputs
};

// Lists each output envelope once, in order of first appearance, even if several instances share
// it. Instances of other servers and channels without an envelope are skipped. The order matters,
// because keys are matched between scenes by their place in this list.
std::vector<standin::EnvelopeId> outputEnvelopes(const standin::SceneDocument& document) {
    std::vector<standin::EnvelopeId> envelopes;
    for (const standin::StoredInstance& instance : document.instances) {
        if (instance.serverName != kHandlerServer) continue;
        const SolverChannelSet channels = findSolverChannels(document.scene, instance.item);
        for (std::size_t i = 0; i < kOutputChannelCount; ++i) {
            const standin::EnvelopeId envelope = channels.envelopes[i];
            if (envelope != standin::kNone &&
                std::find(envelopes.begin(), envelopes.end(), envelope) == envelopes.end())
                envelopes.push_back(envelope);
        }
    }
    return envelopes;
}

// Values are compared bit by bit, so 0.0 and -0.0 count as different, while a NaN equals an
// identical NaN, which == would deny.
bool sameKey(const standin::KeyData& a, const standin::KeyData& b) {
    return a.time == b.time && std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value) &&
           a.shape == b.shape && a.tension == b.tension && a.continuity == b.continuity && a.bias == b.bias;
}

// Both ends are included, so a key exactly where two spans meet belongs to both.
std::vector<standin::KeyData> keysWithin(const std::vector<standin::KeyData>& keys, double from, double to) {
    std::vector<standin::KeyData> within;
    for (const standin::KeyData& key : keys)
        if (key.time >= from && key.time <= to) within.push_back(key);
    return within;
}

// Works in a fixed order: read the scenes, join their spans, remove the baked keys and compare
// what is left, compare overlapping keys, then write all keys into the earliest scene.
std::string mergeSavedScenes(const std::vector<ChunkText>& chunks) {
    std::vector<SceneChunk> scenes(chunks.size());
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        SceneChunk& scene = scenes[c];
        scene.source = &chunks[c];
        std::string error;
        if (!standin::parseScene(chunks[c].text, scene.document, error))
            throw CommandError(chunks[c].name + ": " + error);
        const std::optional<standin::BakedSpan>& span = scene.document.scene.bakedSpan();
        if (!span)
            throw CommandError(chunks[c].name +
                               ": the scene does not say which times a run baked into it (quellomark run --save "
                               "writes that)");
        scene.span = *span;
        scene.outputs = outputEnvelopes(scene.document);
        // The keys must be copied now, because the comparison below removes them from the
        // document.
        for (const standin::EnvelopeId envelope : scene.outputs)
            scene.keys.push_back(scene.document.scene.keys(envelope));
    }
    std::stable_sort(scenes.begin(), scenes.end(),
                     [](const SceneChunk& a, const SceneChunk& b) { return a.span.from < b.span.from; });

    std::vector<const ChunkText*> names;
    std::vector<std::optional<double>> spacings;
    for (const SceneChunk& scene : scenes) {
        names.push_back(scene.source);
        spacings.push_back(scene.span.spacing);
    }
    const double spacing = commonSpacing(names, spacings, std::nullopt);
    double reached = scenes.front().span.to;
    const ChunkText* reaching = scenes.front().source;
    // Each start is measured against the furthest end so far, not the previous chunk's end, since
    // one span can lie inside another. For spans 0 to 4, 1 to 2 and 4 to 6, the third is measured
    // against 4, not 2.
    for (std::size_t c = 1; c < scenes.size(); ++c) {
        if (scenes[c].span.from > reached + spacing * (1.0 + kSpacingTolerance))
            throwGap(reaching->name, reached, scenes[c].source->name, scenes[c].span.from);
        if (scenes[c].span.to > reached) {
            reached = scenes[c].span.to;
            reaching = scenes[c].source;
        }
    }
    const double from = scenes.front().span.from;
    const double to = reached;

    // Without the keys baked over the joined span, every chunk is the scene it was run on.
    std::string common;
    for (SceneChunk& scene : scenes) {
        for (std::size_t e = 0; e < scene.outputs.size(); ++e) {
            std::vector<standin::KeyData> outside;
            // The joined span is cleared, not just the chunk's own. A chunk run over 0 to 1 may
            // still hold older keys at 1.5, where another chunk baked new ones, and these would
            // make the scenes look different.
            for (const standin::KeyData& key : scene.keys[e])
                if (key.time < from || key.time > to) outside.push_back(key);
            scene.document.scene.setKeys(scene.outputs[e], outside);
        }
        // The spans differ between chunks by nature, so they too must go before the texts are
        // compared.
        scene.document.scene.setBakedSpan(std::nullopt);
        const std::string text = standin::writeScene(scene.document.scene, scene.document.instances);
        if (common.empty()) {
            common = text;
        } else if (text != common) {
            throw CommandError(scene.source->name + " is not of the scene of " + scenes.front().source->name +
                               ": they differ in more than the keys their runs baked");
        }
    }

    // Where two chunks' spans overlap, their keys there are the same.
    for (std::size_t c = 0; c < scenes.size(); ++c)
        for (std::size_t d = 0; d < c; ++d) {
            // The overlap runs from the later start to the earlier end. Spans 0 to 2 and 1 to 3
            // give 1 to 2; spans that do not meet give a start after the end and are skipped.
            const double overlapFrom = std::max(scenes[c].span.from, scenes[d].span.from);
            const double overlapTo = std::min(scenes[c].span.to, scenes[d].span.to);
            if (overlapFrom > overlapTo) continue;
            // One index serves both scenes because their texts without baked keys were found
            // equal, so their output lists match.
            for (std::size_t e = 0; e < scenes[c].outputs.size(); ++e) {
                const auto mine = keysWithin(scenes[c].keys[e], overlapFrom, overlapTo);
                const auto theirs = keysWithin(scenes[d].keys[e], overlapFrom, overlapTo);
                const bool same =
                    mine.size() == theirs.size() && std::equal(mine.begin(), mine.end(), theirs.begin(), sameKey);
                if (!same)
                    throw CommandError(scenes[d].source->name + " and " + scenes[c].source->name + " overlap from " +
                                       timeText(overlapFrom) + " to " + timeText(overlapTo) + " with different values");
            }
        }

    // The earliest scene becomes the result. By now it holds no output keys within the joined
    // span, only those before and after it.
    SceneChunk& merged = scenes.front();
    for (std::size_t e = 0; e < merged.outputs.size(); ++e) {
        std::map<double, standin::KeyData> byTime;
        for (const standin::KeyData& key : merged.document.scene.keys(merged.outputs[e]))
            byTime.emplace(key.time, key);
        // Each chunk gives only the keys of its own span, so older keys it holds elsewhere never
        // reach the result. emplace keeps the first key of a time, which loses nothing where
        // chunks overlap, as their keys there were found equal. The map also puts the keys in time
        // order.
        for (const SceneChunk& scene : scenes)
            for (const standin::KeyData& key : keysWithin(scene.keys[e], scene.span.from, scene.span.to))
                byTime.emplace(key.time, key);
        std::vector<standin::KeyData> keys;
        for (const auto& [time, key] : byTime)
            keys.push_back(key);
        merged.document.scene.setKeys(merged.outputs[e], keys);
    }
    // Recording the joined span lets the result be used as a chunk of a further merge.
    merged.document.scene.setBakedSpan(standin::BakedSpan{from, to, spacing});
    return standin::writeScene(merged.document.scene, merged.document.instances);
}

}  // namespace

MergedChunks mergeChunks(const std::vector<ChunkText>& chunks) {
    if (chunks.empty()) throw CommandError("no chunks to merge");
    MergedChunks merged;
    // The first chunk sets the kind, and each chunk is checked against it before any merging
    // starts. A single chunk goes through its merger's checks as well.
    merged.kind = kindOf(chunks.front());
    for (const ChunkText& chunk : chunks) {
        const ChunkKind kind = kindOf(chunk);
        if (kind != merged.kind)
            throw CommandError(chunks.front().name + " is " + kindText(merged.kind) + ", " + chunk.name + " " +
                               kindText(kind) + ": merge joins chunks of one kind");
    }
    switch (merged.kind) {
        case ChunkKind::SavedScene:
            merged.text = mergeSavedScenes(chunks);
            break;
        case ChunkKind::RunJson:
            merged.text = mergeRunJson(chunks);
            break;
        case ChunkKind::RunCsv:
            merged.text = mergeRunCsv(chunks);
            break;
    }
    return merged;
}

}  // namespace qm_cli
