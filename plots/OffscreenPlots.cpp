#include "OffscreenPlots.h"

#include <QApplication>
#include <memory>

#include "PlotCharts.h"
#include "PlotData.h"

std::vector<std::string> DrawRunPlots(TPlotProgram program, const std::vector<std::string>& files,
                                      const std::string& plot_folder) {
  // The charts need a widget application; without one running, make one on the offscreen
  // platform so that no display is needed.
  std::unique_ptr<QApplication> application;
  if (QApplication::instance() == nullptr) {
    static int argc = 3;
    static char name[] = "plots", platform_option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, platform_option, platform, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
  }
  std::vector<TFigure> figures;
  switch (program) {
    case TPlotProgram::kEffscope:
      figures = EffscopeFigures("", files);
      break;
    case TPlotProgram::kProdshift:
      figures = ProdshiftFigures("", files);
      break;
    case TPlotProgram::kEffcompare:
      if (!files.empty()) figures = EffcompareFigures(files.front());
      break;
  }
  return WriteFigures(figures, plot_folder);
}
