/*
 * Hands ProgramMain the batch runner and, in GUI builds only, the window runner.
 */
#include "ProgramMain.h"
#include "RunBatch.h"

#ifdef EFF_WITH_GUI
#include "MainForm.h"
constexpr TRunWindow kWindow = RunWindow;
#else
constexpr TRunWindow kWindow = nullptr;
#endif

int main(int argc, char** argv) { return ProgramMain(argc, argv, kWindow, RunBatch); }
