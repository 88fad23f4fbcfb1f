#include "simplex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace effsolve {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Pivots between two refactorisations of the basis inverse.
constexpr int kRefactorInterval = 32;
// Consecutive iterations without a decrease of the objective before Bland's rule takes over.
constexpr int kStallLimit = 50;
// Length of the candidate list kept by a full pricing pass.
constexpr int kCandidates = 4;
// A Gauss-Jordan pivot smaller than this fraction of its column's largest entry means singular.
constexpr double kSingular = 1e-13;
// The candidate set is priced on its own while it holds less than 1 / kSetShare of the columns.
constexpr int kSetShare = 6;
// Entries of B^-1 a_q within this fraction of its largest one are round-off of zero: a column
// whose other entries are all negative is a ray of the programme.
constexpr double kRayRoundOff = 1e-12;
// Pivots in extended precision that Certify may make to finish a solve.
constexpr int kPolishPivots = 50;
// Relative round-off of a sum of a few products, with a wide margin.
constexpr double kRoundOff = 1e-12;
// A full pricing pass over at most this many columns per row costs less than refactorising the
// basis with its primal and dual values.
constexpr int kCheapPassRows = 150;
// Pivots after which the inverse updated by SetDualStart is refactorised before the solve goes on.
constexpr int kDualStartPivots = 4;
// Smallest entry accepted when a column replaces a basic variable without a ratio test.
constexpr double kReplacePivot = 1e-9;

}  // namespace

static bool SolveExtended(int m, std::vector<long double>& a, std::vector<long double>& r);

void LpModel::Resize(int n_rows, int n_cols) {
  rows = n_rows;
  cols = n_cols;
  cost.assign(static_cast<size_t>(n_cols + n_rows), 0.0);
  rhs.assign(static_cast<size_t>(n_rows), 0.0);
  slack_sign.assign(static_cast<size_t>(n_rows), 0);
  barred.assign(static_cast<size_t>(n_cols + n_rows), 0);
  row_scale.assign(static_cast<size_t>(n_rows), 1.0);
  col_scale.assign(static_cast<size_t>(n_cols), 1.0);
}

void CandidateSet::Reset(int cols) {
  columns_.clear();
  member_.assign(static_cast<size_t>(std::max(cols, 0)), 0);
}

void CandidateSet::Add(int j) {
  if (j < 0 || j >= static_cast<int>(member_.size()) || member_[j]) return;
  member_[j] = 1;
  columns_.push_back(j);
}

void CandidateSet::Assign(const CandidateSet& other) {
  columns_ = other.columns_;
  member_ = other.member_;
}

void KnownBases::Reset(int m, int capacity) {
  m_ = m;
  capacity_ = capacity;
  count_ = 0;
  duals_.assign(static_cast<size_t>(m) * capacity, 0.0);
  bases_.clear();
  keys_.clear();
}

bool KnownBases::Add(const double* duals, const int* basis) {
  if (count_ >= capacity_) return false;
  key_.assign(basis, basis + m_);
  std::sort(key_.begin(), key_.end());
  uint64_t key = 1469598103934665603ull;
  for (int j : key_) key = (key ^ static_cast<uint64_t>(j)) * 1099511628211ull;
  if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return false;
  keys_.push_back(key);
  for (int i = 0; i < m_; ++i) duals_[static_cast<size_t>(i) * capacity_ + count_] = duals[i];
  bases_.insert(bases_.end(), basis, basis + m_);
  ++count_;
  return true;
}

int KnownBases::FirstNearBest(const double* bounds, int n, double best) {
  constexpr double kTie = 1e-10;
  const double tie = best - kTie * std::max(1.0, std::fabs(best));
  for (int f = 0; f < n; ++f) {
    if (bounds[f] >= tie) return f;
  }
  return -1;
}

void Simplex::Bind(const LpModel& lp) {
  priced_ = false;
  dual_start_ = false;
  if (lp_ != &lp) fresh_factor_ = false;  // another matrix
  lp_ = &lp;
  if (m_ != lp.rows || n_ != lp.cols) {
    fresh_factor_ = false;
    m_ = lp.rows;
    n_ = lp.cols;
    const size_t m = static_cast<size_t>(m_);
    basis_.assign(m, -1);
    where_.assign(static_cast<size_t>(n_) + 2 * m, -1);
    art_sign_.assign(m, 1.0);
    binv_.assign(m * m, 0.0);
    xb_.assign(m, 0.0);
    y_.assign(m, 0.0);
    alpha_.assign(m, 0.0);
    work_.assign(m, 0.0);
    factor_.assign(m * 2 * m, 0.0);
    column_.assign(m, 0.0);
    reduced_.assign(static_cast<size_t>(n_), 0.0);
    pivot_row_.assign(static_cast<size_t>(n_), 0.0);
    dual_ratio_.assign(static_cast<size_t>(n_), 0.0);
    below_.assign(static_cast<size_t>(n_ + 8), 0);
    group_rows_.assign(m, nullptr);
    group_weights_.assign(m, 0.0);
  }
  b_norm_ = 1.0;
  for (double b : lp.rhs) b_norm_ = std::max(b_norm_, std::fabs(b));
}

void Simplex::CrashBasis() {
  std::fill(where_.begin(), where_.end(), -1);
  std::fill(binv_.begin(), binv_.end(), 0.0);
  for (int i = 0; i < m_; ++i) {
    const int sign = lp_->slack_sign[i];
    const double b = lp_->rhs[i];
    const int logical = n_ + i;
    double diagonal;
    if (sign != 0 && !lp_->barred[logical] && sign * b >= 0.0) {
      basis_[i] = logical;
      diagonal = sign;
    } else {
      art_sign_[i] = b >= 0.0 ? 1.0 : -1.0;
      basis_[i] = n_ + m_ + i;
      diagonal = art_sign_[i];
    }
    where_[basis_[i]] = i;
    binv_[static_cast<size_t>(i) * m_ + i] = 1.0 / diagonal;
  }
  updates_ = 0;
  ComputePrimal();
}

// Writes column j of [D | L | artificials] times the row vector `row` (length m).
double Simplex::RowTimesColumn(const double* row, int j) const {
  if (j < n_) {
    double s = 0.0;
    for (int i = 0; i < m_; ++i) s += row[i] * lp_->Entry(i, j);
    return s;
  }
  if (j < n_ + m_) return row[j - n_] * lp_->slack_sign[j - n_];
  return row[j - n_ - m_] * art_sign_[j - n_ - m_];
}

void Simplex::ColumnTimesInverse(int j, double* out) const {
  const size_t m = static_cast<size_t>(m_);
  if (j < n_) {
    double* col = column_.data();
    for (int i = 0; i < m_; ++i) col[i] = lp_->Entry(i, j);
    for (size_t p = 0; p < m; ++p) {
      const double* row = &binv_[p * m];
      double s = 0.0;
      for (size_t i = 0; i < m; ++i) s += row[i] * col[i];
      out[p] = s;
    }
    return;
  }
  const bool logical = j < n_ + m_;
  const size_t i = static_cast<size_t>(logical ? j - n_ : j - n_ - m_);
  const double sign = logical ? lp_->slack_sign[i] : art_sign_[i];
  for (size_t p = 0; p < m; ++p) out[p] = binv_[p * m + i] * sign;
}

// Calls f.template operator()<M>() with M the order m when it is small, so that the loops over
// the order unroll (the programmes' bases are a handful of rows), else with M = 0, the order then
// read at run time.
template <typename F>
static decltype(auto) WithOrder(size_t m, F&& f) {
  switch (m) {
    case 1:
      return f.template operator()<1>();
    case 2:
      return f.template operator()<2>();
    case 3:
      return f.template operator()<3>();
    case 4:
      return f.template operator()<4>();
    case 5:
      return f.template operator()<5>();
    case 6:
      return f.template operator()<6>();
    case 7:
      return f.template operator()<7>();
    case 8:
      return f.template operator()<8>();
    default:
      return f.template operator()<0>();
  }
}

// Gauss-Jordan elimination with partial pivoting on [B | I] (m x 2m, row-major, in `factor`),
// which leaves B^-1 on the right; false when B is numerically singular. The order is kM, or
// m_runtime when kM is 0 (see WithOrder).
template <int kM>
static bool GaussJordan(double* __restrict factor, size_t m_runtime) {
  const size_t m = kM > 0 ? static_cast<size_t>(kM) : m_runtime;
  const size_t w = 2 * m;
  for (size_t k = 0; k < m; ++k) {
    size_t pivot_row = k;
    double best = 0.0;
    double column_max = 0.0;
    for (size_t i = 0; i < m; ++i) column_max = std::max(column_max, std::fabs(factor[i * w + k]));
    for (size_t i = k; i < m; ++i) {
      const double v = std::fabs(factor[i * w + k]);
      if (v > best) {
        best = v;
        pivot_row = i;
      }
    }
    if (!(best > kSingular * column_max) || best == 0.0) return false;
    // Columns 0..k-1 of B's side hold zeros in the rows from k on, and no column up to k is
    // read after this step: the swap starts at column k, the row operations after it.
    const size_t from = k + 1;
    if (pivot_row != k) {
      for (size_t c = k; c < w; ++c) std::swap(factor[k * w + c], factor[pivot_row * w + c]);
    }
    const double inv = 1.0 / factor[k * w + k];
    for (size_t c = from; c < w; ++c) factor[k * w + c] *= inv;
    for (size_t i = 0; i < m; ++i) {
      if (i == k) continue;
      const double f = factor[i * w + k];
      if (f == 0.0) continue;
      for (size_t c = from; c < w; ++c) factor[i * w + c] -= f * factor[k * w + c];
    }
  }
  return true;
}

