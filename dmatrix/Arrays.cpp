/*
 * Implements shape, copying, the text file form and the statistics of the one-based arrays
 * declared in the header. TArray keeps the dimensions and the text file, and leaves storage to
 * each class's AssignCore, FreeCore and CopyCore and element text to GetE1S and PutE1S.
 * TNumericArray computes its statistics through EachElement, which reads the raw double block when
 * DoubleCore offers one and makes a virtual read per element otherwise. A heapsort index is built
 * on demand, cached in fIndex and rebuilt after fChanged is set; Sorted, Index and Percentile read
 * it. Range errors end the program through ArrayError, and malformed files raise EInOutError.
 */
#include "dmatrix/Arrays.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "dmatrix/OutputFiles.h"
#include "dmatrix/TextForm.h"
#include "dmatrix/UserPort.h"

// ---------------------------------------------------------------------------------------------
// TArray

void TArray::Dim(int32_t i, int32_t j) {
  // The message shows the old fm and fn, since the new ones are not stored yet.
  if (i < 0 || j < 0)
    ArrayError("Illegal dimension: i= " + std::to_string(i) + " j= " + std::to_string(j) +
               " m= " + std::to_string(fm) + " n= " + std::to_string(fn));
  // Dim does not free the old block; ReDim frees it first. Setting fChanged makes the next
  // BuildIndex rebuild the sort index.
  fm = i;
  fn = j;
  fChanged = true;
  // Only a one-column shape changes the orientation; any other shape keeps the orientation it had
  // before.
  if (j == 1) fOrientation = mColumn;
  AssignCore();
}

// Frees first, so the AssignCore inside Dim starts from an empty block and every element reads 0.
void TArray::ReDim(int32_t i, int32_t j) {
  FreeCore();
  Dim(i, j);
}

void TArray::ReInitialise() {
  FreeCore();
  AssignCore();
}

// The shape is copied before CopyCore, which casts arr statically to this class's element type, so
// arr must store the same element type. The cached sort index is not copied; fChanged forces a
// rebuild.
void TArray::Assign(const TArray& arr) {
  FreeCore();
  fm = arr.fm;
  fn = arr.fn;
  fOrientation = arr.fOrientation;
  fChanged = true;
  CopyCore(arr);
}

// The linear index is formed in 64 bits, so i n cannot overflow 32 bits; with 3 columns, (2, 1) is
// k = 4.
std::string TArray::ES(int32_t i, int32_t j) const {
  return GetE1S(static_cast<int64_t>(i - 1) * fn + j);
}

void TArray::SetES(int32_t i, int32_t j, const std::string& text) {
  PutE1S(static_cast<int64_t>(i - 1) * fn + j, text);
}

std::string TArray::E1S(int64_t k) const { return GetE1S(k); }

void TArray::SetE1S(int64_t k, const std::string& text) { PutE1S(k, text); }

void TArray::DimCheckFailed(int64_t i, int64_t j) const {
  ArrayError("Illegal dimension: i= " + std::to_string(i) + " j= " + std::to_string(j) +
             " m= " + std::to_string(fm) + " n= " + std::to_string(fn));
}

void TArray::DimCheck1Failed(int64_t k) const {
  ArrayError("Illegal dimension: i= " + std::to_string(k) + " length= " + std::to_string(Length()));
}

// Prefixes the class name, as in "TDoubleVector : Illegal dimension: ...".
void TArray::ArrayError(const std::string& Errortext) const {
  FatalError(std::string(ClassName()) + " : " + Errortext);
}

namespace {
// Right-justifies in ten characters; 42 becomes eight spaces and "42", and longer numbers are kept
// whole.
std::string Field10(int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
  return text;
}
}  // namespace

// Lines end in CR LF. No separator is written between elements, so a row is the plain
// concatenation of the element text forms.
void TArray::WriteToFile(std::ostream& out) const {
  out << Field10(fm) << Field10(fn) << "\r\n";
  for (int32_t i = 1; i <= fm; ++i) {
    for (int32_t j = 1; j <= fn; ++j) out << ES(i, j);
    out << "\r\n";
  }
}

