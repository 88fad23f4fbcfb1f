// The bootstrap reference fronts: for each bootstrap iteration a pseudo reference set against
// which a consumer re-estimates its efficiency models. Two procedures:
//  - the homogeneous smoothed bootstrap: every reference unit is projected radially onto the
//    estimated frontier and pushed back off it by a pseudo-efficiency drawn from the smoothed
//    distribution of the estimated efficiencies;
//  - the subsample bootstrap: a random subset, drawn without replacement, of the reference units
//    with their observed data.
// Every random number of every iteration is drawn in Prepare, in iteration order, from one
// generator; asking for iteration i afterwards only assembles its set, into a dataset the caller
// owns, so that iterations can be assembled and solved side by side.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bootstrap/BootForm.h"
#include "bootstrap/Random.h"
#include "bootstrap/ReflectedKernel.h"
#include "bootstrap/kde.h"
#include "dmatrix/Dmatrix.h"
#include "models/DeaLP.h"

// The progress of a preparation: what is being done ("Drawing pseudo-efficiencies"), the steps
// done and their total. Returns false to stop the preparation (a cancel).
using TPrepareProgress = std::function<bool(const std::string& what, int64_t done, int64_t total)>;

class TBootFront {
 public:
  // Copies the settings; nothing else.
  explicit TBootFront(const TBootParameters& Param) : Par(Param) {}

  // Draws everything, once (a second call does nothing). Eff[i] is the efficiency of the unit in
  // row i of Original, estimated with orientation sOrient; Original's first mNet rows are the
  // reference units; fixedVar flags the fixed (never scaled) columns; the first n_inpVar columns
  // are inputs. The homogeneous procedure smooths every finite element of Eff and leaves the
  // reference units whose efficiency is not a finite number out of every pseudo set. With
  // FullReport or DrawFiles it writes "RadialSet.csv" and "RandomTheta.csv" into the current
  // folder (EInOutError when it cannot), or, with a `label`, "RadialSet " + label + ".csv" and
  // "RandomTheta " + label + ".csv", so that the generators of several sets each keep their files.
  // The subsample procedure draws SampleSize distinct units per iteration; a size below 1 or not
  // below the number of units is a programming error here (callers check SampleShareProblem
  // first).
  // `progress`, when given, hears of every iteration's draws and of every line of RandomTheta
  // written; when it returns false the preparation stops at once (a file being written is
  // removed) and Prepare returns false: the generator must then not be asked for iterations.
  // Returns true when the preparation is complete.
  bool Prepare(const TDoubleVector& Eff, const TDataset& Original, int32_t n_inpVar,
               const TLongVector& fixedVar, TStype stype, TSorient sOrient,
               TRandomGenerator& random, const std::string& label = {},
               const TPrepareProgress& progress = {});
  bool Prepared() const { return fPrepared; }

  // Iteration i's pseudo reference set (1 <= i <= Iterations), written into `front`.
  void GetFrontSet(int32_t i, TDataset& front) const;
  // The pseudo units of the projected set scaled by the pseudo-efficiencies theta.
  void CalcHomogenousObsMat(const TDoubleVector& BootRandomTheta, TDataset& front) const;
  // Rows of the reference units in iteration i's subsample, in ascending unit order.
  void CalcSubSampleObsMat(int32_t i, TDataset& front) const;
  // The reference units (those with a finite efficiency) projected onto the estimated frontier:
  // non-fixed inputs times E (input and cost orientation) or non-fixed outputs divided by E
  // (output orientation); the additive orientation changes nothing.
  TDataset RadialMappedSet() const;

  // Replaces pseudo-efficiencies drawn in Prepare (smoothed procedure): draws[k - 1][j - 1] for
  // iteration k and unit j of RadialSet, where `use` says so; for a consumer that draws some
  // units jointly with other generators' units. With FullReport or DrawFiles "RandomTheta.csv"
  // (with `label`) is written again.
  void ReplaceDraws(const std::vector<std::vector<double>>& draws, const std::vector<bool>& use,
                    const std::string& label = {});

  // The subsample size: round(n * share), ties to even.
  static int32_t SubSampleSize(int32_t n, double share);
  // The fewest units a subsample of data with n_var inputs and outputs may hold:
  // max(10, n_var + 1). Fewer units leave most of them efficient by default, and the estimates
  // say nothing about the frontier.
  static int32_t MinSubSampleSize(int32_t n_var) { return std::max(10, n_var + 1); }
  // A message when the subsample of n reference units with this share would hold fewer than
  // MinSubSampleSize(n_var) units or every unit (every iteration would be the data itself);
  // empty when the share is usable.
  static std::string SampleShareProblem(int32_t n, double share, int32_t n_var);

  // Everything GetFrontSet needs, as bytes, and a generator made from them: another process
  // assembles the same iterations from what this one prepared and drew, with no draw of its own.
  // Restore raises std::runtime_error on bytes that end early.
  std::string SavePrepared() const;
  void RestorePrepared(const std::string& bytes);

  // The files Prepare wrote, and the files it writes with these settings and `label`.
  const std::vector<std::string>& FilesWritten() const { return files_written_; }
  std::vector<std::string> FileNames(const std::string& label = {}) const;
  int32_t SampleSize() const { return fSampleSize; }
  const TDataset& RadialSet() const { return fRadialSet; }
  const TDataset& Original_Ref_Data() const { return fOriginal; }
  // The efficiency the generator smoothed for unit j of RadialSet (1-based).
  double UnitEfficiency(int32_t j) const { return E.E1(j); }
  // All pseudo-efficiencies: row k = iteration k, one column per unit of RadialSet.
  const TDataset& RandomMatrix() const { return fRandomMatrix; }
  const TBooleanMatrix& Samples() const { return fSamples; }
  // The smoother of the homogeneous procedure: the table smoother, or with
  // TSmoother::SimarWilson the reflected kernel drawn from directly.
  const std::optional<TKDE>& KDE() const { return fKDE; }
  const std::optional<TReflectedKernel>& Kernel() const { return fKernel; }
  // The bandwidth the smoother used (0 before Prepare or without smoothing).
  double SmootherBandwidth() const {
    return fKernel ? fKernel->Bandwidth() : fKDE ? fKDE->Bandwidth() : 0.0;
  }

  const TBootParameters Par;

 private:
  // Writes RandomMatrix to `file_name` in the CSV layout with its descriptive rows, telling
  // `go_on` of every iteration's line; false, with the file removed, when it asks to stop.
  bool WriteDraws(const std::string& file_name, const TPrepareProgress& go_on) const;
  TStype fsType = vrs;
  TSorient fSOrient = inp;
  TLongVector fixed;
  int32_t n_inp = 0;
  int32_t fSampleSize = 0;
  TBooleanMatrix fSamples;
  TDoubleVector E;
  bool fPrepared = false;
  std::optional<TKDE> fKDE;
  std::optional<TReflectedKernel> fKernel;
  TDataset fOriginal;
  TDataset fRadialSet;
  TDataset fRandomMatrix;
  std::vector<std::string> files_written_;
};
