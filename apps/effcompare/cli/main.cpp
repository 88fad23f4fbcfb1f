/*
 * Starts the window program when run with no arguments in a build that has one, and the batch
 * command line otherwise.
 */
#include "dmatrix/TextForm.h"
#include "effcompare/cli/RunBatch.h"

#ifdef EFF_WITH_GUI
#include "effcompare/gui/TestWindow.h"
#endif

int main(int argc, char** argv) {
#ifdef EFF_WITH_GUI
  // No arguments: the window program.
  if (argc <= 1) {
    InitDecimalSeparatorFromLocale();
    return RunWindow(argc, argv);
  }
#endif
  return RunBatch(argc, argv);
}