// Recomputes B^-1 from the basis columns by Gauss-Jordan elimination with partial pivoting on
// [B | I]. False when B is numerically singular.
bool Simplex::Refactorise() {
  fresh_factor_ = false;
  const size_t m = static_cast<size_t>(m_);
  const size_t w = 2 * m;
  std::fill(factor_.begin(), factor_.end(), 0.0);
  for (size_t p = 0; p < m; ++p) {
    const int j = basis_[p];
    if (j < 0) return false;
    if (j < n_) {
      for (size_t i = 0; i < m; ++i) factor_[i * w + p] = lp_->Entry(static_cast<int>(i), j);
    } else if (j < n_ + m_) {
      factor_[static_cast<size_t>(j - n_) * w + p] = lp_->slack_sign[j - n_];
    } else {
      factor_[static_cast<size_t>(j - n_ - m_) * w + p] = art_sign_[j - n_ - m_];
    }
    factor_[p * w + m + p] = 1.0;
  }
  const bool inverted = WithOrder(m, [&]<int M>() { return GaussJordan<M>(factor_.data(), m); });
  if (!inverted) return false;
  for (size_t p = 0; p < m; ++p) {
    for (size_t i = 0; i < m; ++i) binv_[p * m + i] = factor_[p * w + m + i];
  }
  updates_ = 0;
  fresh_factor_ = true;
  return true;
}

// x_B = B^-1 b with one step of iterative refinement against the original columns.
void Simplex::ComputePrimal() {
  const size_t m = static_cast<size_t>(m_);
  for (size_t p = 0; p < m; ++p) {
    double s = 0.0;
    for (size_t i = 0; i < m; ++i) s += binv_[p * m + i] * lp_->rhs[i];
    xb_[p] = s;
  }
  for (size_t i = 0; i < m; ++i) work_[i] = lp_->rhs[i];
  for (size_t p = 0; p < m; ++p) {
    const int j = basis_[p];
    if (j < n_) {
      for (size_t i = 0; i < m; ++i) work_[i] -= lp_->Entry(static_cast<int>(i), j) * xb_[p];
    } else if (j < n_ + m_) {
      work_[static_cast<size_t>(j - n_)] -= lp_->slack_sign[j - n_] * xb_[p];
    } else {
      work_[static_cast<size_t>(j - n_ - m_)] -= art_sign_[j - n_ - m_] * xb_[p];
    }
  }
  for (size_t p = 0; p < m; ++p) {
    double s = 0.0;
    for (size_t i = 0; i < m; ++i) s += binv_[p * m + i] * work_[i];
    xb_[p] += s;
  }
}

double Simplex::CostOf(int j) const {
  const bool artificial = j >= n_ + m_;
  if (phase_ == Phase::kOne) return artificial ? 1.0 : 0.0;
  return artificial ? 0.0 : lp_->cost[j];
}

// y' = c_B' B^-1.
void Simplex::ComputeDuals() {
  const size_t m = static_cast<size_t>(m_);
  std::fill(y_.begin(), y_.end(), 0.0);
  for (size_t p = 0; p < m; ++p) {
    const double c = CostOf(basis_[p]);
    if (c == 0.0) continue;
    for (size_t i = 0; i < m; ++i) y_[i] += c * binv_[p * m + i];
  }
}

double Simplex::ReducedCost(int j) const { return CostOf(j) - RowTimesColumn(y_.data(), j); }

bool Simplex::Eligible(int j) const {
  return where_[j] < 0 && j < n_ + m_ && !lp_->barred[j] && (j < n_ || lp_->slack_sign[j - n_]);
}

double Simplex::UpperBound(int position) const {
  return (phase_ == Phase::kTwo && basis_[position] >= n_ + m_) ? 0.0 : kInf;
}

namespace {

// s_j (+)= sum_k w[k] a[k][j] over K rows, added in row order; with kLast the result is written
// as out_j = base_j - cs_j s_j (base null: 0), and with kCount the results below `threshold` are
// counted into *below (a sum of ones and zeros, which vectorises). One pass over the columns for
// up to eight rows.
template <int K, bool kFirst, bool kLast, bool kCount>
__attribute__((always_inline)) inline void AddRows(const double* const* rows, const double* w,
                                                   size_t n, const double* base, const double* cs,
                                                   double* out, double threshold, double* below,
                                                   uint8_t* flags) {
  const double* __restrict a[8];
  double wk[8];
  for (int k = 0; k < 8; ++k) {
    a[k] = rows[k < K ? k : 0];
    wk[k] = k < K ? w[k] : 0.0;
  }
  const double* __restrict b = base;
  const double* __restrict c = cs;
  double* __restrict d = out;
  (void)flags;
  int64_t count = 0;
  for (size_t j = 0; j < n; ++j) {
    double t = kFirst ? wk[0] * a[0][j] : d[j] + wk[0] * a[0][j];
    if constexpr (K > 1) t += wk[1] * a[1][j];
    if constexpr (K > 2) t += wk[2] * a[2][j];
    if constexpr (K > 3) t += wk[3] * a[3][j];
    if constexpr (K > 4) t += wk[4] * a[4][j];
    if constexpr (K > 5) t += wk[5] * a[5][j];
    if constexpr (K > 6) t += wk[6] * a[6][j];
    if constexpr (K > 7) t += wk[7] * a[7][j];
    if constexpr (kLast) {
      const double v = b != nullptr ? b[j] - c[j] * t : -(c[j] * t);
      d[j] = v;
      if constexpr (kCount) count += v < threshold ? 1 : 0;
    } else {
      d[j] = t;
    }
  }
  if constexpr (kCount) *below = static_cast<double>(count);
}

template <bool kFirst, bool kLast, bool kCount>
__attribute__((always_inline)) inline void AddRowGroup(int k, const double* const* rows,
                                                       const double* w, size_t n,
                                                       const double* base, const double* cs,
                                                       double* out, double threshold, double* below,
                                                       uint8_t* flags) {
  switch (k) {
    case 1:
      return AddRows<1, kFirst, kLast, kCount>(rows, w, n, base, cs, out, threshold, below, flags);
    case 2:
      return AddRows<2, kFirst, kLast, kCount>(rows, w, n, base, cs, out, threshold, below, flags);
    case 3:
      return AddRows<3, kFirst, kLast, kCount>(rows, w, n, base, cs, out, threshold, below, flags);
    case 4:
      return AddRows<4, kFirst, kLast, kCount>(rows, w, n, base, cs, out, threshold, below, flags);
    case 5:
      return AddRows<5, kFirst, kLast, kCount>(rows, w, n, base, cs, out, threshold, below, flags);
    case 6:
      return AddRows<6, kFirst, kLast, kCount>(rows, w, n, base, cs, out, threshold, below, flags);
    case 7:
      return AddRows<7, kFirst, kLast, kCount>(rows, w, n, base, cs, out, threshold, below, flags);
    default:
      return AddRows<8, kFirst, kLast, kCount>(rows, w, n, base, cs, out, threshold, below, flags);
  }
}

// Rows combined in one pass over the columns.
constexpr int kRowGroup = 8;

// The dual ratio test's bound over n structural columns (d their reduced costs, r minus their
// entries in the leaving row): the least relaxed ratio (max(d_j, 0) + tol) / r_j over the
// columns with r_j > piv (infinity: none). Branch-free passes that vectorise, wider where the
// processor allows; a least value is exact, whatever the order.
__attribute__((target_clones("avx2", "default"))) double DualRatioBound(const double* d,
                                                                        const double* r, int n,
                                                                        double piv, double tol,
                                                                        double* __restrict ratio) {
  for (int j = 0; j < n; ++j) {
    const double dj = d[j] > 0.0 ? d[j] : 0.0;
    const double rj = r[j] > piv ? r[j] : 0.0;
    ratio[j] = (dj + tol) / rj;  // +infinity where rj is 0: the numerator is positive
  }
  double lanes[8] = {kInf, kInf, kInf, kInf, kInf, kInf, kInf, kInf};
  int j8 = 0;
  for (; j8 + 8 <= n; j8 += 8) {
    for (int k = 0; k < 8; ++k) lanes[k] = std::min(lanes[k], ratio[j8 + k]);
  }
  double bound = kInf;
  for (int k = 0; k < 8; ++k) bound = std::min(bound, lanes[k]);
  for (; j8 < n; ++j8) bound = std::min(bound, ratio[j8]);
  return bound;
}

// In sizes, each r_j where the column qualifies within `bound` (r_j > piv and max(d_j, 0) <=
// bound r_j), else 0; returns the largest, and in *first the first column that has it (-1 when
// none qualifies).
__attribute__((target_clones("avx2", "default"))) double SizesWithin(const double* d,
                                                                     const double* r,
                                                                     double* __restrict sizes,
                                                                     int n, double piv,
                                                                     double bound, int* first) {
  // One pass in vectors of four, two at a time: eight lanes, each with its largest size and the
  // first column (in its lane) that has it; the first column overall of the largest size is
  // then the least of the lanes' columns. (The columns are held as doubles, as wide as the
  // values.)
  typedef double V4 __attribute__((vector_size(32)));
  const V4 zero = {0, 0, 0, 0}, pivs = {piv, piv, piv, piv}, bounds = {bound, bound, bound, bound};
  const V4 step = {8, 8, 8, 8};
  V4 best_lo = zero, best_hi = zero;
  V4 at_lo = {-1, -1, -1, -1}, at_hi = {-1, -1, -1, -1};
  V4 column_lo = {0, 1, 2, 3}, column_hi = {4, 5, 6, 7};
  int j8 = 0;
  for (; j8 + 8 <= n; j8 += 8) {
    V4 d_lo, d_hi, lo, hi;
    std::memcpy(&d_lo, d + j8, sizeof d_lo);
    std::memcpy(&d_hi, d + j8 + 4, sizeof d_hi);
    std::memcpy(&lo, r + j8, sizeof lo);
    std::memcpy(&hi, r + j8 + 4, sizeof hi);
    d_lo = d_lo > zero ? d_lo : zero;
    d_hi = d_hi > zero ? d_hi : zero;
    lo = (lo > pivs) & (d_lo <= bounds * lo) ? lo : zero;
    hi = (hi > pivs) & (d_hi <= bounds * hi) ? hi : zero;
    std::memcpy(sizes + j8, &lo, sizeof lo);
    std::memcpy(sizes + j8 + 4, &hi, sizeof hi);
    const auto larger_lo = lo > best_lo;
    const auto larger_hi = hi > best_hi;
    best_lo = larger_lo ? lo : best_lo;
    best_hi = larger_hi ? hi : best_hi;
    at_lo = larger_lo ? column_lo : at_lo;
    at_hi = larger_hi ? column_hi : at_hi;
    column_lo += step;
    column_hi += step;
  }
  double lanes[8], at[8];
  for (int k = 0; k < 4; ++k) {
    lanes[k] = best_lo[k];
    lanes[k + 4] = best_hi[k];
    at[k] = at_lo[k];
    at[k + 4] = at_hi[k];
  }
  for (int k = 0; j8 < n; ++j8, ++k) {
    const double dj = d[j8] > 0.0 ? d[j8] : 0.0;
    const bool within = (r[j8] > piv) & (dj <= bound * r[j8]);
    sizes[j8] = within ? r[j8] : 0.0;
    if (sizes[j8] > lanes[k]) {
      lanes[k] = sizes[j8];
      at[k] = j8;
    }
  }
  double largest = 0.0;
  double where = -1;
  for (int k = 0; k < 8; ++k) {
    if (at[k] < 0) continue;
    if (lanes[k] > largest || (lanes[k] == largest && at[k] < where)) {
      largest = lanes[k];
      where = at[k];
    }
  }
  *first = static_cast<int>(where);
  return largest;
}

// d_j -= theta r_j over n columns, wider where the processor allows.
__attribute__((target_clones("avx2", "default"))) void SubtractMultiple(double* __restrict d,
                                                                        const double* r, int n,
                                                                        double theta) {
  for (int j = 0; j < n; ++j) d[j] -= theta * r[j];
}

}  // namespace

