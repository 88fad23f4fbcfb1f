// The progress state of a bootstrap run ("Bootstrapping"): a model line, an iteration line, a
// progress bar and a cancel flag. The state is kept here and every change is forwarded to the
// progress display of the installed user port, so the same run drives a window, a terminal line
// or a test recorder. The progress window is apps/shared/gui/BootStatusDlg.h.
#pragma once

#include <cstdint>
#include <string>

class TBootStatus {
 public:
  // The model line before any consumer sets it.
  static constexpr const char* kInitialModelLine = "Bootstrapping model ";

  const std::string& ModelLine() const { return model_line_; }
  void SetModelLine(const std::string& text);
  const std::string& IterationLine() const { return iteration_line_; }
  void SetIterationLine(const std::string& text);
  // The bar runs from 0 to BarMax; consumers set the maximum to the iteration count and the
  // position to the current iteration.
  int32_t BarMax() const { return bar_max_; }
  void SetBarMax(int32_t maximum);
  int32_t BarPosition() const { return bar_position_; }
  void SetBarPosition(int32_t position);

  // Shows the display without blocking and clears the cancel flag; the current lines and bar are
  // sent again so that a display that ignored them while hidden starts up to date.
  void Show();
  void Hide();
  bool Visible() const { return visible_; }

  // The "Cancel" command (also the Escape key): sets the flag; the display stays open.
  void Cancel() { cancelled_ = true; }
  // True once Cancel was given, or the port reported a cancel request, since the display was last
  // shown. A request the port reports while the display is visible is kept after it is hidden.
  bool Cancelled();

 private:
  std::string model_line_ = kInitialModelLine;
  std::string iteration_line_;
  int32_t bar_max_ = 100;
  int32_t bar_position_ = 0;
  bool visible_ = false;
  bool cancelled_ = false;
};

// The program's one progress state, created hidden on first use.
TBootStatus& BootStatus();
