/*
 * Edits a caller-owned TBootstrapSettings in a dialog. Load copies the settings into the fields,
 * and Apply copies the fields back. Only the Close button applies, so Escape or the close box
 * leave the settings untouched, and showEvent reloads them the next time. Load turns stored
 * indexes that the combo boxes cannot show into their first entry. One shared rule enables the
 * bandwidth fields from the smoother and bandwidth choices, and Load repeats it directly.
 * BootParamInit runs on the settings once at construction and again after every Apply.
 */
#include "shared/gui/BootstrapForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>
#include <limits>

namespace {

// An integer spin box limited to [minimum, maximum]; Qt clamps any value set outside that range.
QSpinBox* RangeField(int minimum, int maximum) {
  auto* field = new QSpinBox;
  field->setRange(minimum, maximum);
  return field;
}

}  // namespace

TBootstrapForm::TBootstrapForm(TBootstrapSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle("Bootstrap");

  auto* procedure = new QGroupBox("Procedure");
  subsample_ = new QRadioButton(kProcedureNames[0]);
  smoothed_ = new QRadioButton(kProcedureNames[1]);
  auto* procedure_layout = new QVBoxLayout(procedure);
  procedure_layout->addWidget(subsample_);
  procedure_layout->addWidget(smoothed_);

  auto* general = new QGroupBox("General parameters");
  iterations_ = RangeField(kMinIterations, kMaxIterations);
  // A double box with no decimals holds the whole uint32 range. QSpinBox takes int, whose maximum
  // of 2147483647 is below 4294967295.
  seed_ = new QDoubleSpinBox;
  seed_->setDecimals(0);
  seed_->setRange(0, std::numeric_limits<uint32_t>::max());
  seed_->setToolTip(
      "0 takes a new seed from the clock at every run; any other seed gives the "
      "same draws, and the same results, every time");
  auto* general_layout = new QFormLayout(general);
  general_layout->addRow("Iterations", iterations_);
  general_layout->addRow("Seed", seed_);
  general_layout->addRow("", new QLabel("0 = from the clock"));
  interval_scale_ = new QComboBox;
  for (const char* name : kIntervalScaleNames) interval_scale_->addItem(name);
  interval_scale_->setToolTip(
      "The scale on which the bias, corrected estimate and interval of each radial efficiency "
      "are taken: the scores as written (E <= 1) or their reciprocals (1/E >= 1), turned back "
      "to scores");
  general_layout->addRow("Interval scale", interval_scale_);

  auto* subsample = new QGroupBox("Subsample parameters");
  sample_share_ = RangeField(kMinPercent, kMaxPercent);
  auto* subsample_layout = new QFormLayout(subsample);
  subsample_layout->addRow("Sample share in %", sample_share_);

  auto* smoothing = new QGroupBox("Smoothing parameters");
  smoothing_ = RangeField(kMinPercent, kMaxPercent);
  kernel_core_ = new QComboBox;
  for (const char* name : kKernelCoreNames) kernel_core_->addItem(name);
  // The smoother always uses the Gaussian kernel: the choice is shown, not offered.
  kernel_core_->setEnabled(false);
  smoother_ = new QComboBox;
  for (const char* name : kSmootherNames) smoother_->addItem(name);
  smoother_->setToolTip(
      "Table: a draw table of the kernel estimate over all scores. Simar-Wilson: the reflected "
      "kernel estimate drawn from directly, with the variance correction and a bandwidth from "
      "the inefficient units' scores");
  bandwidth_ = new QComboBox;
  for (const char* name : kBandwidthNames) bandwidth_->addItem(name);
  bandwidth_->setToolTip(
      "Simar-Wilson's bandwidth: the robust normal-reference rule, least-squares "
      "cross-validation, or the bandwidth given below");
  given_bandwidth_ = new QDoubleSpinBox;
  given_bandwidth_->setDecimals(6);
  given_bandwidth_->setRange(kMinBandwidth, kMaxBandwidth);
  given_bandwidth_->setSingleStep(0.01);
  auto* smoothing_layout = new QFormLayout(smoothing);
  smoothing_layout->addRow("Smoothing in %", smoothing_);
  smoothing_layout->addRow("Kernel Core", kernel_core_);
  smoothing_layout->addRow("Smoother", smoother_);
  smoothing_layout->addRow("Bandwidth", bandwidth_);
  smoothing_layout->addRow("Given bandwidth", given_bandwidth_);
  // The bandwidth choice belongs to the Simar-Wilson smoother, the number to "Given".
  auto enable = [this] {
    const bool simar_wilson = smoother_->currentIndex() == 1;
    bandwidth_->setEnabled(simar_wilson);
    given_bandwidth_->setEnabled(simar_wilson && bandwidth_->currentIndex() == 2);
  };
  connect(smoother_, &QComboBox::currentIndexChanged, this, enable);
  connect(bandwidth_, &QComboBox::currentIndexChanged, this, enable);

  auto* reports = new QGroupBox("Reports");
  full_results_ = new QCheckBox("Full Iteration Results");
  draw_files_ = new QCheckBox("Draw Files");
  draw_files_->setToolTip(
      "Write the reference units projected onto the frontier (RadialSet.csv) and every "
      "pseudo-efficiency drawn (RandomTheta.csv) of the smoothed bootstrap; Full Iteration "
      "Results writes them too");
  auto* reports_layout = new QVBoxLayout(reports);
  reports_layout->addWidget(full_results_);
  reports_layout->addWidget(draw_files_);

  auto* buttons = new QDialogButtonBox;
  close_ = buttons->addButton("Close", QDialogButtonBox::AcceptRole);
  close_->setDefault(true);
  connect(close_, &QPushButton::clicked, this, [this] {
    // Apply runs before accept, so the settings already hold the fields' values when the dialog
    // reports acceptance.
    Apply();
    accept();
  });

  // Two columns, so that the window fits a low screen.
  auto* layout = new QGridLayout(this);
  // Procedure, general and subsample fill rows 0 to 2 of the left column. Smoothing spans rows 0
  // and 1 on the right, above reports, and the buttons span both columns in row 3.
  layout->addWidget(procedure, 0, 0);
  layout->addWidget(general, 1, 0);
  layout->addWidget(subsample, 2, 0);
  layout->addWidget(smoothing, 0, 1, 2, 1);
  layout->addWidget(reports, 2, 1);
  layout->addWidget(buttons, 3, 0, 1, 2);

  // The fields are filled before BootParamInit runs on the settings as given.
  Load();
  BootParamInit(settings_);
}