// out_j = base_j - sum_i w_i a_ij for every structural column (base null: 0), up to eight rows of
// the matrix at a time: contiguous loops that the compiler vectorises. The sum is formed row by
// row in row order, as one row at a time would form it, so the values do not depend on the
// grouping. Returns the number of out_j below `threshold`, and with `flags` marks them there
// (flags[j] = 1).
__attribute__((target_clones("avx2", "default"))) int Simplex::CombineRows(
    const double* w, const double* base, double* out, double threshold, uint8_t* flags) const {
  const size_t n = static_cast<size_t>(n_);
  const double* cs = lp_->col_scale.data();
  int k = 0;
  for (int i = 0; i < m_; ++i) {
    const double wi = w[i] * lp_->row_scale[i];
    if (wi == 0.0) continue;
    group_rows_[k] = lp_->matrix + static_cast<size_t>(i) * lp_->stride;
    group_weights_[k] = wi;
    ++k;
  }
  if (k == 0) {
    int below = 0;
    for (size_t j = 0; j < n; ++j) {
      out[j] = base != nullptr ? base[j] : 0.0;
      below += out[j] < threshold ? 1 : 0;
      if (flags != nullptr) flags[j] = out[j] < threshold;
    }
    return below;
  }
  const bool count = flags != nullptr;
  double below = 0.0;
  for (int g = 0; g < k; g += kRowGroup) {
    const int size = std::min(kRowGroup, k - g);
    const bool first = g == 0;
    const bool last = g + size == k;
    const double* const* rows = group_rows_.data() + g;
    const double* weights = group_weights_.data() + g;
    if (first && last) {
      if (count)
        AddRowGroup<true, true, true>(size, rows, weights, n, base, cs, out, threshold, &below,
                                      flags);
      else
        AddRowGroup<true, true, false>(size, rows, weights, n, base, cs, out, threshold, &below,
                                       flags);
    } else if (first) {
      AddRowGroup<true, false, false>(size, rows, weights, n, base, cs, out, threshold, &below,
                                      flags);
    } else if (last) {
      if (count)
        AddRowGroup<false, true, true>(size, rows, weights, n, base, cs, out, threshold, &below,
                                       flags);
      else
        AddRowGroup<false, true, false>(size, rows, weights, n, base, cs, out, threshold, &below,
                                        flags);
    } else {
      AddRowGroup<false, false, false>(size, rows, weights, n, base, cs, out, threshold, &below,
                                       flags);
    }
  }
  if (count && below > 0.0) {
    uint8_t* __restrict f = flags;
    const double* __restrict d = out;
    for (size_t j = 0; j < n; ++j) f[j] = d[j] < threshold;
  }
  return static_cast<int>(below);
}

// |y_i a_ij| summed over the rows: the size of the terms whose difference is d_j, against which
// its round-off is measured.
double Simplex::DualTermSize(int j) const {
  double size = 0.0;
  for (int i = 0; i < m_; ++i) size += std::fabs(y_[i] * lp_->Entry(i, j));
  return size;
}

// d_j below `threshold` (negative) and beyond the round-off of computing it: a column with large
// entries (a much larger unit than the one evaluated) has a reduced cost with a large absolute
// error.
// `size_bound` (from DualSizeBound) bounds every column's term size, so a d_j well below it needs
// no look at the column.
bool Simplex::Attractive(int j, double d, double threshold, double size_bound) const {
  if (!(d < threshold)) return false;
  if (j >= n_ || d < -kRoundOff * size_bound) return true;
  return d < -kRoundOff * DualTermSize(j);
}

// A bound on DualTermSize(j) for every structural column j: sum_i |y_i| times the model's bound
// on the entries (infinity when the model gives none).
double Simplex::DualSizeBound() const {
  if (!(lp_->entry_bound < kInf)) return kInf;
  double sum = 0.0;
  for (int i = 0; i < m_; ++i) sum += std::fabs(y_[i]);
  return sum * lp_->entry_bound;
}

double Simplex::StructuralReducedCost(int j) const {
  double d = phase_ == Phase::kTwo ? lp_->cost[j] : 0.0;
  for (int i = 0; i < m_; ++i) d -= y_[i] * lp_->Entry(i, j);
  return d;
}

// Calls visit(j, d_j) for every eligible column with d_j < threshold in index order: the
// structural columns from one pass over the matrix, then the logicals. Stops when visit returns
// false. Usually no column qualifies, which a branch-free test of all d_j shows at once.
template <typename Visit>
void Simplex::ScanReducedCosts(double threshold, Visit visit) {
  priced_ = false;
  double* reduced = reduced_.data();
  const int count = CombineRows(y_.data(), phase_ == Phase::kTwo ? lp_->cost.data() : nullptr,
                                reduced, threshold, below_.data());
  // The pass counted and flagged the columns below the threshold (often none); the flags are
  // read eight at a time, so that a column costs no branch of its own.
  const int* where = where_.data();
  const uint8_t* barred = lp_->barred.data();
  if (count > 0) {
    const uint8_t* flags = below_.data();
    const double size_bound = DualSizeBound();
    for (int start = 0; start < n_; start += 8) {
      uint64_t word;
      std::memcpy(&word, flags + start, sizeof word);
      while (word != 0) {
        const int j = start + __builtin_ctzll(word) / 8;
        word &= word - 1;
        if (where[j] >= 0 || barred[j]) continue;
        if (!Attractive(j, reduced[j], threshold, size_bound)) continue;
        if (!visit(j, reduced[j])) return;
      }
    }
  }
  const bool phase_two = phase_ == Phase::kTwo;
  for (int i = 0; i < m_; ++i) {
    const int j = n_ + i;
    const int sign = lp_->slack_sign[i];
    if (sign == 0 || where[j] >= 0 || barred[j]) continue;
    const double d = (phase_two ? lp_->cost[j] : 0.0) - y_[i] * sign;
    if (d < threshold && !visit(j, d)) return;
  }
}

// Keeps the kCandidates most attractive columns seen, most attractive first.
void Simplex::KeepBest(int j, double d) {
  if (best_count_ < kCandidates) {
    best_[best_count_++] = {d, j};
  } else if (d < best_[best_count_ - 1].first) {
    best_[best_count_ - 1] = {d, j};
  } else {
    return;
  }
  for (int k = best_count_ - 1; k > 0 && best_[k].first < best_[k - 1].first; --k) {
    std::swap(best_[k], best_[k - 1]);
  }
}

// Makes the columns kept by KeepBest the short list; returns the most attractive or -1.
int Simplex::TakeShortList() {
  candidates_.clear();
  for (int k = 0; k < best_count_; ++k) candidates_.push_back(best_[k].second);
  return best_count_ > 0 ? best_[0].second : -1;
}

