#pragma once
// The inner block of a quarter turn: an 8 x 8 block of BGR pixels moved as a transpose. Pure
// byte moves, so every build gives the same bytes; quarter_turn.cpp picks the vector build when
// the CPU has it and keeps the plain per-pixel loop as the reference.
#include <cstddef>
#include <cstdint>

namespace vantrel::quarter_turn_kernels {

// Source rows src + i * srcStep (i = 0..7), eight pixels each; target row j (dst + j * dstStep)
// receives pixel j of source rows 0..7, in that order. Steps are in bytes and may be negative.
using BlockFn = void (*)(const uint8_t* src, ptrdiff_t srcStep, uint8_t* dst, ptrdiff_t dstStep);

BlockFn Avx2Block();

}  // namespace vantrel::quarter_turn_kernels
