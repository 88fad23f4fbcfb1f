#include <iostream>
#include <string>
#include <vector>

#include "RunBatch.h"
#include "TextForm.h"

int main(int argc, char** argv) {
  InitDecimalSeparatorFromLocale();
  return RunBatch(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