// The whole file is built in memory and handed to TTextWriter in one Write.
void TArray::SaveToFile(const std::string& filename) const {
  std::ostringstream text;
  WriteToFile(text);
  TTextWriter out(filename);
  out.Write(text.str());
  out.Close();
}

// Accepts "m n" on the first line, or m alone with n on the next line: "3" then "4" gives {3, 4}.
std::pair<int32_t, int32_t> TArray::ReadDimensions(std::istream& in, const std::string& filename) {
  long long rows = -1, cols = -1;
  std::string line;
  if (!std::getline(in, line))
    throw EInOutError("File \"" + filename + "\" has no dimensions line");
  std::istringstream first(line);
  first >> rows;
  // If m itself cannot be read, cols stays -1 and the range check below rejects the file.
  if (first && !(first >> cols)) {
    // The column count may stand on the next line.
    std::string second;
    if (std::getline(in, second)) std::istringstream(second) >> cols;
  }
  // Negative counts and counts beyond int32 are rejected, as is a missing count, which leaves -1.
  if (rows < 0 || cols < 0 || rows > INT32_MAX || cols > INT32_MAX)
    throw EInOutError("File \"" + filename + "\" does not start with two dimensions");
  return {static_cast<int32_t>(rows), static_cast<int32_t>(cols)};
}

// Opened in binary, so a CR stays at each line end; the stream reads that skip whitespace pass
// over it.
void TArray::LoadFromFile(const std::string& filename) {
  std::ifstream in(filename, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file \"" + filename + "\"");
  auto [rows, cols] = ReadDimensions(in, filename);
  // The file does not redimension the array: a different size is fatal through ArrayError, not an
  // EInOutError.
  if (rows != fm || cols != fn) ArrayError("Array is not correct size");
  ReadFromFile(in);
}

// ---------------------------------------------------------------------------------------------
// TNumericArray: statistics and the sort index

long double TNumericArray::Sum() const {
  // Missing values are not skipped here, so one NaN makes the sum NaN; Count, by contrast, leaves
  // them out.
  long double s = 0;
  EachElement([&s](long double x) { s += x; });
  return s;
}

long double TNumericArray::SumSquares() const {
  long double s = 0;
  EachElement([&s](long double x) { s += x * x; });
  return s;
}

int64_t TNumericArray::Count() const {
  int64_t missing = 0;
  if (const double* core = DoubleCore()) {
    // On the doubles themselves: a loop the compiler can run several elements at a time.
    for (int64_t k = 0, L = Length(); k < L; ++k) missing += core[k] != core[k] ? 1 : 0;
  } else {
    EachElement([&missing](long double x) { missing += std::isnan(x) ? 1 : 0; });
  }
  return Length() - missing;
}

// An empty array gives 0 / 0, which is NaN.
long double TNumericArray::Mean() const { return Sum() / static_cast<long double>(Count()); }

// E[x^2] - mean^2: for 1, 2, 3 this is 14 / 3 - 4 = 0.667.
long double TNumericArray::VarianceP() const {
  long double mean = Mean();
  return SumSquares() / static_cast<long double>(Count()) - mean * mean;
}

// Scales by n / (n - 1): 0.667 * 3 / 2 = 1 for 1, 2, 3. A count of 1 divides by zero.
long double TNumericArray::Variance() const {
  long double count = static_cast<long double>(Count());
  return VarianceP() * count / (count - 1);
}

long double TNumericArray::SDP() const { return std::sqrt(VarianceP()); }

long double TNumericArray::SD() const { return std::sqrt(Variance()); }

namespace {

// The largest (or with `less`, the smallest) of the non-missing doubles, or NaN when none is.
// Widening a double is exact and keeps the order, so this is the extreme of the widened values.
template <bool kLess>
double Extreme(const double* core, int64_t length) {
  // Skips leading missing values; the first non-missing one seeds best.
  int64_t k = 0;
  while (k < length && std::isnan(core[k])) ++k;
  // Only an array of all missing values (or none at all) reaches this.
  if (k == length) return NAN;
  double best = core[k];
  for (++k; k < length; ++k) {
    const double x = core[k];
    // A missing x compares false and leaves best.
    if (kLess ? x < best : x > best) best = x;
  }
  return best;
}

}  // namespace