// Dantzig pricing over all columns; keeps the most attractive ones as the short list and adds the
// structural ones to the candidate set. Returns -1 when no column has a reduced cost below
// -tolerance: the basis is optimal. On a fresh factorisation that verdict is the optimality proof.
int Simplex::FullPrice() {
  best_count_ = 0;
  const double threshold = -tol_.dual;
  ScanReducedCosts(threshold, [&](int j, double d) {
    KeepBest(j, d);
    return true;
  });
  if (candidate_set_ != nullptr) {
    for (int k = 0; k < best_count_; ++k) {
      if (best_[k].second < n_) candidate_set_->Add(best_[k].second);
    }
  }
  const int chosen = TakeShortList();
  proved_by_full_pass_ = chosen < 0 && updates_ == 0;
  if (chosen < 0 && phase_ == Phase::kTwo) {
    // The pass's reduced costs of this basis, and the duals they came from, for Certify.
    priced_ = true;
    priced_basis_ = basis_;
    priced_y_ = y_;
  }
  return chosen;
}

// Prices the candidate set and the logicals; the best of them become the short list.
int Simplex::PriceCandidateSet() {
  best_count_ = 0;
  const double threshold = -tol_.dual;
  const double size_bound = DualSizeBound();
  for (int j : candidate_set_->Columns()) {
    if (j >= n_ || where_[j] >= 0 || lp_->barred[j]) continue;
    const double d = StructuralReducedCost(j);
    if (Attractive(j, d, threshold, size_bound)) KeepBest(j, d);
  }
  for (int i = 0; i < m_; ++i) {
    const int j = n_ + i;
    if (!Eligible(j)) continue;
    const double d = ReducedCost(j);
    if (d < threshold) KeepBest(j, d);
  }
  return TakeShortList();
}

int Simplex::Price() {
  if (bland_active_) {
    int first = -1;
    ScanReducedCosts(-tol_.dual, [&](int j, double) {
      first = j;
      return false;
    });
    return first;
  }
  if (!settings_.candidates) return FullPrice();
  if (!candidates_.empty()) {
    int chosen = -1;
    double best = -tol_.dual;
    const double size_bound = DualSizeBound();
    for (int j : candidates_) {
      if (!Eligible(j)) continue;
      const double d = ReducedCost(j);
      if (d < best && Attractive(j, d, -tol_.dual, size_bound)) {
        best = d;
        chosen = j;
      }
    }
    if (chosen >= 0) return chosen;
  }
  // The set is priced column by column; once it holds a good part of all columns, one
  // vectorised pass over all of them costs less.
  if (candidate_set_ != nullptr && candidate_set_->Size() > 0 &&
      candidate_set_->Size() * kSetShare < n_) {
    const int chosen = PriceCandidateSet();
    if (chosen >= 0) return chosen;
  }
  // Nothing attractive among the likely columns: one pass over all of them on a fresh
  // factorisation, which finds more or proves optimality. Where a pass costs less than the
  // refactorisation (few columns), the pass first runs on the updated inverse, and the
  // refactorisation is left for the pass that finds nothing there.
  if (updates_ > 0 && n_ <= kCheapPassRows * m_) {
    const int chosen = FullPrice();
    if (chosen >= 0 || FastEnd()) return chosen;
  }
  if (updates_ > 0) {
    if (!Refactorise()) return FullPrice();
    ComputePrimal();
    ComputeDuals();
  }
  return FullPrice();
}

// Chooses the leaving position for the entering column whose B^-1 a_q is in alpha_. With the
// two-pass (Harris) test, the bounds are relaxed by the primal tolerance to find the largest
// admissible step, and among the rows that block within it the one with the largest |alpha| is
// taken, which keeps pivots large on degenerate vertices. Returns -1 when nothing blocks.
int Simplex::RatioTest(double* step) {
  const double piv = settings_.pivot;
  auto exact_ratio = [&](int p, double a) {
    if (a > 0.0) return std::max(xb_[p], 0.0) / a;
    return std::max(UpperBound(p) - xb_[p], 0.0) / -a;
  };
  auto blocks = [&](int p, double a) { return a > piv || (a < -piv && UpperBound(p) < kInf); };
  int chosen = -1;
  if (settings_.harris && !bland_active_) {
    double bound = kInf;
    for (int p = 0; p < m_; ++p) {
      const double a = alpha_[p];
      if (!blocks(p, a)) continue;
      const double t =
          a > 0.0 ? (xb_[p] + tol_.primal) / a : (UpperBound(p) - xb_[p] + tol_.primal) / -a;
      bound = std::min(bound, t);
    }
    if (bound == kInf) return -1;
    double best_abs = 0.0;
    for (int p = 0; p < m_; ++p) {
      const double a = alpha_[p];
      if (!blocks(p, a) || exact_ratio(p, a) > bound) continue;
      const double abs_a = std::fabs(a);
      if (abs_a > best_abs || (abs_a == best_abs && basis_[p] < basis_[chosen])) {
        best_abs = abs_a;
        chosen = p;
      }
    }
  } else {
    double best = kInf;
    for (int p = 0; p < m_; ++p) {
      const double a = alpha_[p];
      if (!blocks(p, a)) continue;
      const double t = exact_ratio(p, a);
      if (t < best || (t == best && basis_[p] < basis_[chosen])) {
        best = t;
        chosen = p;
      }
    }
  }
  if (chosen >= 0) *step = exact_ratio(chosen, alpha_[chosen]);
  return chosen;
}

// The ratio test over the entries of alpha_ that block beyond round-off (relative to the
// largest), for a column that no entry above the pivot threshold blocks. Returns -1 when none
// does: then the column is a ray.
int Simplex::SmallPivotRatioTest(double* step) const {
  double largest = 0.0;
  for (int p = 0; p < m_; ++p) largest = std::max(largest, std::fabs(alpha_[p]));
  const double round_off = kRayRoundOff * largest;
  int chosen = -1;
  double best = kInf;
  for (int p = 0; p < m_; ++p) {
    const double a = alpha_[p];
    double t;
    if (a > round_off) {
      t = std::max(xb_[p], 0.0) / a;
    } else if (a < -round_off && UpperBound(p) < kInf) {
      t = std::max(UpperBound(p) - xb_[p], 0.0) / -a;
    } else {
      continue;
    }
    if (t < best || (t == best && std::fabs(a) > std::fabs(alpha_[chosen]))) {
      best = t;
      chosen = p;
    }
  }
  if (chosen >= 0) *step = best;
  return chosen;
}

void Simplex::Pivot(int position, int entering, double step) {
  const size_t m = static_cast<size_t>(m_);
  const size_t r = static_cast<size_t>(position);
  for (size_t p = 0; p < m; ++p) xb_[p] -= step * alpha_[p];
  xb_[r] = step;
  double* pivot_row = &binv_[r * m];
  const double inv = 1.0 / alpha_[r];
  for (size_t i = 0; i < m; ++i) pivot_row[i] *= inv;
  for (size_t p = 0; p < m; ++p) {
    if (p == r || alpha_[p] == 0.0) continue;
    const double f = alpha_[p];
    double* row = &binv_[p * m];
    for (size_t i = 0; i < m; ++i) row[i] -= f * pivot_row[i];
  }
  where_[basis_[r]] = -1;
  basis_[r] = entering;
  where_[entering] = position;
  proved_by_full_pass_ = false;
  fresh_factor_ = false;
  ++updates_;
  ++iterations_;
}

LpStatus Simplex::RunPhase(Phase phase) {
  phase_ = phase;
  bland_active_ = settings_.bland;
  candidates_.clear();
  if (phase == Phase::kTwo && !preferred_.empty()) {
    for (int j : preferred_) {
      if (j >= 0 && j < n_) candidates_.push_back(j);
    }
    preferred_.clear();
  }
  proved_by_full_pass_ = false;
  const long limit = 1000 + 20L * (n_ + m_);
  int stall = 0;
  double best_objective = kInf;
  for (long iteration = 0;; ++iteration) {
    if (iteration > limit) return LpStatus::kFailed;
    if (updates_ >= kRefactorInterval) {
      if (!Refactorise()) return LpStatus::kFailed;
      ComputePrimal();
    }
    if (phase == Phase::kOne) {  // a feasible basis ends phase one
      bool feasible = true;
      for (int p = 0; p < m_ && feasible; ++p) {
        feasible = basis_[p] < n_ + m_ || xb_[p] <= tol_.primal;
      }
      if (feasible) return LpStatus::kOptimal;
    }
    ComputeDuals();
    const int entering = Price();
    if (entering < 0) return LpStatus::kOptimal;  // certified by CheckOptimal
    ColumnTimesInverse(entering, alpha_.data());
    double step = 0.0;
    const int leaving = RatioTest(&step);
    if (leaving < 0) {
      if (updates_ > 0) {
        if (!Refactorise()) return LpStatus::kFailed;
        ComputePrimal();
        continue;
      }
      // No entry cleared the pivot threshold on a fresh factorisation. Only a verified ray (no
      // entry that blocks at all, beyond round-off) proves the programme unbounded; an entry
      // below the threshold but above round-off blocks, and is taken as the pivot.
      const int blocking = SmallPivotRatioTest(&step);
      if (blocking < 0) return phase == Phase::kOne ? LpStatus::kFailed : LpStatus::kUnbounded;
      Pivot(blocking, entering, step);
      if (!Refactorise()) return LpStatus::kFailed;
      ComputePrimal();
      continue;
    }
    Pivot(leaving, entering, step);
    double objective = 0.0;
    for (int p = 0; p < m_; ++p) objective += CostOf(basis_[p]) * xb_[p];
    if (phase == Phase::kTwo && objective < objective_limit_ && BelowLimit()) {
      return LpStatus::kBelowLimit;
    }
    if (objective < best_objective - 1e-12 * (1.0 + std::fabs(objective))) {
      best_objective = objective;
      stall = 0;
    } else if (++stall > kStallLimit) {
      bland_active_ = true;  // degenerate cycling guard: Bland's rule cannot cycle
    }
  }
}

