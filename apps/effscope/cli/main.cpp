/*
 * Passes the process's arguments and RunBatch to ProgramMain, returning its result as the exit
 * code.
 */
#include "effscope/cli/RunBatch.h"
#include "shared/cli/ProgramMain.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv, RunBatch); }
