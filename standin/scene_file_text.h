// The text of a scene file read for parsing: the bytes with spare room after them for the SIMD
// parser, read without first filling the memory (as a std::string's resize does) and, for a
// large file, on several threads at once: most of the time of a plain read of a file the system
// holds in its cache is the copying into fresh memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace standin {

class SceneText {
public:
    SceneText() = default;
    std::string_view view() const { return {bytes_.get(), size_}; }
    // The bytes that may be read from the start: the text and its spare room.
    std::size_t readable() const { return bytes_ ? size_ + kSceneTextPaddingBytes : 0; }
    void release() {
        bytes_.reset();
        size_ = 0;
    }

    // Spare bytes after the text, for the SIMD parser (as kSceneTextPadding in scene_file.h).
    static constexpr std::size_t kSceneTextPaddingBytes = 64;

private:
    friend bool readSceneText(const std::string& path, SceneText& text, std::string& error);
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Reads the file at path; false with "<path>: <problem>" in error (as readTextFile's) when it
// cannot be read or is larger than sceneFileByteLimit().
bool readSceneText(const std::string& path, SceneText& text, std::string& error);

}  // namespace standin
