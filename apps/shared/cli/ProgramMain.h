// The entry of an analysis program: with no arguments the window (in a build with windows),
// otherwise the command line, as one rank of an MPI job in a build for MPI. Included by the
// program's main.cpp only, so that the build's EFF_WITH_GUI and EFF_WITH_MPI of the program apply.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "bootstrap/BootCluster.h"
#include "dmatrix/TextForm.h"
#ifdef EFF_WITH_MPI
#include "bootstrap/mpi/MpiCluster.h"
#endif

#ifdef EFF_WITH_GUI
// The window program, as each program's window header declares it.
int RunWindow(int argc, char** argv);
#endif

using TRunBatch = int (*)(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err, TBootCluster& cluster);

inline int ProgramMain(int argc, char** argv, TRunBatch run_batch) {
  InitDecimalSeparatorFromLocale();
#ifdef EFF_WITH_GUI
  if (argc <= 1) return RunWindow(argc, argv);
#endif
#ifdef EFF_WITH_MPI
  // Started by mpirun, each rank runs a share of a bootstrap's iterations.
  TMpiCluster cluster(&argc, &argv);
#else
  TBootCluster& cluster = SingleProcess();
#endif
  return run_batch(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, cluster);
}