// The current basis is primal feasible with an objective below the limit, shown by its values
// solved afresh in extended precision (B x = b) within the certification tolerance. On success
// the double-precision state is refactorised to match.
bool Simplex::BelowLimit() {
  const size_t m = static_cast<size_t>(m_);
  std::vector<long double>& a = ext_matrix_;
  std::vector<long double>& x = ext_x_;
  a.resize(m * m);
  x.resize(m);
  for (int i = 0; i < m_; ++i) {
    for (int p = 0; p < m_; ++p) {
      const int j = basis_[p];
      long double entry;
      if (j < n_) {
        entry = lp_->Entry(i, j);
      } else if (j < n_ + m_) {
        entry = j - n_ == i ? lp_->slack_sign[i] : 0;
      } else {
        entry = j - n_ - m_ == i ? art_sign_[i] : 0;
      }
      a[i * m + p] = entry;
    }
    x[i] = lp_->rhs[i];
  }
  if (!SolveExtended(m_, a, x)) return false;
  const long double primal_tol = static_cast<long double>(tol_.certify) * b_norm_;
  long double objective = 0.0L;
  for (int p = 0; p < m_; ++p) {
    if (!(x[p] >= -primal_tol && x[p] <= UpperBound(p) + primal_tol)) return false;
    objective += CostOf(basis_[p]) * x[p];
  }
  if (!(objective < objective_limit_)) return false;
  if (!Refactorise()) return false;
  for (int p = 0; p < m_; ++p) xb_[p] = static_cast<double>(x[p]);
  objective_ = static_cast<double>(objective);
  return true;
}

// Replaces basic artificials (at zero after phase one) by eligible columns with a non-zero entry
// in their row; an artificial that cannot be replaced marks a redundant row and stays at zero.
bool Simplex::DriveOutArtificials() {
  bool changed = false;
  for (int p = 0; p < m_; ++p) {
    if (basis_[p] < n_ + m_) continue;
    const double* row = &binv_[static_cast<size_t>(p) * m_];
    priced_ = false;
    CombineRows(row, nullptr, reduced_.data());
    int chosen = -1;
    double best = 1e-7;
    for (int j = 0; j < n_ + m_; ++j) {
      if (!Eligible(j)) continue;
      const double a = std::fabs(j < n_ ? reduced_[j] : RowTimesColumn(row, j));
      if (a > best) {
        best = a;
        chosen = j;
      }
    }
    if (chosen < 0) continue;
    ColumnTimesInverse(chosen, alpha_.data());
    Pivot(p, chosen, xb_[p] / alpha_[p]);
    changed = true;
  }
  if (!changed) return true;
  if (!Refactorise()) return false;
  ComputePrimal();
  return true;
}

// Certifies the current basis as optimal for the current phase on a fresh factorisation: primal
// feasibility and residual, zero reduced costs on the basis (complementary slackness, nonbasic
// values being zero), dual feasibility of every column, and equal primal and dual objectives.
// kNotOptimal: only some reduced cost is attractive, so more iterations may help.
Simplex::Check Simplex::CheckOptimal() {
  // The pass that ended the iterations ran on the duals of this same basis, freshly factorised,
  // with a stricter threshold: it already proved dual feasibility.
  const bool dual_proved = proved_by_full_pass_;
  if (!fresh_factor_ && !Refactorise()) return Check::kInaccurate;
  ComputePrimal();
  ComputeDuals();
  const double primal_tol = tol_.primal_check * b_norm_;
  for (int p = 0; p < m_; ++p) {
    if (!(xb_[p] >= -primal_tol)) return Check::kInaccurate;
    if (!(xb_[p] <= UpperBound(p) + primal_tol)) return Check::kInaccurate;
  }
  for (int i = 0; i < m_; ++i) {
    work_[i] = lp_->rhs[i];
    alpha_[i] = std::fabs(lp_->rhs[i]);  // size of the terms of row i's residual
  }
  double objective = 0.0;
  double c_norm = 1.0;
  for (int p = 0; p < m_; ++p) {
    const int j = basis_[p];
    const double x = xb_[p];
    if (j < n_) {
      for (int i = 0; i < m_; ++i) {
        work_[i] -= lp_->Entry(i, j) * x;
        alpha_[i] += std::fabs(lp_->Entry(i, j) * x);
      }
    } else if (j < n_ + m_) {
      work_[j - n_] -= lp_->slack_sign[j - n_] * x;
    } else {
      work_[j - n_ - m_] -= art_sign_[j - n_ - m_] * x;
    }
    objective += CostOf(j) * x;
    c_norm = std::max(c_norm, std::fabs(CostOf(j)));
    const double allowed =
        std::max(tol_.dual_check * c_norm, j < n_ ? kRoundOff * DualTermSize(j) : 0.0);
    if (!(std::fabs(ReducedCost(j)) <= allowed)) return Check::kInaccurate;
  }
  // Residuals relative to the terms they are the difference of (backward error).
  for (int i = 0; i < m_; ++i) {
    if (!(std::fabs(work_[i]) <= std::max(primal_tol, kRoundOff * alpha_[i]))) {
      return Check::kInaccurate;
    }
  }
  double dual_objective = 0.0;
  for (int i = 0; i < m_; ++i) dual_objective += y_[i] * lp_->rhs[i];
  if (!(std::fabs(objective - dual_objective) <=
        tol_.primal_check * b_norm_ * c_norm * (1.0 + std::fabs(objective)))) {
    return Check::kInaccurate;
  }
  bool dual_feasible = true;
  const double threshold = -tol_.dual_check * c_norm;
  if (!dual_proved) {
    ScanReducedCosts(threshold, [&](int, double) {
      dual_feasible = false;
      return false;
    });
  }
  if (!dual_feasible) return Check::kNotOptimal;
  objective_ = objective;
  return Check::kOptimal;
}

// Phase two until certified optimal (a few rounds: a fresh factorisation may reveal an attractive
// column that the updated inverse hid).
LpStatus Simplex::SolvePhaseTwo() {
  for (int round = 0; round < 3; ++round) {
    const LpStatus status = RunPhase(Phase::kTwo);
    if (status != LpStatus::kOptimal || FastEnd()) return status;
    switch (CheckOptimal()) {
      case Check::kOptimal:
        return LpStatus::kOptimal;
      case Check::kInaccurate:
        return LpStatus::kFailed;
      case Check::kNotOptimal:
        break;
    }
  }
  return LpStatus::kFailed;
}

LpStatus Simplex::TwoPhases() {
  bool need_phase_one = false;
  for (int p = 0; p < m_; ++p) {
    if (basis_[p] >= n_ + m_ && xb_[p] > tol_.primal) need_phase_one = true;
  }
  if (need_phase_one) {
    if (RunPhase(Phase::kOne) != LpStatus::kOptimal) return LpStatus::kFailed;
    if (!Refactorise()) return LpStatus::kFailed;
    ComputePrimal();
    double infeasibility = 0.0;
    for (int p = 0; p < m_; ++p) {
      if (basis_[p] >= n_ + m_) infeasibility += std::max(xb_[p], 0.0);
    }
    // A positive least infeasibility is decided in extended precision: infeasible only on a
    // certified Farkas ray beyond the feasibility tolerance.
    if (infeasibility > tol_.certify * b_norm_) {
      switch (DecideInfeasible()) {
        case Verdict::kFeasible:
          break;
        case Verdict::kInfeasible:
          return LpStatus::kInfeasible;
        case Verdict::kNearlyFeasible:
          return LpStatus::kNearlyFeasible;
        case Verdict::kUnproved:
          return LpStatus::kFailed;
      }
    }
  }
  phase_ = Phase::kTwo;
  if (!DriveOutArtificials()) return LpStatus::kFailed;
  return SolvePhaseTwo();
}

LpStatus Simplex::Attempts(bool from_current_basis) {
  // The preferred columns serve this solve only, whether or not it reached phase two.
  struct ForgetPreferred {
    std::vector<int>& columns;
    ~ForgetPreferred() { columns.clear(); }
  } forget{preferred_};
  static const Settings kLadder[] = {
      {false, true, 1e-9, true},   // fast: candidate pricing, two-pass ratio test
      {false, true, 1e-7, false},  // refactorised current basis, full Dantzig pricing
      {true, false, 1e-6, false},  // fresh crash basis, Bland's rule, strict pivots
  };
  // The inverse that a few dual pivots updated from a fresh factorisation (SetDualStart) serves
  // the first attempt as it is.
  const bool few_updates = dual_start_ && updates_ <= kDualStartPivots;
  dual_start_ = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    settings_ = kLadder[attempt];
    if (attempt > 0) ++recoveries_;
    if (attempt < fail_attempts_) continue;
    bool usable = false;
    if ((attempt == 0 && from_current_basis) || attempt == 1) {
      if ((attempt == 0 && (fresh_factor_ || few_updates)) || Refactorise()) {
        ComputePrimal();
        usable = true;
        for (int p = 0; p < m_; ++p) {
          if (!(xb_[p] >= -tol_.primal_check * b_norm_)) usable = false;
        }
      }
    }
    if (!usable) CrashBasis();
    const LpStatus status = TwoPhases();
    if (status != LpStatus::kFailed) return status;
  }
  return LpStatus::kFailed;
}

LpStatus Simplex::Solve(const LpModel& lp) {
  Bind(lp);
  phase_ = Phase::kTwo;
  if (m_ == 0) {
    objective_ = 0.0;
    for (int j = 0; j < n_; ++j) {
      if (!lp.barred[j] && lp.cost[j] < -tol_.dual) return LpStatus::kUnbounded;
    }
    return LpStatus::kOptimal;
  }
  return Attempts(false);
}

