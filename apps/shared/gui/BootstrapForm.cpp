#include "shared/gui/BootstrapForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>
#include <limits>

namespace {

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
  auto* smoothing_layout = new QFormLayout(smoothing);
  smoothing_layout->addRow("Smoothing in %", smoothing_);
  smoothing_layout->addRow("Kernel Core", kernel_core_);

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
    Apply();
    accept();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(procedure);
  layout->addWidget(general);
  layout->addWidget(subsample);
  layout->addWidget(smoothing);
  layout->addWidget(reports);
  layout->addWidget(buttons);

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
}

void TBootstrapForm::Apply() {
  settings_.Procedure = subsample_->isChecked() ? 0 : 1;
  settings_.Iterations = iterations_->value();
  settings_.SampleSharePercent = sample_share_->value();
  settings_.SmoothingPercent = smoothing_->value();
  settings_.KernelCore = kernel_core_->currentIndex();
  settings_.FullIterationResults = full_results_->isChecked();
  settings_.DrawFiles = draw_files_->isChecked();
  settings_.Seed = static_cast<uint32_t>(seed_->value());
  BootParamInit(settings_);
}
