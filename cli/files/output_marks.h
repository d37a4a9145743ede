// How the command knows the files it wrote under names it chose itself (the pictures in a
// `run --pictures` folder, what `demo` writes, `curve`'s default picture), so that running it
// again replaces those and never a file of the same name that someone else put there.
#pragma once

#include <string>
#include <string_view>

namespace qm_cli {

// The "Software" text of the PNG pictures the command writes.
inline constexpr std::string_view kPictureSoftware = "Quellomark";

// Whether the file at path is one the command wrote, by its content. Each reads at most the
// start of the file.
using MadeByCommand = bool (*)(const std::string& path);
// A PNG whose "Software" text chunk, ahead of its image data, begins with kPictureSoftware.
bool isMarkedPicture(const std::string& path);
// A page of `view`: its head names Quellomark as its generator.
bool isViewPage(const std::string& path);

// Throws CommandError when path names an existing regular file (through its symbolic links) that
// madeHere does not recognise, with the hint appended to the message ("or write into another
// folder"). A missing file, a device or a FIFO passes: nothing of the user's is replaced there.
void refuseForeignFile(const std::string& path, MadeByCommand madeHere, const std::string& hint);

}  // namespace qm_cli
