#include <iostream>
#include <string>
#include <vector>

#include "RunBatch.h"
#include "TextForm.h"

#ifdef EFF_WITH_GUI
#include "MainForm.h"
#endif

int main(int argc, char** argv) {
  InitDecimalSeparatorFromLocale();
#ifdef EFF_WITH_GUI
  // No arguments: the window program.
  if (argc <= 1) return RunWindow(argc, argv);
#endif
  return RunBatch(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
