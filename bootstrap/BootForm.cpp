#include "bootstrap/BootForm.h"

#include <algorithm>

TBootParameters BootParams;

void BootParamInit(const TBootstrapSettings& settings) {
  BootParams.SubSample = settings.Procedure == 0;
  BootParams.Homogenous = settings.Procedure == 1;
  BootParams.Heterogenous = false;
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
}
