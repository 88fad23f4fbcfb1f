#include "plots/OffscreenPlots.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "plots/PlotCharts.h"
#include "plots/PlotData.h"

#if defined(__unix__)
#include <unistd.h>
#endif

namespace {

// Qt wants a private runtime folder (XDG_RUNTIME_DIR) and, without one, warns on stderr and
// falls back to a shared path under /tmp. When the variable is unset, this gives the drawing a
// fresh folder only this user may enter (mkdtemp makes it 0700), and removes it and unsets the
// variable again afterwards. A runtime folder the session already has is left alone.
class TPrivateRuntimeFolder {
 public:
  TPrivateRuntimeFolder() {
#if defined(__unix__)
    if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    std::string pattern =
        ((error ? std::filesystem::path("/tmp") : temp) / "effplots-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    if (setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1) != 0) Remove();
#endif
  }
  ~TPrivateRuntimeFolder() { Remove(); }
  TPrivateRuntimeFolder(const TPrivateRuntimeFolder&) = delete;
  TPrivateRuntimeFolder& operator=(const TPrivateRuntimeFolder&) = delete;

 private:
  void Remove() {
    if (folder_.empty()) return;
#if defined(__unix__)
    unsetenv("XDG_RUNTIME_DIR");
#endif
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }

  std::string folder_;
};

}  // namespace

std::vector<std::string> DrawRunPlots(TPlotProgram program, const std::vector<std::string>& files,
                                      const std::string& plot_folder) {
  // The charts need a widget application; without one running, make one on the offscreen
  // platform so that no display is needed. The runtime folder outlives the application.
  std::unique_ptr<TPrivateRuntimeFolder> runtime;
  std::unique_ptr<QApplication> application;
  if (QApplication::instance() == nullptr) {
    runtime = std::make_unique<TPrivateRuntimeFolder>();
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
