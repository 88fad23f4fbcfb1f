/*
 * Keeps the progress state in this object and pushes each change at once to whatever user port is
 * installed at that moment. Show resends the current lines and bar. Cancelled asks the port only
 * while the display is visible, and keeps a reported request until the next Show clears it.
 */
#include "bootstrap/BootStatusU.h"

#include "dmatrix/UserPort.h"

void TBootStatus::SetModelLine(const std::string& text) {
  model_line_ = text;
  UserPort().SetProgressModelLine(model_line_);
}

void TBootStatus::SetIterationLine(const std::string& text) {
  iteration_line_ = text;
  UserPort().SetProgressIterationLine(iteration_line_);
}

void TBootStatus::SetBarMax(int32_t maximum) {
  bar_max_ = maximum;
  UserPort().SetProgressBar(bar_position_, bar_max_);
}

void TBootStatus::SetBarPosition(int32_t position) {
  bar_position_ = position;
  UserPort().SetProgressBar(bar_position_, bar_max_);
}

void TBootStatus::Show() {
  cancelled_ = false;
  visible_ = true;
  TUserPort& port = UserPort();
  port.ShowProgress(true);
  port.SetProgressModelLine(model_line_);
  port.SetProgressIterationLine(iteration_line_);
  port.SetProgressBar(bar_position_, bar_max_);
}

void TBootStatus::Hide() {
  visible_ = false;
  UserPort().ShowProgress(false);
}

bool TBootStatus::Cancelled() {
  // Once the flag is set, later calls skip the port entirely; a hidden display never asks it.
  if (visible_ && !cancelled_ && UserPort().CancelRequested()) cancelled_ = true;
  return cancelled_;
}

TBootStatus& BootStatus() {
  static TBootStatus status;
  return status;
}
