// One-based, row-major, bounds-checked arrays of doubles, integers and booleans, a sparse array of
// doubles, their descriptive statistics and their plain text file form.
//
// Element (i, j) of an m-by-n array exists for 1 <= i <= m, 1 <= j <= n; every array can also be
// addressed by the linear index k = (i - 1) n + j, 1 <= k <= m n. Every checked access outside the
// array ends the program through FatalError with a message naming the class, the index and the
// dimensions. A quiet NaN in a double array means "missing".
#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum TmOrient { mMatrix, mColumn, mRow };

class TLongVector;
class TDoubleVector;

// The element block of a typed array: zero-filled when allocated, owned by the array, or borrowed
// from a foreign owner (an array built over someone else's block).
template <typename T>
class TCoreBlock {
 public:
  TCoreBlock() = default;
  TCoreBlock(const TCoreBlock& other) { CopyFrom(other); }
  TCoreBlock& operator=(const TCoreBlock& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  TCoreBlock(TCoreBlock&&) noexcept = default;
  TCoreBlock& operator=(TCoreBlock&&) noexcept = default;

  void Allocate(int64_t count) {
    owned_.reset(count > 0 ? new T[static_cast<size_t>(count)]() : nullptr);
    data_ = owned_.get();
    size_ = count > 0 ? count : 0;
  }
  void Free() {
    owned_.reset();
    data_ = nullptr;
    size_ = 0;
  }
  void Adopt(T* foreign, int64_t count) {
    owned_.reset();
    data_ = foreign;
    size_ = count;
  }
  T* data() { return data_; }
  const T* data() const { return data_; }
  int64_t size() const { return size_; }
  T& operator[](int64_t zero_based) { return data_[zero_based]; }
  const T& operator[](int64_t zero_based) const { return data_[zero_based]; }

 private:
  void CopyFrom(const TCoreBlock& other) {
    Allocate(other.size_);
    for (int64_t k = 0; k < size_; ++k) data_[k] = other.data_[k];
  }
  std::unique_ptr<T[]> owned_;
  T* data_ = nullptr;
  int64_t size_ = 0;
};

class TArray {
 public:
  TArray() = default;
  TArray(const TArray&) = default;
  TArray& operator=(const TArray&) = default;
  virtual ~TArray() = default;

  // The name of the class as it appears in error messages ("TDoubleVector").
  virtual const char* ClassName() const = 0;

  int32_t m() const { return fm; }
  int32_t n() const { return fn; }
  int32_t rows() const { return fm; }
  int32_t columns() const { return fn; }
  int32_t Linjer() const { return fm; }
  int32_t Kolonner() const { return fn; }
  int64_t Length() const { return static_cast<int64_t>(fm) * fn; }
  TmOrient Orientation() const { return fOrientation; }
  void SetOrientation(TmOrient orientation) { fOrientation = orientation; }
  bool Changed() const { return fChanged; }

  virtual int ElementSize() const = 0;
  virtual int64_t CoreSize() const { return Length() * ElementSize(); }

  // Shape. Dim sets the dimensions and allocates a zero-filled block; ReDim frees the old block
  // first (all contents become 0); a column vector (n = 1) is marked mColumn.
  void Dim(int32_t i, int32_t j);
  virtual void ReDim(int32_t i, int32_t j);
  void ReDim1(int32_t i) { ReDim(i, 1); }
  void ReInitialise();

  // Read of Copy: a new array of the same class, dimensions and contents.
  std::unique_ptr<TArray> Copy() const { return Clone(); }
  // Write of Copy: this array becomes a copy of `arr` (array part only).
  void SetCopy(const TArray& arr) { Assign(arr); }
  virtual void Assign(const TArray& arr);
  // A new transposed array of the same class; orientations mColumn and mRow swap.
  virtual std::unique_ptr<TArray> Transpose() const = 0;

  // Text forms of elements (linear index for E1S).
  std::string ES(int32_t i, int32_t j) const;
  void SetES(int32_t i, int32_t j, const std::string& text);
  std::string E1S(int64_t k) const;
  void SetE1S(int64_t k, const std::string& text);

