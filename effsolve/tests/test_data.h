// Test data: row-major efficiency data sets, seeded random ones with awkward features.
#ifndef EFFSOLVE_TESTS_TEST_DATA_H_
#define EFFSOLVE_TESTS_TEST_DATA_H_

#include <random>
#include <vector>

namespace effsolve_test {

// A data matrix, row-major, one unit per row, inputs first.
struct Data {
  int n_inp = 0;
  int n_out = 0;
  int rows = 0;
  std::vector<double> v;

  int Vars() const { return n_inp + n_out; }
  double At(int r, int j) const { return v[static_cast<size_t>(r) * Vars() + j]; }
  double& At(int r, int j) { return v[static_cast<size_t>(r) * Vars() + j]; }
  void AddRow(const std::vector<double>& row);
};

// Kinds of awkward data a generated set may have.
enum class Nasty {
  kNone,
  kDuplicates,   // repeated units
  kTies,         // small integers: many equal values and facets
  kZeros,        // some inputs and outputs exactly zero
  kCollinear,    // a column proportional to another, a unit proportional to another
  kBadlyScaled,  // one column times 1e6, another times 1e-4
  kSingleUnit,   // one reference unit
};
const char* NastyName(Nasty n);

// Cobb-Douglas units with inefficiency, then the awkward feature applied.
Data RandomData(std::mt19937& rng, int n_inp, int n_out, int rows, Nasty nasty);

// Mean absolute value of each variable over `ref` (over `obs` where that is zero; else 1): the
// weights of the slack totals.
std::vector<double> Scales(const Data& ref, const Data& obs);

}  // namespace effsolve_test

#endif  // EFFSOLVE_TESTS_TEST_DATA_H_
