// A log of the text views' repaints, for the flood benchmarks.
#pragma once

#include <cstdint>

namespace morva::view {

// When the environment names a file in MORVA_PAINT_LOG, every repaint of a text view appends one line to it:
// the monotonic clock in microseconds (CLOCK_MONOTONIC, as Python's time.monotonic()), the view, the sequence
// number after its newest line, and what the repaint took in microseconds. bench/ircbench/paint-gaps.py reads it.
// Without the variable a repaint costs one test of a flag. UI thread only.
void logPaint(const void* view, std::uint64_t endSeq, std::int64_t costUs);

} // namespace morva::view