  // The checks are inline (every element access makes one); the message is built out of line.
  void DimCheck(int64_t i, int64_t j) const {
    if (i < 1 || i > fm || j < 1 || j > fn) [[unlikely]]
      DimCheckFailed(i, j);
  }
  void DimCheck1(int64_t k) const {
    if (k < 1 || k > Length()) [[unlikely]]
      DimCheck1Failed(k);
  }
  [[noreturn]] void ArrayError(const std::string& Errortext) const;

  // The array text file: a line with m and n in ten-character fields, then one line per row of
  // the elements' text forms. SaveToFile and LoadFromFile raise EInOutError when the file cannot
  // be written or read.
  void SaveToFile(const std::string& filename) const;
  void LoadFromFile(const std::string& filename);
  virtual void WriteToFile(std::ostream& out) const;
  virtual void ReadFromFile(std::istream& in) = 0;

 protected:
  [[noreturn]] void DimCheckFailed(int64_t i, int64_t j) const;
  [[noreturn]] void DimCheck1Failed(int64_t k) const;
  virtual std::unique_ptr<TArray> Clone() const = 0;
  virtual std::string GetE1S(int64_t k) const = 0;
  virtual void PutE1S(int64_t k, const std::string& text) = 0;
  // Allocate a zero-filled block for the current shape, or free it.
  virtual void AssignCore() = 0;
  virtual void FreeCore() = 0;
  // Copy the block of an array of the same element type.
  virtual void CopyCore(const TArray& arr) = 0;
  // Reads the two dimensions at the start of an array text file.
  static std::pair<int32_t, int32_t> ReadDimensions(std::istream& in, const std::string& filename);

  int32_t fm = 0;
  int32_t fn = 0;
  TmOrient fOrientation = mMatrix;
  // Set when the array is dimensioned or copied into; cleared when the sort index is built.
  mutable bool fChanged = false;
};

class TNumericArray : public TArray {
 public:
  // Elements in extended precision. Only the linear range is checked.
  long double E(int32_t i, int32_t j) const { return E1(static_cast<int64_t>(i - 1) * fn + j); }
  void SetE(int32_t i, int32_t j, long double v) { SetE1(static_cast<int64_t>(i - 1) * fn + j, v); }
  long double E1(int64_t k) const { return GetE1E(k); }
  void SetE1(int64_t k, long double v) { PutE1E(k, v); }

  // Descriptive statistics over all m n elements, accumulated in extended precision.
  long double Sum() const;
  long double SumSquares() const;
  int64_t Count() const;
  long double Mean() const;
  long double VarianceP() const;
  long double Variance() const;
  long double SDP() const;
  long double SD() const;
  long double MaxE() const;
  long double MinE() const;
  long double GeoMean() const;
  // The geometric mean given the arithmetic mean (Mean()) and Count(), as GeoMean() takes it.
  long double GeoMean(long double mean, int64_t count) const;
  // Count, Sum and SumSquares taken in one pass, with the statistics made of them exactly as
  // Mean, VarianceP, Variance and SD make them: for a caller that needs several.
  struct TMoments {
    int64_t count = 0;
    long double sum = 0;
    long double sum_squares = 0;
    long double Mean() const { return sum / static_cast<long double>(count); }
    long double VarianceP() const {
      const long double mean = Mean();
      return sum_squares / static_cast<long double>(count) - mean * mean;
    }
    long double Variance() const {
      const long double n = static_cast<long double>(count);
      return VarianceP() * n / (n - 1);
    }
    long double SD() const { return std::sqrt(Variance()); }
  };
  TMoments Moments() const;
  long double Median() const;
  long double Percentile(long double perc) const;
  long double SumProduct(const TNumericArray& X2) const;
  long double CoVarianceP(const TNumericArray& X2) const;
  long double CoVariance(const TNumericArray& X2) const;
  long double Correlation(const TNumericArray& X2) const;

  // The k-th smallest element; the write stores a value at the position of the k-th smallest.
  long double Sorted(int64_t k) const;
  void SetSorted(int64_t k, long double v);
  // A copy of the ascending sort index (linear positions).
  TLongVector Index() const;

  std::unique_ptr<TArray> Transpose() const override;
  void ReadFromFile(std::istream& in) override;

