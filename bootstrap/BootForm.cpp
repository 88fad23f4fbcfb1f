/*
 * Holds the program-wide bootstrap record and refills it in one pass from the window's values.
 * Each field is set from its TBootstrapSettings counterpart, with ranges clamped and indexes
 * turned into enumerators.
 */
#include "bootstrap/BootForm.h"

#include <algorithm>
#include <cmath>

TBootParameters BootParams;

void BootParamInit(const TBootstrapSettings& settings) {
  BootParams.SubSample = settings.Procedure == 0;
  BootParams.Homogenous = settings.Procedure == 1;
  BootParams.Heterogenous = false;
  // The index is checked before the cast because PutBootstrapRecord indexes kKernelCoreNames with
  // the stored kernel, so an unchecked value such as 9 would read past that list.
  const bool known_kernel = settings.KernelCore >= 0 &&
                            settings.KernelCore < static_cast<int32_t>(kKernelCoreNames.size());
  BootParams.KernelCore =
      known_kernel ? static_cast<KernelCoreType>(settings.KernelCore) : Gaussian;
  BootParams.KernelArraySize = kKernelArraySize;
  BootParams.Smoothing = std::clamp(settings.SmoothingPercent, kMinPercent, kMaxPercent) / 100.0;
  BootParams.SampleShare =
      std::clamp(settings.SampleSharePercent, kMinPercent, kMaxPercent) / 100.0;
  BootParams.Iterations = std::clamp(settings.Iterations, kMinIterations, kMaxIterations);
  BootParams.FullReport = settings.FullIterationResults;
  BootParams.DrawFiles = settings.DrawFiles;
  BootParams.Smoother = settings.Smoother == 1 ? TSmoother::SimarWilson : TSmoother::Table;
  BootParams.Bandwidth = settings.Bandwidth == 1   ? TBandwidthRule::CrossValidation
                         : settings.Bandwidth == 2 ? TBandwidthRule::Given
                                                   : TBandwidthRule::Rule;
  // A NaN passes through std::clamp unchanged, so non-finite input is caught first; +inf therefore
  // gives kMinBandwidth, not 10.
  BootParams.GivenBandwidth =
      std::isfinite(settings.GivenBandwidth)
          ? std::clamp(settings.GivenBandwidth, kMinBandwidth, kMaxBandwidth)
          : kMinBandwidth;
  BootParams.IntervalScale =
      settings.IntervalScale == 1 ? TIntervalScale::Reciprocal : TIntervalScale::Score;
}