long double TNumericArray::MaxE() const {
  if (const double* core = DoubleCore()) return Extreme<false>(core, Length());
  // Without a double block the same rule is applied to the widened values: NaN seeds best and is
  // replaced by the first non-missing element.
  long double best = NAN;
  EachElement([&best](long double x) {
    if (!std::isnan(x) && (std::isnan(best) || x > best)) best = x;
  });
  return best;
}

long double TNumericArray::MinE() const {
  if (const double* core = DoubleCore()) return Extreme<true>(core, Length());
  long double best = NAN;
  EachElement([&best](long double x) {
    if (!std::isnan(x) && (std::isnan(best) || x < best)) best = x;
  });
  return best;
}

long double TNumericArray::GeoMean() const { return GeoMean(Mean(), Count()); }

long double TNumericArray::GeoMean(long double mu, int64_t count) const {
  long double p = 1;
  // Dividing each factor by the mean keeps the running product near 1 rather than letting it
  // overflow or underflow. For 2 and 8: mean 5, p = 0.64, sqrt 0.8, result 5 * 0.8 = 4. The
  // division undoes itself only when every element is counted.
  EachElement([&p, mu](long double x) { p = p * x / mu; });
  // p^(1/Count) scales the mean: taken through logarithms, so a negative mean has no geometric
  // mean either.
  if (p > 0 && mu > 0) return mu * std::pow(p, 1.0L / static_cast<long double>(count));
  return NAN;
}

TNumericArray::TMoments TNumericArray::Moments() const {
  TMoments moments;
  long double s = 0, ss = 0;
  // Same accumulation order as Sum and SumSquares, so the values equal theirs; Count is a second
  // pass.
  EachElement([&s, &ss](long double x) {
    s += x;
    ss += x * x;
  });
  moments.count = Count();
  moments.sum = s;
  moments.sum_squares = ss;
  return moments;
}

long double TNumericArray::SumProduct(const TNumericArray& X2) const {
  long double s = 0;
  // X2 is read at this array's linear positions, so it needs at least Length() elements.
  for (int64_t k = 1, L = Length(); k <= L; ++k) s += GetE1E(k) * X2.GetE1E(k);
  return s;
}

long double TNumericArray::CoVarianceP(const TNumericArray& X2) const {
  long double count = static_cast<long double>(Count());
  // (Sxy - Sx Sy / n) / n with n this array's Count: x = 1, 2, 3 and y = 2, 4, 6 give (28 - 24) /
  // 3 = 1.333.
  return (SumProduct(X2) - Sum() * X2.Sum() / count) / count;
}

long double TNumericArray::CoVariance(const TNumericArray& X2) const {
  long double count = static_cast<long double>(Count());
  return CoVarianceP(X2) * count / (count - 1);
}

long double TNumericArray::Correlation(const TNumericArray& X2) const {
  long double denominator = SDP() * X2.SDP();
  // A zero or NaN standard deviation fails the test and gives 0.
  if (denominator > 0) return CoVarianceP(X2) / denominator;
  return 0;
}