// Makes the m variables in `start` the basis (basis_ and where_), unfactorised; false when one is
// not a variable of the programme that may be basic, or appears twice.
bool Simplex::PlaceBasis(const LpModel& lp, const std::vector<int>& start) {
  std::fill(where_.begin(), where_.end(), -1);
  for (int p = 0; p < m_; ++p) {
    const int j = start[p];
    const bool valid = j >= 0 && j < n_ + m_ && where_[j] < 0 && !lp.barred[j] &&
                       (j < n_ || lp.slack_sign[j - n_] != 0);
    if (!valid) return false;
    basis_[p] = j;
    where_[j] = p;
  }
  return true;
}

LpStatus Simplex::SolveFrom(const LpModel& lp, const std::vector<int>& start) {
  Bind(lp);
  if (m_ == 0 || static_cast<int>(start.size()) != m_) return Solve(lp);
  if (!PlaceBasis(lp, start)) return Solve(lp);
  fresh_factor_ = false;
  phase_ = Phase::kTwo;
  return Attempts(true);
}

bool Simplex::SetStart(const LpModel& lp, const std::vector<int>& start) {
  Bind(lp);
  start_set_ = false;
  if (m_ == 0 || static_cast<int>(start.size()) != m_) return false;
  if (!PlaceBasis(lp, start)) return false;
  phase_ = Phase::kTwo;
  if (!Refactorise()) return false;
  ComputePrimal();
  for (int p = 0; p < m_; ++p) {
    if (!(xb_[p] >= -tol_.primal_check * b_norm_)) return false;
  }
  start_set_ = true;
  return true;
}

LpStatus Simplex::SolveFromStart() {
  priced_ = false;
  if (!start_set_ || lp_ == nullptr) return LpStatus::kFailed;
  start_set_ = false;
  phase_ = Phase::kTwo;
  return Attempts(true);
}

bool Simplex::SetDualStart(const LpModel& lp, const std::vector<int>& start) {
  // The basis of a SetStart that just failed on primal feasibility is factorised already.
  const bool factored =
      lp_ == &lp && fresh_factor_ && m_ == lp.rows && n_ == lp.cols && basis_ == start;
  Bind(lp);
  start_set_ = false;
  if (m_ == 0 || static_cast<int>(start.size()) != m_) return false;
  phase_ = Phase::kTwo;
  if (!factored) {
    if (!PlaceBasis(lp, start)) return false;
    if (!Refactorise()) return false;
    ComputePrimal();
  }
  const double primal_tol = tol_.primal_check * b_norm_;
  const int limit = 2 * m_ + 8;
  for (int step = 0;; ++step) {
    // The most violated bound leaves; none: primal feasible.
    int leaving = -1;
    double worst = -primal_tol;
    for (int p = 0; p < m_; ++p) {
      if (xb_[p] < worst) {
        worst = xb_[p];
        leaving = p;
      }
    }
    if (leaving < 0) break;
    if (step == limit) return false;
    // The duals of the basis; the reduced costs of the structural columns from them at the
    // first step, which checks that they are feasible (the ratio test keeps them so), and
    // updated by each pivot after it (the few pivots of a start add no error of note, and the
    // certificate that follows checks the basis afresh).
    ComputeDuals();
    priced_ = false;
    double* __restrict d = reduced_.data();
    if (step == 0) {
      const int below =
          CombineRows(y_.data(), lp.cost.data(), reduced_.data(), -tol_.dual, below_.data());
      if (below > 0) {
        const double size_bound = DualSizeBound();
        for (int j = 0; j < n_; ++j) {
          if (below_[j] && Eligible(j) && Attractive(j, d[j], -tol_.dual, size_bound)) return false;
        }
      }
      for (int i = 0; i < m_; ++i) {
        const int j = n_ + i;
        if (Eligible(j) && lp.cost[j] - y_[i] * lp.slack_sign[i] < -tol_.dual) return false;
      }
    }
    // Row `leaving` of B^-1 A (pivot_row_ holds its negative for the structural columns). The
    // entering column keeps the duals feasible: the smallest ratio d_j / -alpha_j over the
    // entries alpha_j < 0 (the leaving value rises to zero as it enters), by the two-pass test:
    // the ratios relaxed by the dual tolerance bound the step, and within it the largest |alpha|
    // is taken (the first of equals). Basic columns have alpha_j = 0 up to round-off, far below
    // the pivot threshold; a barred column can only make the bound smaller, so that no column
    // may qualify, which leaves the programme to the full solve.
    const double* row = &binv_[static_cast<size_t>(leaving) * m_];
    CombineRows(row, nullptr, pivot_row_.data());
    const double* __restrict r = pivot_row_.data();
    const double piv = settings_.pivot;
    const double tol = tol_.dual;
    const int n = n_;
    double bound = DualRatioBound(d, r, n, piv, tol, dual_ratio_.data());
    auto logical_alpha = [&](int i) { return row[i] * lp.slack_sign[i]; };
    auto logical_d = [&](int i) { return lp.cost[n_ + i] - y_[i] * lp.slack_sign[i]; };
    for (int i = 0; i < m_; ++i) {
      const double a = logical_alpha(i);
      if (a < -piv && Eligible(n_ + i))
        bound = std::min(bound, (std::max(logical_d(i), 0.0) + tol) / -a);
    }
    if (bound == kInf) return false;  // no column can enter: left to the full solve
    // Within the bound, the largest |alpha_j| enters (the first of equals): the largest size
    // found by a vectorised pass, then the first column that has it, when that column may enter
    // (basic and barred columns hardly ever qualify); else the eligible columns one by one.
    int entering = -1;
    int first = -1;
    const double* sizes = dual_ratio_.data();  // the ratios are no longer needed
    double best_abs = SizesWithin(d, r, dual_ratio_.data(), n, piv, bound, &first);
    if (best_abs > 0.0) {
      if (Eligible(first)) {
        entering = first;
      } else {
        best_abs = 0.0;
        for (int j = 0; j < n; ++j) {
          if (sizes[j] > best_abs && Eligible(j)) {
            best_abs = sizes[j];
            entering = j;
          }
        }
      }
    }
    for (int i = 0; i < m_; ++i) {
      const double a = logical_alpha(i);
      if (!(a < -piv) || -a <= best_abs || std::max(logical_d(i), 0.0) > bound * -a) continue;
      if (!Eligible(n_ + i)) continue;
      best_abs = -a;
      entering = n_ + i;
    }
    if (entering < 0) return false;
    ColumnTimesInverse(entering, alpha_.data());
    if (!(alpha_[leaving] < 0.0)) return false;
    // The structural reduced costs after the pivot: d_j - (d_q / -alpha_q) (-alpha_j).
    const double theta = entering < n ? d[entering] / r[entering]
                                      : logical_d(entering - n) / -logical_alpha(entering - n);
    SubtractMultiple(d, r, n, theta);
    if (entering < n) d[entering] = 0.0;
    Pivot(leaving, entering, xb_[leaving] / alpha_[leaving]);
    if (updates_ >= kRefactorInterval) {
      if (!Refactorise()) return false;
      ComputePrimal();
    }
  }
  ComputeDuals();  // of the basis reached
  start_set_ = true;
  dual_start_ = true;
  return true;
}

LpStatus Simplex::Reoptimise(const LpModel& lp) {
  const bool same_shape = lp.rows == m_ && lp.cols == n_;
  if (!same_shape || m_ == 0) return Solve(lp);
  Bind(lp);
  return Attempts(true);
}

bool Simplex::FixVariable(LpModel& lp, int j) {
  lp_ = &lp;
  priced_ = false;
  const int position = where_[j];
  const double value = Value(j);
  if (position >= 0) {
    const double* row = &binv_[static_cast<size_t>(position) * m_];
    CombineRows(row, nullptr, reduced_.data());
    int chosen = -1;
    double best = kReplacePivot;
    for (int q = 0; q < n_ + m_; ++q) {
      if (q == j || !Eligible(q)) continue;
      const double a = std::fabs(q < n_ ? reduced_[q] : RowTimesColumn(row, q));
      if (a > best) {
        best = a;
        chosen = q;
      }
    }
    if (chosen < 0) return false;
    ColumnTimesInverse(chosen, alpha_.data());
    Pivot(position, chosen, 0.0);
    --iterations_;  // a basis change, not a simplex iteration
  }
  if (value != 0.0) {
    if (j < n_) {
      for (int i = 0; i < m_; ++i) lp.rhs[i] -= value * lp.Entry(i, j);
    } else {
      lp.rhs[j - n_] -= value * lp.slack_sign[j - n_];
    }
  }
  lp.barred[j] = 1;
  Bind(lp);
  if (!Refactorise()) return false;
  ComputePrimal();
  return true;
}

// Solves M z = r for the m x m matrix `a` (row-major, destroyed) in extended precision by Gaussian
// elimination with partial pivoting. False when M is singular.
static bool SolveExtended(int m, std::vector<long double>& a, std::vector<long double>& r) {
  ExtendedLu lu;
  if (!lu.Factor(m, a)) return false;
  lu.Solve(r);
  return true;
}

