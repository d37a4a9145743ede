// The mark in every PNG the command draws: a "Software" text chunk right after the header, which
// image viewers show as the picture's software and by which the command knows its own pictures
// (cli/output_marks.h).
#pragma once

#include <string>

namespace qm_cli {

// The PNG with the mark added after its header chunk. Bytes that are not a PNG are returned as
// they are.
std::string withPictureMark(std::string png);

}  // namespace qm_cli
