// Reads one data file and prints the peak resident memory of the process in kilobytes, then
// "read" or the reader's message: the tests compare what reading a file costs.
#include <sys/resource.h>

#include <cstdio>
#include <exception>

#include "dmatrix/Dmatrix.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string outcome = "read";
  try {
    TDataset data;
    data.ReadData(argv[1]);
  } catch (const std::exception& e) {
    outcome = e.what();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld %s\n", usage.ru_maxrss, outcome.c_str());
  return 0;
}
