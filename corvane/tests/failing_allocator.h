// Makes operator new fail on demand in the test program, to show that running out of memory
// inside the library never throws out of an export.
#pragma once

namespace corvane::test {

// The `n`-th allocation from now (0: the next one) throws std::bad_alloc; the others succeed.
// Where the platform can tell, allocations that third-party code makes where it cannot report a
// failure are passed over and the next one fails instead: those of the JSON library's destructor
// and of the compiled parts of the C++ library (the process would end inside that code, whatever
// the caller does).
void failAllocation(long n);
// Allocations succeed again (each failAllocation() needs one). True when the chosen allocation
// failed.
bool stopFailingAllocations();
// Whether every allocation can be chosen; elsewhere only the first one of a call (n = 0) is.
bool canFailAnyAllocation();

}  // namespace corvane::test