// P M = L U by Gaussian elimination with partial pivoting, in place: U on and above the diagonal,
// the multipliers of L (unit diagonal) below it, pivot_[k] the row swapped into row k at step k.
// Whole rows are swapped, so each row's multipliers travel with it.
template <int kM>
static bool LuFactor(long double* __restrict a, int* __restrict pivots, size_t m_runtime) {
  const size_t n = kM > 0 ? static_cast<size_t>(kM) : m_runtime;
  for (size_t k = 0; k < n; ++k) {
    size_t pivot = k;
    for (size_t i = k + 1; i < n; ++i) {
      if (std::fabs(a[i * n + k]) > std::fabs(a[pivot * n + k])) pivot = i;
    }
    pivots[k] = static_cast<int>(pivot);
    if (a[pivot * n + k] == 0.0L) return false;
    if (pivot != k) {
      // The rows' bytes exchanged as they are: extended-precision loads and stores are slow.
      unsigned char* row_k = reinterpret_cast<unsigned char*>(a + k * n);
      unsigned char* row_p = reinterpret_cast<unsigned char*>(a + pivot * n);
      std::swap_ranges(row_k, row_k + n * sizeof(long double), row_p);
    }
    for (size_t i = k + 1; i < n; ++i) {
      const long double f = a[i * n + k] / a[k * n + k];
      a[i * n + k] = f;
      if (f == 0.0L) continue;
      for (size_t c = k + 1; c < n; ++c) a[i * n + c] -= f * a[k * n + c];
    }
  }
  return true;
}

bool ExtendedLu::Factor(int m, std::vector<long double>& a) {
  m_ = m;
  a_ = &a;
  const size_t n = static_cast<size_t>(m);
  pivot_.resize(n);
  return WithOrder(n, [&]<int M>() { return LuFactor<M>(a.data(), pivot_.data(), n); });
}

// M z = r: the row swaps, then L and U column by column, so that each value sees the operations
// of an elimination carried out on r alongside M, in the same order.
template <int kM>
static void LuSolve(const long double* __restrict a, const int* pivots, long double* __restrict r,
                    size_t m_runtime) {
  const size_t n = kM > 0 ? static_cast<size_t>(kM) : m_runtime;
  for (size_t k = 0; k < n; ++k) {
    const size_t p = static_cast<size_t>(pivots[k]);
    if (p != k) std::swap(r[k], r[p]);
  }
  // A zero value changes nothing below it and is skipped (right-hand sides are mostly zeros).
  for (size_t k = 0; k < n; ++k) {
    const long double rk = r[k];
    if (rk == 0.0L) continue;
    for (size_t i = k + 1; i < n; ++i) {
      const long double f = a[i * n + k];
      if (f != 0.0L) r[i] -= f * rk;
    }
  }
  for (size_t k = n; k-- > 0;) {
    long double v = r[k];
    for (size_t c = k + 1; c < n; ++c) v -= a[k * n + c] * r[c];
    r[k] = v / a[k * n + k];
  }
}

void ExtendedLu::Solve(std::vector<long double>& r) const {
  const size_t n = static_cast<size_t>(m_);
  WithOrder(n, [&]<int M>() { LuSolve<M>(a_->data(), pivot_.data(), r.data(), n); });
}

// M' z = r, with M' = U' L' P: U' (lower triangular) forward, L' (unit upper) backward, then the
// row swaps undone in reverse order.
template <int kM>
static void LuSolveTransposed(const long double* __restrict a, const int* pivots,
                              long double* __restrict r, size_t m_runtime) {
  const size_t n = kM > 0 ? static_cast<size_t>(kM) : m_runtime;
  for (size_t k = 0; k < n; ++k) {
    long double v = r[k];
    for (size_t c = 0; c < k; ++c) v -= a[c * n + k] * r[c];
    r[k] = v / a[k * n + k];
  }
  for (size_t k = n; k-- > 0;) {
    long double v = r[k];
    for (size_t i = k + 1; i < n; ++i) v -= a[i * n + k] * r[i];
    r[k] = v;
  }
  for (size_t k = n; k-- > 0;) {
    const size_t p = static_cast<size_t>(pivots[k]);
    if (p != k) std::swap(r[k], r[p]);
  }
}

void ExtendedLu::SolveTransposed(std::vector<long double>& r) const {
  const size_t n = static_cast<size_t>(m_);
  WithOrder(n, [&]<int M>() { LuSolveTransposed<M>(a_->data(), pivot_.data(), r.data(), n); });
}

// The optimum of the current phase's costs from the current basis, solved and checked in extended
// precision (see Certify); in phase one, its duals are a Farkas ray (see DecideInfeasible). On
// success ext_x_ and ext_y_ hold the basis's values and duals and *changed tells whether the
// basis moved.
bool Simplex::ExtendedOptimum(bool* changed_out) {
  *changed_out = false;
  const bool phase_one = phase_ == Phase::kOne;
  const size_t m = static_cast<size_t>(m_);
  auto column_entry = [&](int i, int j) -> long double {
    return j < n_ ? static_cast<long double>(lp_->Entry(i, j))
                  : (j - n_ == i ? static_cast<long double>(lp_->slack_sign[i]) : 0.0L);
  };
  std::vector<long double>& a = ext_matrix_;
  std::vector<long double>& x = ext_x_;
  std::vector<long double>& y = ext_y_;
  std::vector<long double>& v = ext_v_;
  a.resize(m * m);
  x.resize(m);
  y.resize(m);
  v.resize(m);
  const long double primal_tol = static_cast<long double>(tol_.certify) * b_norm_;
  bool changed = false;
  for (int round = 0;; ++round) {
    // One factorisation of the basis serves the values, the duals and the polishing pivot.
    // The matrix is cleared bytewise and only the non-zero entries stored: the logicals' and
    // artificials' columns have one each, and extended-precision stores are slow.
    std::memset(static_cast<void*>(a.data()), 0, m * m * sizeof(long double));
    for (int p = 0; p < m_; ++p) {
      const int j = basis_[p];
      if (j < n_) {
        for (int i = 0; i < m_; ++i) StoreExtended(lp_->Entry(i, j), &a[i * m + p]);
      } else if (j < n_ + m_) {
        a[(j - n_) * m + p] = lp_->slack_sign[j - n_];
      } else {
        a[(j - n_ - m_) * m + p] = art_sign_[j - n_ - m_];
      }
    }
    for (int i = 0; i < m_; ++i) StoreExtended(lp_->rhs[i], &x[i]);
    if (!ext_lu_.Factor(m_, a)) return false;
    ext_lu_.Solve(x);
    for (int p = 0; p < m_; ++p) StoreExtended(CostOf(basis_[p]), &y[p]);
    ext_lu_.SolveTransposed(y);
    // The most violated bound, and the most negative reduced cost beyond tolerance and round-off.
    int leaving = -1;
    long double worst_x = -primal_tol;
    for (int p = 0; p < m_; ++p) {
      const bool artificial = basis_[p] >= n_ + m_;
      if (!phase_one && artificial && std::fabs(x[p]) > primal_tol) return false;
      if (x[p] < worst_x) {
        worst_x = x[p];
        leaving = p;
      }
    }
    long double c_norm = 1.0L;
    for (int p = 0; p < m_; ++p) {
      c_norm = std::max(c_norm, std::fabs(static_cast<long double>(CostOf(basis_[p]))));
    }
    auto reduced = [&](int j, long double* size) {
      long double d = CostOf(j);
      if (j >= n_) {
        // A logical or artificial column has one entry, in row i: the other rows' terms are
        // zeros, which change neither the sum nor the size.
        const int i = j < n_ + m_ ? j - n_ : j - n_ - m_;
        const long double t = y[i] * column_entry(i, j);
        *size = std::fabs(t);
        return d - t;
      }
      *size = 0.0L;
      for (int i = 0; i < m_; ++i) {
        const long double t = y[i] * column_entry(i, j);
        d -= t;
        *size += std::fabs(t);
      }
      return d;
    };
    // The reduced costs of all columns in one vectorised double-precision pass from the
    // extended-precision duals; those that come near the tolerance are recomputed in extended
    // precision (the pass errs by about 1e-16 of the terms). When the pass that ended the solve
    // priced this very basis, its reduced costs serve instead: they differ from the pass's on
    // the extended duals by at most `shift`, sum_i |y_i - y'_i| times the bound on the entries,
    // and every column they leave within that of the screen is recomputed.
    for (int i = 0; i < m_; ++i) y_[i] = static_cast<double>(y[i]);
    double shift = 0.0;
    const bool reuse = priced_ && !phase_one && lp_->entry_bound < kInf && basis_ == priced_basis_;
    if (reuse) {
      long double moved = 0.0L;
      for (int i = 0; i < m_; ++i)
        moved += std::fabs(y[i] - static_cast<long double>(priced_y_[i]));
      shift =
          static_cast<double>(moved * static_cast<long double>(lp_->entry_bound)) * (1.0 + 1e-12);
    }
    // Half the tolerance covers the pass's error: below 1e-14 of the terms, far inside the
    // round-off allowance of 1e-12 of the terms. The structural columns below the screen are
    // counted and flagged in one branch-free pass (usually there are none).
    const double screen = -0.5 * tol_.certify + shift;
    int below = 0;
    if (reuse) {
      const double* __restrict d = reduced_.data();
      uint8_t* __restrict f = below_.data();
      for (int j = 0; j < n_; ++j) f[j] = d[j] < screen;
      for (int j = 0; j < n_; ++j) below += f[j];
    } else {
      priced_ = false;
      below = CombineRows(y_.data(), phase_ == Phase::kTwo ? lp_->cost.data() : nullptr,
                          reduced_.data(), screen, below_.data());
    }
    int entering = -1;
    long double worst_d = 0.0L;
    auto consider = [&](int j) {
      if (where_[j] >= 0 || !Eligible(j)) return;
      long double size = 0.0L;
      const long double d = reduced(j, &size);
      const long double allowed =
          std::max(static_cast<long double>(tol_.certify) * c_norm, kRoundOff * size);
      if (d < -allowed && d < worst_d) {
        worst_d = d;
        entering = j;
      }
    };
    if (below > 0) {
      const uint8_t* flags = below_.data();
      for (int start = 0; start < n_; start += 8) {
        uint64_t word = 0;
        std::memcpy(&word, flags + start, std::min(8, n_ - start));
        while (word != 0) {
          consider(start + __builtin_ctzll(word) / 8);
          word &= word - 1;
        }
      }
    }
    for (int j = n_; j < n_ + m_; ++j) consider(j);
    if (leaving < 0 && entering < 0) break;  // certified
    // A few pivots in extended precision finish what the double-precision iterations could not
    // resolve (near-identical columns): a primal step for an attractive column while the basis
    // is feasible (or nearly: the ratio test treats values below zero as zero), else a dual step
    // for a violated bound while the duals are feasible.
    if (round == kPolishPivots) return false;
    int position = -1;
    if (entering >= 0) {
      // alpha = B^-1 a_q; the smallest ratio x_p / alpha_p over the entries beyond round-off.
      for (int i = 0; i < m_; ++i) v[i] = column_entry(i, entering);
      ext_lu_.Solve(v);
      long double largest = 0.0L;
      for (int p = 0; p < m_; ++p) largest = std::max(largest, std::fabs(v[p]));
      long double best = 0.0L;
      for (int p = 0; p < m_; ++p) {
        // An artificial left in the basis in phase two is held at zero: it blocks either way.
        const bool held = !phase_one && basis_[p] >= n_ + m_;
        if (held && std::fabs(v[p]) > kRayRoundOff * largest) {
          const long double t = std::fabs(x[p]) / std::fabs(v[p]);
          if (position < 0 || t < best) {
            best = t;
            position = p;
          }
          continue;
        }
        if (!(v[p] > kRayRoundOff * largest)) continue;
        const long double t = std::max(x[p], 0.0L) / v[p];
        if (position < 0 || t < best) {
          best = t;
          position = p;
        }
      }
    } else {
      // Row `leaving` of B^-1 (B' r = e_leaving), then the column that keeps the duals feasible.
      for (int p = 0; p < m_; ++p) v[p] = p == leaving ? 1.0L : 0.0L;
      ext_lu_.SolveTransposed(v);
      long double best = 0.0L;
      for (int j = 0; j < n_ + m_; ++j) {
        if (where_[j] >= 0 || !Eligible(j)) continue;
        long double row = 0.0L;
        long double row_size = 0.0L;
        for (int i = 0; i < m_; ++i) {
          row += v[i] * column_entry(i, j);
          row_size += std::fabs(v[i] * column_entry(i, j));
        }
        if (!(row < -kRayRoundOff * row_size)) continue;
        long double size = 0.0L;
        const long double t = std::max(reduced(j, &size), 0.0L) / -row;
        if (entering < 0 || t < best) {
          best = t;
          entering = j;
        }
      }
      position = leaving;
    }
    if (position < 0 || entering < 0) return false;
    priced_ = false;
    where_[basis_[position]] = -1;
    basis_[position] = entering;
    where_[entering] = position;
    changed = true;
  }
  *changed_out = changed;
  return true;
}