void TBootstrapForm::showEvent(QShowEvent* event) {
  // Values changed and then dismissed the last time are not kept.
  Load();
  QDialog::showEvent(event);
}

void TBootstrapForm::Load() {
  (settings_.Procedure == 0 ? subsample_ : smoothed_)->setChecked(true);
  iterations_->setValue(settings_.Iterations);
  sample_share_->setValue(settings_.SampleSharePercent);
  smoothing_->setValue(settings_.SmoothingPercent);
  kernel_core_->setCurrentIndex(settings_.KernelCore);
  full_results_->setChecked(settings_.FullIterationResults);
  draw_files_->setChecked(settings_.DrawFiles);
  seed_->setValue(settings_.Seed);
  // Stored values that the boxes cannot show fall back to index 0. For example, Smoother 5 shows
  // index 0, and Bandwidth -1 or 3 shows index 0.
  smoother_->setCurrentIndex(settings_.Smoother == 1 ? 1 : 0);
  bandwidth_->setCurrentIndex(
      settings_.Bandwidth >= 0 && settings_.Bandwidth <= 2 ? settings_.Bandwidth : 0);
  given_bandwidth_->setValue(settings_.GivenBandwidth);
  interval_scale_->setCurrentIndex(settings_.IntervalScale == 1 ? 1 : 0);
  // Set directly, because setCurrentIndex emits currentIndexChanged only when the index changes,
  // so the shared enable rule may not have run.
  bandwidth_->setEnabled(smoother_->currentIndex() == 1);
  given_bandwidth_->setEnabled(smoother_->currentIndex() == 1 && bandwidth_->currentIndex() == 2);
}

void TBootstrapForm::Apply() {
  settings_.Procedure = subsample_->isChecked() ? 0 : 1;
  settings_.Iterations = iterations_->value();
  settings_.SampleSharePercent = sample_share_->value();
  settings_.SmoothingPercent = smoothing_->value();
  settings_.KernelCore = kernel_core_->currentIndex();
  settings_.FullIterationResults = full_results_->isChecked();
  settings_.DrawFiles = draw_files_->isChecked();
  // The box's range and zero decimals keep the value a whole number within uint32_t, so the cast
  // keeps it exactly.
  settings_.Seed = static_cast<uint32_t>(seed_->value());
  // The shown indexes are written back, so a value that Load turned into index 0 is stored as 0
  // even if the user changed nothing.
  settings_.Smoother = smoother_->currentIndex();
  settings_.Bandwidth = bandwidth_->currentIndex();
  settings_.GivenBandwidth = given_bandwidth_->value();
  settings_.IntervalScale = interval_scale_->currentIndex();
  BootParamInit(settings_);
}
