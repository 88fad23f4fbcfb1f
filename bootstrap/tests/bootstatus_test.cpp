#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bootstrap/BootStatusU.h"
#include "dmatrix/UserPort.h"

namespace {

// Records every progress call as one line of text, and reports a cancel request on demand.
class TProgressRecorder : public TRecordingPort {
 public:
  void ShowProgress(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
  void SetProgressModelLine(const std::string& text) override { calls.push_back("model " + text); }
  void SetProgressIterationLine(const std::string& text) override {
    calls.push_back("iteration " + text);
  }
  void SetProgressBar(int position, int maximum) override {
    calls.push_back("bar " + std::to_string(position) + "/" + std::to_string(maximum));
  }
  bool CancelRequested() override { return cancel_requested; }
  std::vector<std::string> calls;
  bool cancel_requested = false;
};

// A consumer's run must reach the display in order; showing the display must send the lines set
// while it was hidden, so a display that ignores hidden updates still starts up to date.
TEST(BootStatus, ARunReachesTheProgressDisplay) {
  TProgressRecorder port;
  TScopedUserPort scoped(&port);
  TBootStatus status;
  EXPECT_EQ(status.ModelLine(), "Bootstrapping model ");
  EXPECT_FALSE(status.Visible());

  status.SetModelLine("Running bootstrap iterations");
  status.SetBarMax(2);
  status.Show();
  for (int i = 1; i <= 2; ++i) {
    status.SetIterationLine("Iteration: " + std::to_string(i) + "/2");
    status.SetBarPosition(i);
  }
  status.Hide();
  EXPECT_THAT(port.calls,
              ::testing::ElementsAre("model Running bootstrap iterations", "bar 0/2", "show",
                                     "model Running bootstrap iterations", "iteration ", "bar 0/2",
                                     "iteration Iteration: 1/2", "bar 1/2",
                                     "iteration Iteration: 2/2", "bar 2/2", "hide"));
  EXPECT_FALSE(status.Visible());
  EXPECT_EQ(status.IterationLine(), "Iteration: 2/2");
  EXPECT_EQ(status.BarPosition(), 2);
  EXPECT_EQ(status.BarMax(), 2);
}

// A cancel, whether from the Cancel command or from the display, must hold until the display is
// shown again and then be cleared, so one cancelled run does not cancel the next.
TEST(BootStatus, CancelHoldsUntilShownAgain) {
  TProgressRecorder port;
  TScopedUserPort scoped(&port);
  TBootStatus status;

  status.Show();
  EXPECT_FALSE(status.Cancelled());
  status.Cancel();
  EXPECT_TRUE(status.Cancelled());
  status.Hide();
  EXPECT_TRUE(status.Cancelled());
  status.Show();
  EXPECT_FALSE(status.Cancelled());

  port.cancel_requested = true;
  EXPECT_TRUE(status.Cancelled());
  port.cancel_requested = false;
  status.Hide();
  EXPECT_TRUE(status.Cancelled()) << "a request seen while shown must be kept";
  status.Show();
  EXPECT_FALSE(status.Cancelled());

  status.Hide();
  port.cancel_requested = true;
  EXPECT_FALSE(status.Cancelled()) << "a hidden display cannot be cancelled";
}

}  // namespace
