#pragma once

// Every allocation of a benchmark program that links counted_allocations.cpp
// goes through a counting operator new, so that the peak memory of one call
// can be read.

#include <cstddef>

namespace zumbrel::bench {

// Starts a measurement: the peak is set to what is live now. Returns that.
std::size_t StartPeakMeasurement();

// The most bytes live at once since StartPeakMeasurement(), less what was
// live when it was called.
std::size_t PeakSinceStart(std::size_t start);

} // namespace zumbrel::bench