bool Simplex::Certify() {
  if (m_ == 0 || lp_ == nullptr) return m_ == 0;
  if (static_cast<int>(basis_.size()) != m_) return false;
  for (int p = 0; p < m_; ++p) {
    if (basis_[p] < 0) return false;
  }
  // An artificial still basic (ill-conditioned bases can hide its value in double precision) is
  // first driven to zero in extended precision; the basis is not the programme's otherwise.
  bool changed = false;
  for (int p = 0; p < m_; ++p) {
    if (basis_[p] < n_ + m_) continue;
    phase_ = Phase::kOne;
    if (!ExtendedOptimum(&changed)) return false;
    long double infeasibility = 0.0L;
    for (int q = 0; q < m_; ++q) {
      if (basis_[q] >= n_ + m_) infeasibility += std::max(ext_x_[q], 0.0L);
    }
    if (infeasibility > static_cast<long double>(tol_.certify) * b_norm_) return false;
    break;
  }
  phase_ = Phase::kTwo;  // the programme's own costs, whatever phase the last solve ended in
  bool moved = false;
  const bool optimum = ExtendedOptimum(&moved);
  changed = changed || moved;
  if (!optimum) return false;
  // The double-precision state of the certified basis, for the solves that follow.
  if (changed && !Refactorise()) return false;
  for (int p = 0; p < m_; ++p) xb_[p] = static_cast<double>(ext_x_[p]);
  for (int i = 0; i < m_; ++i) y_[i] = static_cast<double>(ext_y_[i]);
  double objective = 0.0;
  for (int p = 0; p < m_; ++p) objective += CostOf(basis_[p]) * xb_[p];
  objective_ = objective;
  return true;
}

// The least infeasibility that phase one reached, decided in extended precision. The phase-one
// optimum is certified (a few extended-precision pivots may finish it); its duals y then satisfy
// y . a_j <= 0 for every column of the programme (to round-off) and y . b = the least total of the
// artificials, so f = -y is a Farkas ray: f . a_j >= 0 for every column, f . b < 0. Moving every
// right-hand side by the feasibility tolerance in the direction that admits more points moves
// f . b by the tolerance times the sum of |f_i|; when f . b stays negative beyond that, no point
// holds every row to the tolerance: the programme is infeasible. When instead every artificial of
// the phase-one optimum lies within the tolerance, that point holds every row to it: the
// programme is feasible within the tolerance (NearShift gives the move of the right-hand sides
// that makes the point exact). When the least infeasibility is zero after all, phase one ends
// feasible. Anything else is unproved.
Simplex::Verdict Simplex::DecideInfeasible() {
  farkas_.clear();
  near_shift_.clear();
  phase_ = Phase::kOne;
  bool changed = false;
  if (!ExtendedOptimum(&changed)) return Verdict::kUnproved;
  if (changed && !Refactorise()) return Verdict::kUnproved;
  const std::vector<long double>& x = ext_x_;
  const std::vector<long double>& y = ext_y_;
  long double infeasibility = 0.0L;
  long double largest = 0.0L;
  for (int p = 0; p < m_; ++p) {
    xb_[p] = static_cast<double>(x[p]);
    if (basis_[p] < n_ + m_) continue;
    infeasibility += std::max(x[p], 0.0L);
    largest = std::max(largest, x[p]);
  }
  if (infeasibility <= static_cast<long double>(tol_.certify) * b_norm_) return Verdict::kFeasible;
  // f . a_j >= 0 for every column, basic ones included, within the tolerance of a certified
  // optimum's reduced costs.
  bool ray = true;
  for (int j = 0; j < n_ + m_ && ray; ++j) {
    if (lp_->barred[j] || (j >= n_ && lp_->slack_sign[j - n_] == 0)) continue;
    long double sum = 0.0L;
    long double size = 0.0L;
    for (int i = 0; i < m_; ++i) {
      const long double a = j < n_ ? static_cast<long double>(lp_->Entry(i, j))
                                   : (j - n_ == i ? lp_->slack_sign[i] : 0);
      sum -= y[i] * a;
      size += std::fabs(y[i] * a);
    }
    ray = sum >= -std::max(static_cast<long double>(tol_.certify), kRoundOff * size);
  }
  if (ray) {
    long double fb = 0.0L;
    long double size = 0.0L;
    long double relaxed = 0.0L;
    for (int i = 0; i < m_; ++i) {
      fb -= y[i] * lp_->rhs[i];
      size += std::fabs(y[i] * lp_->rhs[i]);
      relaxed += std::fabs(y[i]);
    }
    relaxed *= static_cast<long double>(tol_.feasibility);
    // Beyond the tolerance by more than the allowance of the ray's own check.
    if (fb + relaxed <
        -std::max(static_cast<long double>(tol_.certify), kRoundOff * (size + relaxed))) {
      farkas_.resize(static_cast<size_t>(m_));
      for (int i = 0; i < m_; ++i) farkas_[i] = -static_cast<double>(y[i]);
      return Verdict::kInfeasible;
    }
  }
  near_shift_.assign(static_cast<size_t>(m_), 0.0);
  if (ray) {
    // The ray does not reach beyond the tolerance: every right-hand side moved by the tolerance
    // in the direction the ray needs admits points with a margin (unless another ray blocks
    // them, which the solve of the moved programme then finds).
    for (int i = 0; i < m_; ++i) {
      if (y[i] != 0.0L) near_shift_[i] = y[i] > 0.0L ? tol_.feasibility : -tol_.feasibility;
    }
    return Verdict::kNearlyFeasible;
  }
  if (largest <= static_cast<long double>(tol_.feasibility)) {
    // The phase-one point holds every row to the tolerance: row i reads
    // b_i - art_sign_i * artificial_i there.
    for (int p = 0; p < m_; ++p) {
      const int j = basis_[p];
      if (j >= n_ + m_)
        near_shift_[j - n_ - m_] = art_sign_[j - n_ - m_] * static_cast<double>(x[p]);
    }
    return Verdict::kNearlyFeasible;
  }
  near_shift_.clear();
  return Verdict::kUnproved;
}

bool Simplex::MoveToNearPoint(LpModel& lp) const {
  if (near_shift_.empty() || &lp != lp_ || static_cast<int>(lp.rhs.size()) != m_) return false;
  for (int i = 0; i < m_; ++i) lp.rhs[i] -= near_shift_[i];
  return true;
}

double Simplex::Value(int j) const {
  const int p = where_[j];
  return p < 0 ? 0.0 : std::max(xb_[p], 0.0);
}

}  // namespace effsolve
