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

// Hard data as real studies produce it.
// Units whose sizes spread over `decades` decades (small and very large firms in one file): a
// size s = 10^(decades u), inputs s times a factor in [0.5, 1.5], outputs s times a Cobb-Douglas
// volume of those factors with inefficiency, each times its own share.
Data SizeSpreadData(std::mt19937& rng, int n_inp, int n_out, int rows, double decades);
// Clusters of near-identical units: each unit a copy of one of `prototypes` Cobb-Douglas units,
// every value times (1 + noise z), z standard normal.
Data ClusterData(std::mt19937& rng, int n_inp, int n_out, int rows, int prototypes, double noise);

// Mean absolute value of each variable over `ref` (over `obs` where that is zero; else 1): the
// weights of the slack totals.
std::vector<double> Scales(const Data& ref, const Data& obs);

}  // namespace effsolve_test

#endif  // EFFSOLVE_TESTS_TEST_DATA_H_
