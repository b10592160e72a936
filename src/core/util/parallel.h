#pragma once
// A small process-wide worker pool for splitting pure per-row work. Only used where the split
// cannot change a result: every row is computed by the same code whichever thread runs it.
// The caller always takes the first part itself and waits for the rest before returning.
#include <functional>

namespace vantrel {

// Splits [0, count) into at most `parts` contiguous ranges and runs body(begin, end, partIndex)
// on them. parts <= 0 means one part per logical processor. Work smaller than `minPerPart`
// items per part is given fewer parts (down to 1, run on the calling thread). Exceptions in a
// part are re-thrown in the caller after all parts have finished.
void ParallelFor(int count, int parts, int minPerPart,
                 const std::function<void(int begin, int end, int part)>& body);

// Number of parts ParallelFor would use for these arguments.
int ParallelParts(int count, int parts, int minPerPart);

// Caps the parts every ParallelFor call may use (1 = everything on the calling thread); 0
// restores the default. For benchmarks and for tests that compare one part with several.
void SetMaxParallelism(int parts);

}  // namespace vantrel
