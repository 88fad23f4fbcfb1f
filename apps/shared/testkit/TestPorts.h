// Message ports for tests of runs: they record what a run says and stand in for a user.
#pragma once

#include <string>

#include "dmatrix/UserPort.h"

// A recording port that asks to cancel once the progress bar of the iterations (the model line
// "Running bootstrap iterations") has reached `cancel_at`: a user who presses Cancel after that
// many iterations, for tests of a cancelled run. With `cancel_at` 0 it asks at once, during the
// preparation too.
class TCancelPort : public TRecordingPort {
 public:
  explicit TCancelPort(int cancel_at) : cancel_at_(cancel_at) {}
  void SetProgressModelLine(const std::string& text) override {
    iterating_ = text == "Running bootstrap iterations";
  }
  void SetProgressBar(int position, int maximum) override {
    (void)maximum;
    if (iterating_) position_ = position;
  }
  bool CancelRequested() override { return position_ >= cancel_at_; }

 private:
  int cancel_at_;
  bool iterating_ = false;
  int position_ = 0;
};
