// The bootstrap settings: the program-wide record every bootstrap consumer copies when it is
// created, the values of the settings window that fills it, and the step from one to the other.
// The window itself is apps/shared/gui/BootstrapForm.h.
#pragma once

#include <array>
#include <cstdint>

// The kernel chosen for smoothing efficiency scores (one byte, ordinal 0 to 6).
enum KernelCoreType : uint8_t {
  Biweight,
  Cosine,
  Epanechnikov,
  Gaussian,
  Parazen,
  Rectangular,
  Triangular
};

// The scale types (fdh, vrs, nirs, crs), defined with the efficiency models. The bootstrap
// settings only carry a field of this type, so the opaque declaration is enough here.
enum TStype : uint8_t;

// How the smoothed bootstrap draws its pseudo-efficiencies: from the inverse-distribution table
// of the kernel estimate (Table), or from the reflected kernel estimate itself, a resampled score
// or its mirror image plus bandwidth times a normal deviate, shrunk to the scores' variance and
// folded at 1 (SimarWilson).
enum class TSmoother : uint8_t { Table, SimarWilson };
// The bandwidth of the SimarWilson smoother: the robust normal-reference rule or least-squares
// cross-validation over the inefficient units' scores and their mirror images (both rescaled to
// the whole sample), or a bandwidth the user gives.
enum class TBandwidthRule : uint8_t { Rule, CrossValidation, Given };
// The scale on which bias, corrected estimate and interval of a radial efficiency are taken: the
// scores as written (E <= 1) or their reciprocals (1/E >= 1), turned back to scores.
enum class TIntervalScale : uint8_t { Score, Reciprocal };

// The command-line words of the choices above, in enumeration order.
inline constexpr std::array<const char*, 2> kSmootherWords = {"table", "simar-wilson"};
inline constexpr std::array<const char*, 2> kIntervalScaleWords = {"score", "reciprocal"};
// The window's captions of the same choices.
inline constexpr std::array<const char*, 2> kSmootherNames = {"Table", "Simar-Wilson"};
inline constexpr std::array<const char*, 3> kBandwidthNames = {"Rule", "Cross-validation", "Given"};
inline constexpr std::array<const char*, 2> kIntervalScaleNames = {"Score", "Reciprocal"};
// The range of a bandwidth the user gives.
inline constexpr double kMinBandwidth = 1e-6;
inline constexpr double kMaxBandwidth = 10.0;

// The size of the kernel smoother's random-draw table.
inline constexpr int32_t kKernelArraySize = 10000;

// The bootstrap settings, copied by value: a consumer takes a private copy when it is created, so
// later changes of BootParams do not reach objects already built. A default record holds the
// settings in force before the user ever changes them.
struct TBootParameters {
  // The homogeneous smoothed bootstrap is selected.
  bool Homogenous = true;
  // Reserved for a heterogeneous bootstrap; nothing sets it.
  bool Heterogenous = false;
  // The subsample bootstrap is selected.
  bool SubSample = false;
  KernelCoreType KernelCore = Gaussian;
  int32_t KernelArraySize = kKernelArraySize;
  // Smoothing factor ("Smoothing in %" / 100).
  double Smoothing = 1.0;
  // Share of the reference units drawn in a subsample ("Sample share in %" / 100).
  double SampleShare = 0.9;
  int32_t Iterations = 2000;
  // Declared only: nothing in the suite sets or reads the next three fields; they stay zero.
  TStype ScaleAssumption{};
  bool TimeIndependent = false;
  bool PairTimeDependency = false;
  // Also write the per-iteration report file of each bootstrap report.
  bool FullReport = false;
  // Write the projected reference set ("RadialSet.csv") and every pseudo-efficiency drawn
  // ("RandomTheta.csv") of the smoothed bootstrap; FullReport writes them too.
  bool DrawFiles = false;
  // The smoothed bootstrap's smoother and, for SimarWilson, its bandwidth (GivenBandwidth with
  // TBandwidthRule::Given); Smoothing scales the bandwidth of either.
  TSmoother Smoother = TSmoother::Table;
  TBandwidthRule Bandwidth = TBandwidthRule::Rule;
  double GivenBandwidth = 0.1;
  // The scale of the radial efficiencies' bias, corrected estimates and intervals.
  TIntervalScale IntervalScale = TIntervalScale::Score;

  bool operator==(const TBootParameters&) const = default;
};

// The program-wide bootstrap settings. They hold the defaults from program start and change only
// through BootParamInit.
extern TBootParameters BootParams;

// The ranges of the settings window's spin fields.
inline constexpr int32_t kMinIterations = 20;
inline constexpr int32_t kMaxIterations = 10000;
inline constexpr int32_t kMinPercent = 1;
inline constexpr int32_t kMaxPercent = 1000;

// The choices of the settings window, in index order.
inline constexpr std::array<const char*, 2> kProcedureNames = {"Subsample bootstrap",
                                                               "Homogenous smoothed bootstrap"};
inline constexpr std::array<const char*, 7> kKernelCoreNames = {
    "Biweight", "Cosine", "Epanechnikov", "Gaussian", "Parazen", "Rectangular", "Triangular"};

// The values of the bootstrap settings window ("Bootstrap"), with the window's defaults. A front
// end keeps one of these for the life of the program, edits it while the window is open, and
// hands it to BootParamInit when the user presses "Close"; dismissing the window any other way
// leaves BootParams as it was.
struct TBootstrapSettings {
  // "Procedure": 0 = "Subsample bootstrap", 1 = "Homogenous smoothed bootstrap".
  int32_t Procedure = 1;
  // "Iterations", kMinIterations to kMaxIterations.
  int32_t Iterations = 2000;
  // "Sample share in %", kMinPercent to kMaxPercent.
  int32_t SampleSharePercent = 90;
  // "Smoothing in %", kMinPercent to kMaxPercent.
  int32_t SmoothingPercent = 100;
  // "Kernel Core": an index into kKernelCoreNames. The window shows the choice disabled, so it
  // stays at "Gaussian".
  int32_t KernelCore = Gaussian;
  // "Full Iteration Results".
  bool FullIterationResults = false;
  // "Draw Files".
  bool DrawFiles = false;
  // "Smoother": an index into kSmootherNames.
  int32_t Smoother = 0;
  // "Bandwidth": an index into kBandwidthNames, and the bandwidth given with "Given".
  int32_t Bandwidth = 0;
  double GivenBandwidth = 0.1;
  // "Interval scale": an index into kIntervalScaleNames.
  int32_t IntervalScale = 0;
  // "Seed": 0 = from the clock. It goes to the run's record (TRunContext::Seed), not to
  // BootParams: the seed belongs to a run.
  uint32_t Seed = 0;
};

// Copies the window's settings into BootParams: SubSample = (Procedure = 0), Homogenous =
// (Procedure = 1), Heterogenous = false, KernelCore = the chosen index, KernelArraySize = 10000,
// Smoothing and SampleShare = their percentages / 100, Iterations, FullReport and DrawFiles as
// chosen, and the smoother, bandwidth and interval scale. The declared-only fields are left as
// they are. Values outside the spin fields' ranges
// are brought to the nearest bound, as the spin fields themselves do; a kernel index outside the
// list selects Gaussian, the kernel the smoother always uses; a smoother, bandwidth or scale index
// outside its list selects the first choice, and a given bandwidth is brought into
// [kMinBandwidth, kMaxBandwidth].
void BootParamInit(const TBootstrapSettings& settings);