 protected:
  virtual long double GetE1E(int64_t k) const = 0;
  virtual void PutE1E(int64_t k, long double v) = 0;
  void PutE1S(int64_t k, const std::string& text) override;
  // A new, empty array of the same class (for Transpose).
  virtual std::unique_ptr<TNumericArray> NewSameClass() const = 0;
  // Builds the heapsort index when the array changed shape or was copied into.
  void BuildIndex() const;
  // The array's elements as a block of Length() doubles when it stores them so, else null: the
  // statistics then read them in one loop rather than through a virtual read each.
  virtual const double* DoubleCore() const { return nullptr; }
  // Calls visit(x) for every element in linear order, as GetE1E gives it.
  template <typename Visit>
  void EachElement(Visit visit) const {
    const int64_t L = Length();
    if (const double* core = DoubleCore()) {
      for (int64_t k = 0; k < L; ++k) visit(static_cast<long double>(core[k]));
    } else {
      for (int64_t k = 1; k <= L; ++k) visit(GetE1E(k));
    }
  }

  mutable std::vector<int64_t> fIndex;
};

class TFloatArray : public TNumericArray {
 protected:
  std::string GetE1S(int64_t k) const override;
};

class TDoubleArray : public TFloatArray {
 public:
  TDoubleArray() = default;
  TDoubleArray(int32_t i, int32_t j) { Dim(i, j); }
  const char* ClassName() const override { return "TDoubleArray"; }
  int ElementSize() const override { return 8; }
  void Init(int32_t i, int32_t j) { Dim(i, j); }

  double E(int32_t i, int32_t j) const {
    DimCheck(i, j);
    return fMa[static_cast<int64_t>(i - 1) * fn + (j - 1)];
  }
  void SetE(int32_t i, int32_t j, double Verdi) {
    DimCheck(i, j);
    fMa[static_cast<int64_t>(i - 1) * fn + (j - 1)] = Verdi;
  }
  double Elm(int32_t i, int32_t j) const { return E(i, j); }
  void SetElm(int32_t i, int32_t j, double Verdi) { SetE(i, j, Verdi); }
  double E1(int64_t k) const {
    DimCheck1(k);
    return fMa[k - 1];
  }
  void SetE1(int64_t k, double Verdi) {
    DimCheck1(k);
    fMa[k - 1] = Verdi;
  }
  double* MA() { return fMa.data(); }
  const double* MA() const { return fMa.data(); }

  TDoubleVector Row(int32_t i) const;
  void SetRow(int32_t i, const TDoubleArray& rw);
  TDoubleVector Column(int32_t j) const;
  void SetColumn(int32_t j, const TDoubleArray& cl);
  TDoubleVector SubVector(int64_t i1, int64_t i2) const;
  void SetSubVector(int64_t i1, int64_t i2, const TDoubleArray& Sub);
  TDoubleArray SubMatrix(int32_t i1, int32_t j1, int32_t i2, int32_t j2) const;
  void SetSubMatrix(int32_t i1, int32_t j1, int32_t i2, int32_t j2, const TDoubleArray& Sub);
  void AssignRow(int32_t ToRow, const TDoubleArray& FromMat, int32_t FromRow);
  void AssignColumn(int32_t ToCol, const TDoubleArray& FromMat, int32_t FromCol);
  // The elements k (linear order) for which Picker[k] = i.
  TDoubleVector PickVector(const TNumericArray& Picker, int32_t i) const;
  // All non-missing elements in linear order.
  TDoubleVector ValidVector() const;

  // Matrix algebra: this array times B (empty 0-by-0 when the shapes do not fit), and every
  // element times S.
  TDoubleArray PostMultiplyBy(const TDoubleArray& B) const;
  TDoubleArray ScalarMultiplyBy(long double S) const;