void TNumericArray::BuildIndex() const {
  // Rebuilt only after Dim or Assign set fChanged or the length changed. Element writes leave
  // fChanged alone, so until then the index reflects the order at the last build.
  if (!fChanged && static_cast<int64_t>(fIndex.size()) == Length()) return;
  const int64_t L = Length();
  // One-based heapsort on the index vector; the sift rule fixes the order of equal elements. The
  // values are read once into a plain array, which the sort then compares.
  std::vector<int64_t> idx(static_cast<size_t>(L) + 1);
  std::vector<long double> values(static_cast<size_t>(L) + 1);
  for (int64_t k = 1; k <= L; ++k) idx[k] = k;
  int64_t next = 0;
  EachElement([&values, &next](long double v) { values[++next] = v; });
  auto x = [&values](int64_t k) { return values[k]; };
  if (L > 1) {
    // l counts down to build a max-heap; afterwards ir counts down while the largest remaining
    // position moves to idx[ir], leaving idx ascending by value.
    int64_t l = L / 2 + 1;
    int64_t ir = L;
    for (;;) {
      int64_t t;
      long double q;
      if (l > 1) {
        --l;
        t = idx[l];
        q = x(t);
      } else {
        t = idx[ir];
        q = x(t);
        idx[ir] = idx[1];
        if (ir == 2) {
          idx[1] = t;
          break;
        }
        --ir;
      }
      int64_t i = l;
      int64_t j = 2 * l;
      while (j <= ir) {
        // Takes the right child only when the left is not at least as large, so between equal
        // children the left one rises.
        if (j < ir && !(x(idx[j]) >= x(idx[j + 1]))) ++j;
        if (q >= x(idx[j])) break;
        idx[i] = idx[j];
        i = j;
        j = 2 * j;
      }
      idx[i] = t;
    }
  }
  // fIndex[k - 1] is the linear position of the k-th smallest element: values 3, 1, 2 give
  // positions 2, 3, 1.
  fIndex.assign(idx.begin() + 1, idx.end());
  fChanged = false;
}

long double TNumericArray::Sorted(int64_t k) const {
  BuildIndex();
  // DimCheck1 reports the bad rank and ends the program.
  if (k < 1 || k > Length()) DimCheck1(k);
  return GetE1E(fIndex[k - 1]);
}

void TNumericArray::SetSorted(int64_t k, long double v) {
  BuildIndex();
  if (k < 1 || k > Length()) DimCheck1(k);
  // The value lands at the position of the k-th smallest; the index is not rebuilt for it.
  PutE1E(fIndex[k - 1], v);
}

TLongVector TNumericArray::Index() const {
  BuildIndex();
  // The copy is one-based and its positions are narrowed to int32.
  TLongVector index(static_cast<int32_t>(fIndex.size()));
  for (size_t k = 0; k < fIndex.size(); ++k)
    index.SetE1(static_cast<int64_t>(k) + 1, static_cast<int32_t>(fIndex[k]));
  return index;
}

long double TNumericArray::Percentile(long double perc) const {
  const int64_t L = Length();
  if (L == 0) return NAN;
  // A fractional a reads rank b + 1: L = 10, perc 0.25 gives a = 2.5 and rank 3.
  long double a = perc * static_cast<long double>(L);
  long double whole = std::trunc(a);
  int64_t b = static_cast<int64_t>(whole);
  // The one or two ranks the percentile reads.
  int64_t low = b + 1, high = 0;
  // A whole a averages ranks b and b + 1 (perc 0.5, L = 10: ranks 5 and 6); perc at or below 0
  // reads rank 1 and at or above 1 reads rank L.
  if (a == whole) {
    if (perc <= 0) {
      low = 1;
    } else if (perc >= 1) {
      low = L;
    } else {
      low = b;
      high = b + 1;
    }
  }
  // Without a sort index at hand, a double array with no missing or zero value selects its ranks
  // from a copy: equal values are then equal numbers, so the k-th smallest value is the one the
  // index would give (only zeros of either sign, or missing values, could tell orders apart).
  const double* core = DoubleCore();
  const bool indexed = !fChanged && static_cast<int64_t>(fIndex.size()) == L;
  if (core != nullptr && !indexed && perc >= 0 && perc <= 1) {
    bool plain = true;
    for (int64_t k = 0; k < L && plain; ++k) plain = !std::isnan(core[k]) && core[k] != 0.0;
    if (plain) {
      std::vector<double> values(core, core + L);
      // Puts the low-th smallest at low - 1, with every later element no smaller.
      std::nth_element(values.begin(), values.begin() + (low - 1), values.end());
      const long double first = values[static_cast<size_t>(low) - 1];
      if (high == 0) return first;
      // The next rank is the smallest value above the selected one.
      const long double second = *std::min_element(values.begin() + low, values.end());
      return (first + second) / 2;
    }
  }
  // Sorted builds the index if needed and checks the rank.
  if (high == 0) return Sorted(low);
  return (Sorted(low) + Sorted(high)) / 2;
}

