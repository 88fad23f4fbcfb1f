// The entry of an analysis program: with no arguments the window (in a build with windows),
// otherwise the command line, as one rank of an MPI job in a build for MPI. Included by the
// program's main.cpp only, so that the build's EFF_WITH_GUI and EFF_WITH_MPI of the program apply.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "BootCluster.h"
#include "TextForm.h"
#ifdef EFF_WITH_MPI
#include "MpiCluster.h"
#endif

using TRunWindow = int (*)(int argc, char** argv);
using TRunBatch = int (*)(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err, TBootCluster& cluster);

// `run_window` is null in a build without windows.
inline int ProgramMain(int argc, char** argv, TRunWindow run_window, TRunBatch run_batch) {
  InitDecimalSeparatorFromLocale();
  if (run_window != nullptr && argc <= 1) return run_window(argc, argv);
#ifdef EFF_WITH_MPI
  // Started by mpirun, each rank runs a share of a bootstrap's iterations.
  TMpiCluster cluster(&argc, &argv);
#else
  TBootCluster& cluster = SingleProcess();
#endif
  return run_batch(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, cluster);
}