  // Interchange forms for routines that use plain arrays.
  struct TMata {
    uint16_t m = 0;
    uint16_t n = 0;
    std::vector<double> a;  // m n values, row-major
  };
  using realarr2 = std::vector<std::vector<long double>>;  // [0..m][0..n], index 0 unused
  std::vector<double> CoreForm() const;
  void SetCoreForm(const std::vector<double>& core);
  TMata PMataForm() const;
  void SetPMataForm(const TMata& mata);
  void Init_PMata(const TMata& mata);
  realarr2 DynArrForm() const;
  realarr2 ToDynArr2() const { return DynArrForm(); }
  void SetDynArrForm(const realarr2& arr);
  void Init_DynArr2(const realarr2& arr, int32_t i, int32_t j);
  // Builds the array over a foreign block of mm nn doubles without copying; Done_PETArray gives
  // the block back to its owner (the array takes a fresh block of its own).
  void Init_PETArray(double* Mat, int32_t mm, int32_t nn);
  void Done_PETArray();


 protected:
  std::unique_ptr<TArray> Clone() const override { return std::make_unique<TDoubleArray>(*this); }
  std::unique_ptr<TNumericArray> NewSameClass() const override {
    return std::make_unique<TDoubleArray>();
  }
  long double GetE1E(int64_t k) const override { return E1(k); }
  void PutE1E(int64_t k, long double v) override { SetE1(k, static_cast<double>(v)); }
  const double* DoubleCore() const override {
    return fMa.size() >= Length() ? fMa.data() : nullptr;
  }
  void AssignCore() override { fMa.Allocate(Length()); }
  void FreeCore() override { fMa.Free(); }
  void CopyCore(const TArray& arr) override;

  TCoreBlock<double> fMa;
};

class TDoubleMatrix : public TDoubleArray {
 public:
  TDoubleMatrix() = default;
  TDoubleMatrix(int32_t i, int32_t j) { Dim(i, j); }
  const char* ClassName() const override { return "TDoubleMatrix"; }
  // Crout's LU decomposition with implicit partial pivoting of this square matrix. `indx`
  // receives the row permutation, `d` the parity of the interchanges.
  TDoubleMatrix ludcmp(class TSmallVector& indx, double& d) const;
  // Solves A x = bb for the matrix A whose decomposition `a` ludcmp returned.
  TDoubleVector lubksb(const TDoubleMatrix& a, const class TSmallVector& indx,
                       const TDoubleVector& bb) const;

 protected:
  std::unique_ptr<TArray> Clone() const override { return std::make_unique<TDoubleMatrix>(*this); }
  std::unique_ptr<TNumericArray> NewSameClass() const override {
    return std::make_unique<TDoubleMatrix>();
  }
};

class TDoubleVector : public TDoubleArray {
 public:
  TDoubleVector() = default;
  explicit TDoubleVector(int32_t i) { Dim(i, 1); }
  const char* ClassName() const override { return "TDoubleVector"; }
  void Dim(int32_t i) { TArray::Dim(i, 1); }
  void Dim(int32_t i, int32_t j) { TArray::Dim(i, j); }
  void Init(int32_t i) { TArray::Dim(i, 1); }
  // One-based plain form: element 0 carries no value.
  std::vector<long double> ToDynArr() const;
  void Init_DynArr(const std::vector<long double>& arr, int32_t i);
  // Least-squares coefficients of this vector on the columns of A: (A'A)^-1 A'y.
  TDoubleVector RegressOn(const TDoubleMatrix& A) const;

 protected:
  std::unique_ptr<TArray> Clone() const override { return std::make_unique<TDoubleVector>(*this); }
  std::unique_ptr<TNumericArray> NewSameClass() const override {
    return std::make_unique<TDoubleVector>();
  }
};

// A record of the sparse array: zero-based row and column, and the value. A slot is free when all
// three are 0.
struct TSparseDoubleRecord {
  int32_t k = 0;
  int32_t l = 0;
  double v = 0;
};

// A sparse m-by-n array of doubles in a fixed number of record slots. Writing a non-zero value
// to an absent position takes the first free slot; when no slot is free the value is dropped,
// so callers size the array for the most records they can write.
class TSparseDoubleArray : public TFloatArray {
 public:
  TSparseDoubleArray() = default;
  TSparseDoubleArray(int32_t i, int32_t j, int32_t PostN) { Dim(i, j, PostN); }
  const char* ClassName() const override { return "TSparseDoubleArray"; }
  int ElementSize() const override { return 8; }
  int64_t CoreSize() const override { return 16LL * fPostN; }
  void Dim(int32_t i, int32_t j, int32_t PostN);
  int32_t PostN() const { return fPostN; }

