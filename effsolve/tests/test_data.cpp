/*
 * Builds the row-major test data sets. Each generator sets n_inp and n_out first, so that At can
 * index by row times Vars, then fills the set one row at a time through AddRow, which appends the
 * values and counts the row. RandomData draws inputs uniform in [1, 10] and outputs from a
 * Cobb-Douglas volume lowered by an exponential inefficiency, then applies the chosen awkward
 * feature in place on the finished matrix; ClusterData reuses RandomData for its prototypes.
 * Scales reads a finished pair of sets.
 */
#include "test_data.h"

#include <cmath>

namespace effsolve_test {

// The row should hold exactly Vars() values, because At assumes that width for every row; a row of
// another length shifts every later row.
void Data::AddRow(const std::vector<double>& row) {
  v.insert(v.end(), row.begin(), row.end());
  ++rows;
}

const char* NastyName(Nasty n) {
  switch (n) {
    case Nasty::kNone:
      return "plain";
    case Nasty::kDuplicates:
      return "duplicates";
    case Nasty::kTies:
      return "ties";
    case Nasty::kZeros:
      return "zeros";
    case Nasty::kCollinear:
      return "collinear";
    case Nasty::kBadlyScaled:
      return "badly-scaled";
    case Nasty::kSingleUnit:
      return "single-unit";
  }
  return "?";
}

Data RandomData(std::mt19937& rng, int n_inp, int n_out, int rows, Nasty nasty) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::exponential_distribution<double> inefficiency(4.0);
  Data d;
  d.n_inp = n_inp;
  d.n_out = n_out;
  // kSingleUnit overrides the requested count, so the set has exactly one unit.
  if (nasty == Nasty::kSingleUnit) rows = 1;
  for (int r = 0; r < rows; ++r) {
    std::vector<double> row;
    double log_volume = 0.0;
    for (int j = 0; j < n_inp; ++j) {
      const double x = 1.0 + 9.0 * uniform(rng);
      // Each input exponent is 0.8 / n_inp, so the exponents sum to 0.8: two inputs 4 and 9 give
      // 0.4 ln 4 + 0.4 ln 9 = 0.4 ln 36, a volume of about 4.19 before inefficiency.
      log_volume += std::log(x) * 0.8 / n_inp;
      row.push_back(x);
    }
    // The exponential draw (rate 4, mean 0.25) is subtracted in logs, so the volume is multiplied
    // by a factor in (0, 1].
    const double volume = std::exp(log_volume - inefficiency(rng));
    for (int k = 0; k < n_out; ++k) row.push_back(volume * (0.3 + uniform(rng)));
    if (nasty == Nasty::kTies) {
      // Maps each value to a small integer: 9.5 gives floor(3.17) + 1 = 4, and anything below 3
      // gives 1.
      for (double& v : row) v = std::floor(v / 3.0) + 1.0;
    }
    d.AddRow(row);
  }
  const int n_var = n_inp + n_out;
  switch (nasty) {
    case Nasty::kDuplicates:
      // Rows 1, 4, 7 and so on copy the row before them, giving pairs of identical units.
      for (int r = 1; r < rows; r += 3) {
        for (int j = 0; j < n_var; ++j) d.At(r, j) = d.At(r - 1, j);
      }
      break;
    case Nasty::kZeros:
      for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < n_var; ++j) {
          // About 12% of all values, inputs and outputs alike, become exactly zero.
          if (uniform(rng) < 0.12) d.At(r, j) = 0.0;
        }
      }
      break;
    case Nasty::kCollinear:
      if (n_var >= 2) {
        // Column 1 becomes 2.5 times column 0; with one input this ties the first output to the
        // input.
        for (int r = 0; r < rows; ++r) d.At(r, 1) = 2.5 * d.At(r, 0);
      }
      if (rows >= 2) {
        // Row 1 becomes twice row 0 after the column change, so both kinds of proportionality hold
        // together.
        for (int j = 0; j < n_var; ++j) d.At(1, j) = 2.0 * d.At(0, j);
      }
      break;
    case Nasty::kBadlyScaled:
      for (int r = 0; r < rows; ++r) {
        d.At(r, 0) *= 1e6;
        d.At(r, n_var - 1) *= 1e-4;
      }
      break;
    default:
      break;
  }
  return d;
}

Data SizeSpreadData(std::mt19937& rng, int n_inp, int n_out, int rows, double decades) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::exponential_distribution<double> inefficiency(4.0);
  Data d;
  d.n_inp = n_inp;
  d.n_out = n_out;
  for (int r = 0; r < rows; ++r) {
    // With decades 3 and u 0.5, the size is 10^1.5, about 31.6.
    const double size = std::pow(10.0, decades * uniform(rng));
    std::vector<double> row;
    double log_volume = 0.0;
    for (int j = 0; j < n_inp; ++j) {
      const double f = 0.5 + uniform(rng);
      log_volume += std::log(f) / n_inp;
      row.push_back(size * f);
    }
    // The exponents 1/n_inp sum to 1, so the volume grows in proportion to size.
    const double volume = size * std::exp(log_volume - inefficiency(rng));
    for (int k = 0; k < n_out; ++k) row.push_back(volume * (0.3 + uniform(rng)));
    d.AddRow(row);
  }
  return d;
}

Data ClusterData(std::mt19937& rng, int n_inp, int n_out, int rows, int prototypes, double noise) {
  const Data proto = RandomData(rng, n_inp, n_out, prototypes, Nasty::kNone);
  std::normal_distribution<double> z(0.0, 1.0);
  Data d;
  d.n_inp = n_inp;
  d.n_out = n_out;
  for (int r = 0; r < rows; ++r) {
    // prototypes must be at least 1, or the modulo divides by zero.
    const int p = static_cast<int>(rng() % static_cast<unsigned>(prototypes));
    std::vector<double> row;
    // Each value gets its own normal factor, so a noise of 0.01 moves values by about 1%.
    for (int j = 0; j < proto.Vars(); ++j) row.push_back(proto.At(p, j) * (1.0 + noise * z(rng)));
    d.AddRow(row);
  }
  return d;
}

std::vector<double> Scales(const Data& ref, const Data& obs) {
  std::vector<double> s(static_cast<size_t>(ref.Vars()), 1.0);
  for (int j = 0; j < ref.Vars(); ++j) {
    double sum = 0.0;
    for (int r = 0; r < ref.rows; ++r) sum += std::fabs(ref.At(r, j));
    double mean = ref.rows > 0 ? sum / ref.rows : 0.0;
    // A column that is all zero in ref, or an empty ref, falls back to the mean over obs; if that
    // is zero too, the weight is 1, so no scale is zero.
    if (mean == 0.0) {
      sum = 0.0;
      for (int r = 0; r < obs.rows; ++r) sum += std::fabs(obs.At(r, j));
      mean = obs.rows > 0 ? sum / obs.rows : 0.0;
    }
    s[j] = mean > 0.0 ? mean : 1.0;
  }
  return s;
}

}  // namespace effsolve_test
