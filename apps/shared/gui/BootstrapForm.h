// The bootstrap settings window ("Bootstrap") shared by the analysis programs. It edits the
// front end's TBootstrapSettings: "Close" takes the fields into the settings and BootParams;
// dismissing the window any other way (Escape, the window's close box) keeps the values in force,
// and the next showing starts from them again. The settings record and BootParams are
// bootstrap/BootForm.h.
#pragma once

#include <QDialog>

#include "bootstrap/BootForm.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TBootstrapForm : public QDialog {
  Q_OBJECT

 public:
  // `settings` outlives the window. Creating the window puts the settings into BootParams, so
  // BootParams holds them from program start.
  TBootstrapForm(TBootstrapSettings& settings, QWidget* parent = nullptr);

  QRadioButton* SubsampleButton() const { return subsample_; }
  QRadioButton* SmoothedButton() const { return smoothed_; }
  QSpinBox* IterationsField() const { return iterations_; }
  QSpinBox* SampleShareField() const { return sample_share_; }
  QSpinBox* SmoothingField() const { return smoothing_; }
  QComboBox* KernelCoreField() const { return kernel_core_; }
  QCheckBox* FullIterationResultsBox() const { return full_results_; }
  QCheckBox* DrawFilesBox() const { return draw_files_; }
  QDoubleSpinBox* SeedField() const { return seed_; }
  QComboBox* SmootherField() const { return smoother_; }
  QComboBox* BandwidthField() const { return bandwidth_; }
  QDoubleSpinBox* GivenBandwidthField() const { return given_bandwidth_; }
  QComboBox* IntervalScaleField() const { return interval_scale_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The fields from the settings, and the settings (and BootParams) from the fields.
  void Load();
  void Apply();

  TBootstrapSettings& settings_;
  QRadioButton* subsample_;
  QRadioButton* smoothed_;
  QSpinBox* iterations_;
  QSpinBox* sample_share_;
  QSpinBox* smoothing_;
  QComboBox* kernel_core_;
  QCheckBox* full_results_;
  QCheckBox* draw_files_;
  QDoubleSpinBox* seed_;
  QComboBox* smoother_;
  QComboBox* bandwidth_;
  QDoubleSpinBox* given_bandwidth_;
  QComboBox* interval_scale_;
  QPushButton* close_;
};