  // No bounds check: an absent position reads 0.
  double E(int32_t i, int32_t j) const;
  void SetE(int32_t i, int32_t j, double v);
  double E1(int64_t k) const;
  void SetE1(int64_t k, double v);
  TSparseDoubleRecord* MA() { return fMa.data(); }
  const TSparseDoubleRecord* MA() const { return fMa.data(); }
  void Assign(const TArray& arr) override;

 protected:
  bool GetIsNonZeroRow(int32_t i) const;
  bool GetIsNonZeroColumn(int32_t j) const;
  std::unique_ptr<TArray> Clone() const override {
    return std::make_unique<TSparseDoubleArray>(*this);
  }
  std::unique_ptr<TNumericArray> NewSameClass() const override {
    return std::make_unique<TSparseDoubleArray>();
  }
  long double GetE1E(int64_t k) const override { return E1(k); }
  void PutE1E(int64_t k, long double v) override { SetE1(k, static_cast<double>(v)); }
  void AssignCore() override { fMa.Allocate(fPostN); }
  void FreeCore() override { fMa.Free(); }
  void CopyCore(const TArray& arr) override;

  TCoreBlock<TSparseDoubleRecord> fMa;
  int32_t fPostN = 0;
};

class TIntegerArray : public TNumericArray {
 protected:
  std::string GetE1S(int64_t k) const override;
};

// Integer arrays of element type T: writing a number rounds it to the nearest integer, ties to
// even (16-bit arrays keep the low 16 bits).
template <typename T>
class TTypedIntegerArray : public TIntegerArray {
 public:
  int ElementSize() const override { return sizeof(T); }
  T E(int32_t i, int32_t j) const {
    DimCheck(i, j);
    return fMa[static_cast<int64_t>(i - 1) * fn + (j - 1)];
  }
  void SetE(int32_t i, int32_t j, T Verdi) {
    DimCheck(i, j);
    fMa[static_cast<int64_t>(i - 1) * fn + (j - 1)] = Verdi;
  }
  T E1(int64_t k) const {
    DimCheck1(k);
    return fMa[k - 1];
  }
  void SetE1(int64_t k, T Verdi) {
    DimCheck1(k);
    fMa[k - 1] = Verdi;
  }
  // Writes a number through the rounding rule.
  void SetNumber(int64_t k, long double v) { PutE1E(k, v); }
  T* MA() { return fMa.data(); }
  const T* MA() const { return fMa.data(); }

 protected:
  long double GetE1E(int64_t k) const override { return E1(k); }
  void PutE1E(int64_t k, long double v) override;
  void AssignCore() override { fMa.Allocate(Length()); }
  void FreeCore() override { fMa.Free(); }
  void CopyCore(const TArray& arr) override {
    fMa = static_cast<const TTypedIntegerArray<T>&>(arr).fMa;
  }

