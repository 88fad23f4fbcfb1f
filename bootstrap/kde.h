// Kernel density smoothing of efficiency scores: a Gaussian kernel density on a fixed grid, with
// the scores reflected about 1 so that no mass leaks above full efficiency, turned into an
// inverse-distribution table from which each pseudo-efficiency is one uniform table lookup.
#pragma once

#include <cstdint>
#include <vector>

#include "bootstrap/BootForm.h"
#include "bootstrap/Random.h"
#include "dmatrix/Dmatrix.h"

// The density the smoother draws from, at the points `at`: the Gaussian kernel with TKDE's
// bandwidth over TKDE's working sample of Data. With Reflection the density is folded at 1: twice
// the working sample's density at points up to 1 and zero above, so that it integrates to 1 over
// scores bounded by 1. All zeros when the scores have no spread.
std::vector<double> KernelDensity(const TDoubleVector& Data, double SmoothingParam,
                                  bool Reflection, const std::vector<double>& at);

class TKDE {
 public:
  // The number of grid points of the density and of entries in the draw table.
  static constexpr int32_t kGridPoints = 1000;
  static constexpr int32_t kTableSize = 10000;

  // Builds the draw table from the finite elements of Data (a score that is not a finite number,
  // a failed or infeasible unit, stays out). Working sample X: the scores and, with Reflection,
  // their mirror images 2 - score (L values). Bandwidth h = SmoothingParam * sd(X) / L^0.2 (sample
  // standard deviation). Grid: 1000 equal steps from min(X) - 0.2 sd to max(X) + 0.2 sd; density
  // f(x) = mean K((x - X_j) / h) / h with the standard normal K; table entry i is the first grid
  // point whose running sum of f, scaled to 10000 at its maximum, reaches i. Zero spread (all
  // scores equal, for example all 1) makes h 0: every entry is then the common value. Core and
  // RandomArraySize are stored only: the kernel is always Gaussian and the table has 10000
  // entries.
  TKDE(const TDoubleVector& Data, double SmoothingParam, bool Reflection, KernelCoreType Core,
       int32_t RandomArraySize);
  static TKDE CreateHomogenous(const TDoubleVector& Data, double SmoothingParam, bool Reflection,
                               KernelCoreType Core, int32_t RandomArraySize) {
    return TKDE(Data, SmoothingParam, Reflection, Core, RandomArraySize);
  }

  // Overwrites every element of Drawn with an independent draw from `random`: a table entry,
  // reflected to 2 - v when it exceeds 1 (with reflection). A draw at or below 0 (possible when
  // the grid reaches below zero) would make negative or infinite pseudo data, so it is drawn
  // again. Requires CanDraw().
  void DrawRandom(TDoubleVector& Drawn, TRandomGenerator& random) const;
  // True when some table entry gives a positive draw (false only for scores at or below 0).
  bool CanDraw() const { return can_draw_; }

  const std::vector<double>& FRandomDrawArray() const { return table_; }
  double FSmoothingParam() const { return smoothing_; }
  bool FReflection() const { return reflection_; }
  KernelCoreType FCore() const { return core_; }
  int32_t FRandomArraySize() const { return requested_size_; }
  // The working sample's bandwidth, standard deviation and grid ends.
  double Bandwidth() const { return h_; }
  double SampleSD() const { return s_; }
  double GridLow() const { return grid_low_; }
  double GridHigh() const { return grid_high_; }
  int32_t SampleLength() const { return sample_length_; }

 private:
  double Reflect(double v) const { return reflection_ && v > 1 ? 2 - v : v; }

  double smoothing_;
  bool reflection_;
  KernelCoreType core_;
  int32_t requested_size_;
  std::vector<double> table_;
  double h_ = 0, s_ = 0, grid_low_ = 0, grid_high_ = 0;
  int32_t sample_length_ = 0;
  bool can_draw_ = false;
};
