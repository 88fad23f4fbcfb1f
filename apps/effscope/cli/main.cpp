#include <iostream>
#include <string>
#include <vector>

#include "RunBatch.h"
#include "TextForm.h"

#ifdef EFF_WITH_GUI
#include "MainWindow.h"
#endif
#ifdef EFF_WITH_MPI
#include "MpiCluster.h"
#endif

int main(int argc, char** argv) {
  InitDecimalSeparatorFromLocale();
#ifdef EFF_WITH_GUI
  // No arguments: the window program.
  if (argc <= 1) return RunWindow(argc, argv);
#endif
#ifdef EFF_WITH_MPI
  // Started by mpirun, each rank runs a share of a bootstrap's iterations.
  TMpiCluster cluster(&argc, &argv);
  return RunBatch(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, cluster);
#else
  return RunBatch(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
#endif
}
