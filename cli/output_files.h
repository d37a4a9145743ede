// Output files that appear only when the whole command has succeeded.
//
// Each file is written to a temporary file in its own directory (so that the final rename stays
// on one file system) and renamed over its path by commit(); whatever is not committed is removed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm_cli {

class OutputFile {
public:
    // Creates the temporary file at once, so that an unwritable path fails before any work is
    // done. Throws CommandError naming the path.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    void write(std::string_view bytes);  // throws CommandError
    void commit();                       // throws CommandError; the file is then at path()

private:
    void discard() noexcept;

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    bool committed_ = false;
};

// The outputs of one command, committed together at its end.
class OutputSet {
public:
    OutputFile& add(const std::string& path);
    void commitAll();

private:
    std::vector<std::unique_ptr<OutputFile>> files_;
};

// An output folder: the folders of its path that are missing are made at once, and taken away
// again (when still empty) unless keep() is called, or at once when one of them cannot be made.
class OutputFolder {
public:
    explicit OutputFolder(const std::string& path);  // throws CommandError
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    void keep() { created_.clear(); }

private:
    void removeCreated() noexcept;

    std::vector<std::string> created_;  // deepest last
};

}  // namespace qm_cli