long double TNumericArray::Median() const { return Percentile(0.5L); }

std::unique_ptr<TArray> TNumericArray::Transpose() const {
  std::unique_ptr<TNumericArray> result = NewSameClass();
  // Dim may mark a one-row source's transpose mColumn; the line below sets the orientation anyway.
  result->Dim(fn, fm);
  result->fOrientation = fOrientation == mColumn ? mRow
                         : fOrientation == mRow  ? mColumn
                                                 : mMatrix;
  // Source position (i - 1) n + j moves to (j - 1) m + i, element (j, i) of the n-by-m result.
  for (int32_t i = 1; i <= fm; ++i)
    for (int32_t j = 1; j <= fn; ++j)
      result->PutE1E(static_cast<int64_t>(j - 1) * fm + i,
                     GetE1E(static_cast<int64_t>(i - 1) * fn + j));
  return result;
}

void TNumericArray::PutE1S(int64_t k, const std::string& text) {
  double value = NAN;  // text that is not a number is stored as a missing value
  TryParseNumber(text, '.', value);
  PutE1E(k, value);
}

// Rows are filled in order; lines hold any number of whitespace-separated numbers, and an empty
// line fills nothing.
void TNumericArray::ReadFromFile(std::istream& in) {
  std::string line;
  for (int32_t i = 1; i <= fm; ++i) {
    int32_t j = 1;
    // The n numbers of a row may run over several lines; the rest of the last line is skipped.
    while (j <= fn) {
      if (!std::getline(in, line))
        throw EInOutError("Array file ends before row " + std::to_string(i) + " is complete");
      std::istringstream fields(line);
      std::string token;
      while (j <= fn && fields >> token) {
        double value = 0;
        // A token that is not a number throws here, whereas PutE1S stores a missing value for it.
        if (!TryParseNumber(token, '.', value))
          throw EInOutError("'" + token + "' is not a valid floating point value");
        PutE1E(static_cast<int64_t>(i - 1) * fn + j, value);
        ++j;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Text forms

std::string TFloatArray::GetE1S(int64_t k) const {
  // The extended value is narrowed to double before FloatText formats it.
  return FloatText(static_cast<double>(GetE1E(k)));
}

std::string TIntegerArray::GetE1S(int64_t k) const {
  return IntegerText(static_cast<double>(GetE1E(k)));
}

template <typename T>
void TTypedIntegerArray<T>::PutE1E(int64_t k, long double v) {
  // nearbyint rounds ties to even in the default rounding mode.
  long double rounded = std::nearbyint(v);
  // NaN and infinities are stored as 0.
  if (!std::isfinite(rounded)) rounded = 0;
  T value;
  if constexpr (sizeof(T) == 2) {
    // 70000 keeps its low 16 bits, 70000 - 65536 = 4464; -1 keeps all ones and reads back as -1.
    value = static_cast<T>(static_cast<uint16_t>(static_cast<int64_t>(rounded) & 0xFFFF));
  } else {
    value = static_cast<T>(static_cast<int64_t>(rounded));
  }
  SetE1(k, value);
}

// PutE1E is defined in this file, so these instantiations supply it for the 32- and 16-bit arrays.
template class TTypedIntegerArray<int32_t>;
template class TTypedIntegerArray<int16_t>;

// ---------------------------------------------------------------------------------------------
// TDoubleArray

void TDoubleArray::CopyCore(const TArray& arr) {
  // TCoreBlock's copy allocates and copies, so an array built over a foreign block yields an owned
  // copy.
  fMa = static_cast<const TDoubleArray&>(arr).fMa;
}

TDoubleVector TDoubleArray::Row(int32_t i) const {
  TDoubleVector row(fn);
  for (int32_t j = 1; j <= fn; ++j) row.SetE1(j, E(i, j));
  return row;
}

// rw is read by linear index 1..n, so any shape with at least n elements serves.
void TDoubleArray::SetRow(int32_t i, const TDoubleArray& rw) {
  for (int32_t j = 1; j <= fn; ++j) SetE(i, j, rw.E1(j));
}

TDoubleVector TDoubleArray::Column(int32_t j) const {
  TDoubleVector column(fm);
  for (int32_t i = 1; i <= fm; ++i) column.SetE1(i, E(i, j));
  return column;
}

void TDoubleArray::SetColumn(int32_t j, const TDoubleArray& cl) {
  for (int32_t i = 1; i <= fm; ++i) SetE(i, j, cl.E1(i));
}

TDoubleVector TDoubleArray::SubVector(int64_t i1, int64_t i2) const {
  // The range is inclusive: (3, 5) gives three elements, and i2 < i1 gives an empty vector.
  TDoubleVector sub(i2 >= i1 ? static_cast<int32_t>(i2 - i1 + 1) : 0);
  for (int64_t k = i1; k <= i2; ++k) sub.SetE1(k - i1 + 1, E1(k));
  return sub;
}

void TDoubleArray::SetSubVector(int64_t i1, int64_t i2, const TDoubleArray& Sub) {
  for (int64_t k = i1; k <= i2; ++k) SetE1(k, Sub.E1(k - i1 + 1));
}

TDoubleArray TDoubleArray::SubMatrix(int32_t i1, int32_t j1, int32_t i2, int32_t j2) const {
  // Corners are inclusive: (2, 2, 3, 4) gives a 2-by-3 array.
  TDoubleArray sub(i2 - i1 + 1, j2 - j1 + 1);
  for (int32_t i = i1; i <= i2; ++i)
    for (int32_t j = j1; j <= j2; ++j) sub.SetE(i - i1 + 1, j - j1 + 1, E(i, j));
  return sub;
}

void TDoubleArray::SetSubMatrix(int32_t i1, int32_t j1, int32_t i2, int32_t j2,
                                const TDoubleArray& Sub) {
  for (int32_t i = i1; i <= i2; ++i)
    for (int32_t j = j1; j <= j2; ++j) SetE(i, j, Sub.E(i - i1 + 1, j - j1 + 1));
}

void TDoubleArray::AssignRow(int32_t ToRow, const TDoubleArray& FromMat, int32_t FromRow) {
  // Copies as many columns as FromMat has; this array needs at least that many.
  for (int32_t j = 1; j <= FromMat.n(); ++j) SetE(ToRow, j, FromMat.E(FromRow, j));
}

void TDoubleArray::AssignColumn(int32_t ToCol, const TDoubleArray& FromMat, int32_t FromCol) {
  for (int32_t i = 1; i <= FromMat.m(); ++i) SetE(i, ToCol, FromMat.E(i, FromCol));
}

TDoubleVector TDoubleArray::PickVector(const TNumericArray& Picker, int32_t i) const {
  int32_t count = 0;
  // Picker is read as a column, rows 1..m; one pass counts the matches to size the result, the
  // second fills it. Picker 1, 2, 1 with i = 1 picks elements 1 and 3.
  for (int32_t k = 1; k <= Picker.m(); ++k)
    if (Picker.E1(k) == i) ++count;
  TDoubleVector picked(count);
  int32_t next = 0;
  for (int32_t k = 1; k <= Picker.m(); ++k)
    if (Picker.E1(k) == i) picked.SetE1(++next, E1(k));
  return picked;
}

TDoubleVector TDoubleArray::ValidVector() const {
  TDoubleVector valid(static_cast<int32_t>(Count()));
  int64_t next = 0;
  for (int64_t k = 1, L = Length(); k <= L; ++k)
    if (!std::isnan(fMa[k - 1])) valid.SetE1(++next, fMa[k - 1]);
  return valid;
}

std::vector<double> TDoubleArray::CoreForm() const {
  return std::vector<double>(fMa.data(), fMa.data() + Length());
}

void TDoubleArray::SetCoreForm(const std::vector<double>& core) {
  // Copies the shorter of the two lengths; elements beyond the vector keep their values.
  for (int64_t k = 0, L = Length(); k < L && k < static_cast<int64_t>(core.size()); ++k)
    fMa[k] = core[static_cast<size_t>(k)];
}

TDoubleArray::TMata TDoubleArray::PMataForm() const {
  TMata mata;
  // Dimensions are narrowed to 16 bits.
  mata.m = static_cast<uint16_t>(fm);
  mata.n = static_cast<uint16_t>(fn);
  mata.a = CoreForm();
  return mata;
}

void TDoubleArray::SetPMataForm(const TMata& mata) { SetCoreForm(mata.a); }

void TDoubleArray::Init_PMata(const TMata& mata) {
  // Resets the shape first; SetPMataForm alone keeps the current shape.
  ReDim(mata.m, mata.n);
  SetPMataForm(mata);
}

TDoubleArray::realarr2 TDoubleArray::DynArrForm() const {
  // Row 0 and column 0 are left at 0.
  realarr2 arr(static_cast<size_t>(fm) + 1, std::vector<long double>(static_cast<size_t>(fn) + 1));
  for (int32_t i = 1; i <= fm; ++i)
    for (int32_t j = 1; j <= fn; ++j) arr[i][j] = E(i, j);
  return arr;
}

void TDoubleArray::SetDynArrForm(const realarr2& arr) {
  for (int32_t i = 1; i <= fm; ++i)
    for (int32_t j = 1; j <= fn; ++j) SetE(i, j, static_cast<double>(arr.at(i).at(j)));
}

void TDoubleArray::Init_DynArr2(const realarr2& arr, int32_t i, int32_t j) {
  ReDim(i, j);
  SetDynArrForm(arr);
}

void TDoubleArray::Init_PETArray(double* Mat, int32_t mm, int32_t nn) {
  ReDim(mm, nn);
  // ReDim first gives a fresh owned block; Adopt releases it and points at Mat, which the array
  // reads and writes in place but never frees.
  fMa.Adopt(Mat, static_cast<int64_t>(mm) * nn);
}

// The foreign block keeps whatever was written through the array; the new owned block reads all
// zeros.
void TDoubleArray::Done_PETArray() { fMa.Allocate(Length()); }

std::vector<long double> TDoubleVector::ToDynArr() const {
  std::vector<long double> arr(static_cast<size_t>(fm) + 1);
  for (int32_t i = 1; i <= fm; ++i) arr[i] = E1(i);
  return arr;
}

void TDoubleVector::Init_DynArr(const std::vector<long double>& arr, int32_t i) {
  ReDim(i, 1);
  // at() requires arr to reach index i.
  for (int32_t k = 1; k <= i; ++k) SetE1(k, static_cast<double>(arr.at(k)));
}

// ---------------------------------------------------------------------------------------------
// TSparseDoubleArray

void TSparseDoubleArray::Dim(int32_t i, int32_t j, int32_t PostN) {
  // fPostN must be set before ReDim, since AssignCore allocates fPostN record slots rather than m
  // n elements. A negative count becomes 0.
  fPostN = PostN < 0 ? 0 : PostN;
  ReDim(i, j);
}

void TSparseDoubleArray::Assign(const TArray& arr) {
  const auto* sparse = dynamic_cast<const TSparseDoubleArray*>(&arr);
  // A non-sparse source keeps this array's slot count.
  if (sparse != nullptr) fPostN = sparse->fPostN;
  TArray::Assign(arr);
}

void TSparseDoubleArray::CopyCore(const TArray& arr) {
  fMa = static_cast<const TSparseDoubleArray&>(arr).fMa;
}

double TSparseDoubleArray::E(int32_t i, int32_t j) const {
  // A linear scan over every slot; positions are matched zero-based, so (1, 1) is stored as k = 0,
  // l = 0.
  for (int64_t s = 0; s < fPostN; ++s)
    if (fMa[s].k == i - 1 && fMa[s].l == j - 1) return fMa[s].v;
  return 0;
}

void TSparseDoubleArray::SetE(int32_t i, int32_t j, double v) {
  for (int64_t s = 0; s < fPostN; ++s) {
    TSparseDoubleRecord& record = fMa[s];
    if (record.k == i - 1 && record.l == j - 1) {
      record.v = v;
      // Writing 0 to a stored position frees its slot by returning it to 0, 0, 0.
      if (v == 0) record.k = record.l = 0;
      return;
    }
  }
  // A zero for an absent position needs no slot.
  if (v == 0) return;
  for (int64_t s = 0; s < fPostN; ++s) {
    TSparseDoubleRecord& record = fMa[s];
    if (record.k == 0 && record.l == 0 && record.v == 0) {
      record = {i - 1, j - 1, v};
      return;
    }
  }
}

double TSparseDoubleArray::E1(int64_t k) const {
  if (fn <= 0) return 0;
  // Row (k - 1) / n + 1, column (k - 1) % n + 1: with n = 4, k = 6 is (2, 2). An array with no
  // columns reads 0.
  return E(static_cast<int32_t>((k - 1) / fn + 1), static_cast<int32_t>((k - 1) % fn + 1));
}

void TSparseDoubleArray::SetE1(int64_t k, double v) {
  if (fn <= 0) return;
  SetE(static_cast<int32_t>((k - 1) / fn + 1), static_cast<int32_t>((k - 1) % fn + 1), v);
}

bool TSparseDoubleArray::GetIsNonZeroRow(int32_t i) const {
  for (int64_t s = 0; s < fPostN; ++s)
    if (fMa[s].k == i - 1 && fMa[s].v != 0) return true;
  return false;
}

bool TSparseDoubleArray::GetIsNonZeroColumn(int32_t j) const {
  for (int64_t s = 0; s < fPostN; ++s)
    if (fMa[s].l == j - 1 && fMa[s].v != 0) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// TBooleanArray

std::string TBooleanArray::GetE1S(int64_t k) const { return E1(k) ? "TRUE " : "FALSE"; }

void TBooleanArray::PutE1S(int64_t k, const std::string& text) {
  // Text shorter than four characters is false.
  bool value = text.size() >= 4;
  for (size_t c = 0; value && c < 4; ++c)
    value = (text[c] & ~0x20) == "TRUE"[c];
  SetE1(k, value);
}

std::unique_ptr<TArray> TBooleanArray::Transpose() const {
  std::unique_ptr<TBooleanArray> result = NewSameClass();
  result->Dim(fn, fm);
  result->fOrientation = fOrientation == mColumn ? mRow
                         : fOrientation == mRow  ? mColumn
                                                 : mMatrix;
  for (int32_t i = 1; i <= fm; ++i)
    for (int32_t j = 1; j <= fn; ++j) result->SetE(j, i, E(i, j));
  return result;
}

void TBooleanArray::ReadFromFile(std::istream& in) {
  std::string line;
  for (int32_t i = 1; i <= fm; ++i) {
    if (!std::getline(in, line))
      throw EInOutError("Array file ends before row " + std::to_string(i));
    for (int32_t j = 1; j <= fn; ++j) {
      // Element j of a row is the five-character field at column 5 (j - 1); a field past the end
      // of a short line is read from empty text, so it is false.
      size_t start = static_cast<size_t>(5) * (j - 1);
      PutE1S(static_cast<int64_t>(i - 1) * fn + j, start < line.size() ? line.substr(start, 5) : "");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Row comparisons

bool SameVector(const TDoubleArray& A, const TDoubleArray& B) {
  // Exact comparison: a missing value never equals itself, so a NaN in either vector makes them
  // differ.
  if (A.Length() != B.Length()) return false;
  for (int64_t k = 1; k <= A.Length(); ++k)
    if (A.E1(k) != B.E1(k)) return false;
  return true;
}

bool Dominated(const TDoubleArray& A, const TDoubleArray& B, int32_t n_inp) {
  for (int64_t k = 1; k <= A.Length(); ++k) {
    // Inputs (k <= n_inp) must not exceed B's and outputs must not fall below, so ties pass and
    // equal rows dominate each other. n_inp = 1, A = (2, 5), B = (3, 4) gives true.
    if (k <= n_inp ? A.E1(k) > B.E1(k) : A.E1(k) < B.E1(k)) return false;
  }
  return true;
}
