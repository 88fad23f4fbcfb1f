// Spreading the units of one call over threads without letting the thread count change a result.
//
// The units are cut into blocks of kBlockUnits consecutive units. One thread solves a block in
// order, and the solvers carry state only from unit to unit within a block (candidate columns,
// work space), starting each block from the same state: what block 0 left, block 0 being solved
// first, alone. A unit's result therefore depends on its block alone, and the blocks are the
// same whatever the number of threads.
#ifndef EFFSOLVE_SRC_PARALLEL_H_
#define EFFSOLVE_SRC_PARALLEL_H_

#include <cstdint>
#include <functional>

namespace effsolve {

inline constexpr int kBlockUnits = 64;

// Threads a call may use: the call's own count when positive, else the process setting (0 = all
// cores).
void SetThreadSetting(int32_t n);
int ThreadsToUse(int call_threads = 0);

inline int BlockCount(int units) { return (units + kBlockUnits - 1) / kBlockUnits; }

// Workers for n_blocks blocks: at most the threads to use, at most one per block.
int WorkerCount(int n_blocks, int call_threads);

// Calls run(worker, block) once for each block 0..n_blocks-1 with worker in 0..n_workers-1: block
// 0 first on worker 0 in the calling thread, then the others spread over the workers, worker 0
// being the calling thread. A worker runs one block at a time. Returns 0, or a negative result
// code when some run threw (the other blocks are still run).
int32_t RunBlocks(int n_blocks, int n_workers, const std::function<void(int, int)>& run);

}  // namespace effsolve

#endif  // EFFSOLVE_SRC_PARALLEL_H_
