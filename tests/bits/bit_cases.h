// The cases of the golden bits file: the matrix and vector operations, the item transforms, the
// limb solve and whole evaluations of a bound instance, each with the bits of its inputs and of
// every output. One line per case:
//
//   <kind> <input words> = <output words>
//
// Kinds and their inputs:
//   multiply    a (16 f), b (16 f)                     -> a * b (16 f)
//   determinant m (16 f)                               -> (1 d)
//   invert      m (16 f)                               -> m inverted in place (16 f)
//   scale       m (16 f), s (d)                        -> (16 f)
//   normalize   v (3 d)                                -> (3 d)
//   fromEuler   heading, pitch, bank (3 d)             -> (16 f)
//   toEuler     m (16 f)                               -> heading, pitch, bank (3 d)
//   aimFrame    aim (3 d), up hint (3 d)               -> frame (16 f), new up (3 d)
//   local       rotation, position, scale, pivot, pivot rotation (15 d) -> itemLocalMatrix (16 f)
//   chain       n (d), n items' parameters as for local (15 d each), flag (d) -> chainWorldMatrix
//               from the lowest item, none as stop (16 f)
//   solve       time, stretch, reach (3 d), len0, len1, autoStretch, maxStretch, key exists (d)
//               -> the key writes: count (d), then envelope index, time, value (3 d each)
//   evaluate    time, up hint (3 d), len0, len1, autoStretch, maxStretch, blend bound, blend,
//               stretch, key exists, keyed rotation (3 d), root and controller world positions
//               (3 d each), root pivot rotation (3 d), depth n (d), n ancestors' parameters
//               as for local, the root's parent first (15 d each)
//               -> rotation written (d), rotation (3 d), up hint after (3 d), key writes as solve
// Envelope indices: 0 "AngleArm1", 1 "AngleArm2", 2 "ZPosArm2", 3 "ZPosArm3".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bits/bit_words.h"

namespace qm_bits {

struct BitCase {
    std::string kind;
    std::vector<Word> inputs;
};

// The random cases of the file, from the seed; special values (NaN, +-0, +-infinity, pitch of
// exactly +-pi/2, singular and sparse matrices, points out of reach) among them.
std::vector<BitCase> makeCases(std::uint64_t seed);

// Runs a case against the plug-in's code, linked in, with scene services that answer from
// tables (support/table_host.h); an evaluation runs on a bound instance record that the case
// fills. False with the reason when the kind is unknown or the inputs do not fit its layout.
bool runCase(const BitCase& bitCase, std::vector<Word>& outputs, std::string& error);

// One line of the file, and back.
std::string formatLine(const BitCase& bitCase, const std::vector<Word>& outputs);
bool parseLine(const std::string& line, BitCase& bitCase, std::vector<Word>& outputs);

}  // namespace qm_bits