  TCoreBlock<T> fMa;
};

#define DMATRIX_LEAF(Class, Base)                                                               \
 public:                                                                                        \
  const char* ClassName() const override { return #Class; }                                     \
                                                                                                \
 protected:                                                                                     \
  std::unique_ptr<TArray> Clone() const override { return std::make_unique<Class>(*this); }    \
  std::unique_ptr<TNumericArray> NewSameClass() const override {                                \
    return std::make_unique<Class>();                                                           \
  }                                                                                             \
                                                                                                \
 public:

class TLongArray : public TTypedIntegerArray<int32_t> {
  DMATRIX_LEAF(TLongArray, TTypedIntegerArray<int32_t>)
  TLongArray() = default;
  TLongArray(int32_t i, int32_t j) { Dim(i, j); }
};

class TLongMatrix : public TLongArray {
  DMATRIX_LEAF(TLongMatrix, TLongArray)
  TLongMatrix() = default;
  TLongMatrix(int32_t i, int32_t j) { TArray::Dim(i, j); }
};

class TLongVector : public TLongArray {
  DMATRIX_LEAF(TLongVector, TLongArray)
  TLongVector() = default;
  explicit TLongVector(int32_t i) { TArray::Dim(i, 1); }
  void Dim(int32_t i) { TArray::Dim(i, 1); }
  void Dim(int32_t i, int32_t j) { TArray::Dim(i, j); }
};

class TSmallArray : public TTypedIntegerArray<int16_t> {
  DMATRIX_LEAF(TSmallArray, TTypedIntegerArray<int16_t>)
  TSmallArray() = default;
  TSmallArray(int32_t i, int32_t j) { Dim(i, j); }
};

class TSmallVector : public TSmallArray {
  DMATRIX_LEAF(TSmallVector, TSmallArray)
  TSmallVector() = default;
  explicit TSmallVector(int32_t i) { TArray::Dim(i, 1); }
  void Dim(int32_t i) { TArray::Dim(i, 1); }
  void Dim(int32_t i, int32_t j) { TArray::Dim(i, j); }
};

#undef DMATRIX_LEAF

// Boolean arrays: text form "TRUE " / "FALSE", five characters each.
class TBooleanArray : public TArray {
 public:
  TBooleanArray() = default;
  TBooleanArray(int32_t i, int32_t j) { Dim(i, j); }
  const char* ClassName() const override { return "TBooleanArray"; }
  int ElementSize() const override { return 1; }
  bool E(int32_t i, int32_t j) const {
    DimCheck(i, j);
    return fMa[static_cast<int64_t>(i - 1) * fn + (j - 1)] != 0;
  }
  void SetE(int32_t i, int32_t j, bool Verdi) {
    DimCheck(i, j);
    fMa[static_cast<int64_t>(i - 1) * fn + (j - 1)] = Verdi ? 1 : 0;
  }
  bool E1(int64_t k) const {
    DimCheck1(k);
    return fMa[k - 1] != 0;
  }
  void SetE1(int64_t k, bool Verdi) {
    DimCheck1(k);
    fMa[k - 1] = Verdi ? 1 : 0;
  }
  std::unique_ptr<TArray> Transpose() const override;
  void ReadFromFile(std::istream& in) override;

 protected:
  std::unique_ptr<TArray> Clone() const override { return std::make_unique<TBooleanArray>(*this); }
  virtual std::unique_ptr<TBooleanArray> NewSameClass() const {
    return std::make_unique<TBooleanArray>();
  }
  std::string GetE1S(int64_t k) const override;
  void PutE1S(int64_t k, const std::string& text) override;
  void AssignCore() override { fMa.Allocate(Length()); }
  void FreeCore() override { fMa.Free(); }
  void CopyCore(const TArray& arr) override { fMa = static_cast<const TBooleanArray&>(arr).fMa; }

  TCoreBlock<uint8_t> fMa;
};

class TBooleanMatrix : public TBooleanArray {
 public:
  TBooleanMatrix() = default;
  TBooleanMatrix(int32_t i, int32_t j) { Dim(i, j); }
  const char* ClassName() const override { return "TBooleanMatrix"; }

 protected:
  std::unique_ptr<TArray> Clone() const override {
    return std::make_unique<TBooleanMatrix>(*this);
  }
  std::unique_ptr<TBooleanArray> NewSameClass() const override {
    return std::make_unique<TBooleanMatrix>();
  }
};

class TBooleanVector : public TBooleanArray {
 public:
  TBooleanVector() = default;
  explicit TBooleanVector(int32_t i) { TArray::Dim(i, 1); }
  const char* ClassName() const override { return "TBooleanVector"; }
  void Dim(int32_t i) { TArray::Dim(i, 1); }
  void Dim(int32_t i, int32_t j) { TArray::Dim(i, j); }

 protected:
  std::unique_ptr<TArray> Clone() const override {
    return std::make_unique<TBooleanVector>(*this);
  }
  std::unique_ptr<TBooleanArray> NewSameClass() const override {
    return std::make_unique<TBooleanVector>();
  }
};

// Row comparisons for the free disposal hull's Pareto filter (inputs are the first n_inp
// elements). SameVector: equal in every element. Dominated(A, B, n_inp): row A dominates row B,
// using no more of any input and producing no less of any output.
bool SameVector(const TDoubleArray& A, const TDoubleArray& B);
bool Dominated(const TDoubleArray& A, const TDoubleArray& B, int32_t n_inp);
