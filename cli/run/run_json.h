// The document `quellomark run --json` writes (docs/run-json.md).
#pragma once

#include <memory>
#include <string>

#include "cli/run/evaluation_run.h"

namespace qm_cli {

inline constexpr const char* kRunJsonFormat = "quellomark-run";
inline constexpr int kRunJsonVersion = 1;

// The text of samples as the document holds them, made apart from the document: on several threads
// at once, each with one of its own.
class RunJsonSamples {
public:
    explicit RunJsonSamples(const RunRecord& record);
    ~RunJsonSamples();
    RunJsonSamples(const RunJsonSamples&) = delete;
    RunJsonSamples& operator=(const RunJsonSamples&) = delete;

    // Appends the sample (as the record's instances and tracked items) as it follows the head
    // (first) or another sample.
    void append(std::string& text, const TimeSample& sample, bool first);

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

// Writes the document a sample at a time, into text() which the caller may empty whenever it
// likes: what it was given in total is exactly what runJson gives for the same samples.
// Numbers are written so that they read back as the same doubles.
class RunJsonWriter {
public:
    explicit RunJsonWriter(const RunRecord& record);  // writes the head of the document
    ~RunJsonWriter();
    RunJsonWriter(const RunJsonWriter&) = delete;
    RunJsonWriter& operator=(const RunJsonWriter&) = delete;

    void add(const TimeSample& sample);  // as the record's instances and tracked items
    void finish();  // writes the end of the document
    std::string& text() { return text_; }

private:
    RunJsonSamples samples_;
    std::string text_;
    bool any_ = false;
};

// The pieces of the document, for a document joined from others (merge): its head up to the
// opening bracket of "samples"; one sample's object as a dump with the document's indent, put in
// its place (the first one or a later one); the end, after samples or none.
std::string runJsonHead(double fps);
void appendRunJsonSample(std::string& text, const std::string& sampleDump, bool first);
std::string runJsonEnd(bool anySample);
// The dump of a sample's object as the document writes it.
inline constexpr int kRunJsonIndent = 2;

// The whole document of the record's samples.
std::string runJson(const RunRecord& record);

}  // namespace qm_cli
