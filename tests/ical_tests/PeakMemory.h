// The most memory this executable held at once through operator new, from a starting point.
#pragma once

#include <cstddef>

// Starts counting the peak afresh from what is held now.
void ResetPeakMemory();
// The most bytes held at once above what was held at the last reset.
std::size_t PeakMemorySinceReset();
