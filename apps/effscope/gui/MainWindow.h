// The main window of effscope: the model frame, the optional files, the measures and reports,
// the results folder, Run, the status line and the menus. The window only gathers the user's
// choices into the program state; the run itself is the core's, on a worker thread, and its
// messages, status and progress come back through the marshalled message port. The program
// state and run are core/maindea.h.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "bootstrap/BootForm.h"
#include "effscope/core/maindea.h"
#include "shared/gui/ProgramWindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QFileDialog;
class QLineEdit;
class QListWidget;
class QPushButton;
class TAlternateModelForm;
class TBootStatusDlg;
class TBootstrapForm;
class TModelFrameWidget;
class TResultsPane;

class TMainWindow : public TProgramWindow {
  Q_OBJECT

 public:
  // Asks for a file to open with the given dialog caption; an empty text when cancelled.
  using TFileChooser = std::function<QString(const QString& caption)>;
  // Asks for a folder, starting at the given one; an empty text when cancelled.
  using TFolderChooser = std::function<QString(const QString& start)>;

  explicit TMainWindow(QWidget* parent = nullptr);
  ~TMainWindow() override;

  // The open dialog the file commands show: the data-file filters, starting in the results
  // folder. The caller owns it.
  QFileDialog* MakeFileDialog(const QString& caption);
  // The file and folder dialogs (replaceable, so that a test can answer them).
  void SetFileChooser(TFileChooser chooser) { choose_file_ = std::move(chooser); }
  void SetFolderChooser(TFolderChooser chooser) { choose_folder_ = std::move(chooser); }

  const TDeaProgram& Program() const { return program_; }
  TRunOutcome LastOutcome() const { return outcome_; }

  TModelFrameWidget* Frame() const { return frame_; }
  // The box of a measure; null for the oriented column of SBM, which has none.
  QCheckBox* MeasureBox(MeasureType MT) const { return measures_[static_cast<size_t>(MT)]; }
  // The box of a report by its caption ("Slacks", "Reference Sets", ...).
  QCheckBox* ReportBox(const QString& caption) const;
  QCheckBox* AverageUnitBox() const { return average_unit_; }
  QCheckBox* BootstrapBox() const { return bootstrap_; }
  // The partial frontiers' orders and the second stage.
  QSpinBox* OrderMBox() const { return order_m_; }
  QDoubleSpinBox* OrderAlphaBox() const { return order_alpha_; }
  QComboBox* SecondStageBox() const { return second_stage_; }
  QSpinBox* FirstIterationsBox() const { return first_iterations_; }
  QPushButton* ObservationsButton() const { return obs_button_; }
  QPushButton* PricesButton() const { return price_button_; }
  QLineEdit* ObservationsPath() const { return obs_path_; }
  QLineEdit* PricesPath() const { return price_path_; }
  QPushButton* OutputPricesButton() const { return output_price_button_; }
  QLineEdit* OutputPricesPath() const { return output_price_path_; }
  // The direction of D: "in", "out", "both", "mean" or "file", and the direction file.
  QComboBox* DirectionChoice() const { return direction_; }
  QPushButton* DirectionFileButton() const { return direction_button_; }
  QLineEdit* DirectionPath() const { return direction_path_; }
  QLineEdit* ResultsFolder() const { return folder_path_; }
  QPushButton* ResultsFolderButton() const { return folder_button_; }
  QPushButton* RunButton() const { return run_button_; }
  QListWidget* FilesWritten() const { return files_; }
  // The results of the last run: files, table preview, "Open folder", plots.
  TResultsPane* Results() const { return results_; }
  QAction* RunAction() const { return run_action_; }
  QAction* BootstrapAction() const { return bootstrap_action_; }
  QAction* TestsAction() const { return tests_action_; }
  QAction* AboutAction() const { return about_action_; }
  TBootstrapForm* BootstrapForm() const { return boot_form_; }
  // The bootstrap settings in force; a run takes its seed from them.
  const TBootstrapSettings& BootSettings() const { return boot_settings_; }
  TBootStatusDlg* ProgressWindow() const { return progress_; }
  TAlternateModelForm* TestWindow() const { return test_form_; }

 signals:
  void runFinished();

 public slots:
  void OpenDataFile();
  void OpenObservationFile();
  void OpenPriceFile();
  void OpenOutputPriceFile();
  void OpenDirectionFile();
  void ChooseResultsFolder();
  void Run();
  // "Statistics" / "Tests": the test window with a fresh copy of the main model.
  void OpenTestWindow();
  // The test window's "Test against H0: Main model".
  void Test();

 private:
  void BuildMenus();
  QWidget* BuildSettings();
  // Takes the boxes into the run settings.
  void CollectSettings();
  void SetRunning(bool running);
  void UpdateCaption();
  // Starts the run (or the model test) on the worker thread.
  void StartWorker(bool test);
  // Runs on the worker thread: the core's run or test with the results folder as the current
  // folder.
  void RunOnWorker(const std::string& folder, bool test);
  void RunFinished();

  TDeaProgram program_;
  TBootstrapSettings boot_settings_;
  TFileChooser choose_file_;
  TFolderChooser choose_folder_;
  TRunOutcome outcome_ = TRunOutcome::kChecksFailed;
  bool run_failed_ = false;

  TModelFrameWidget* frame_ = nullptr;
  TBootstrapForm* boot_form_ = nullptr;
  TBootStatusDlg* progress_ = nullptr;
  TAlternateModelForm* test_form_ = nullptr;
  QPushButton* obs_button_ = nullptr;
  QPushButton* price_button_ = nullptr;
  QLineEdit* obs_path_ = nullptr;
  QLineEdit* price_path_ = nullptr;
  QPushButton* output_price_button_ = nullptr;
  QLineEdit* output_price_path_ = nullptr;
  QComboBox* direction_ = nullptr;
  QPushButton* direction_button_ = nullptr;
  QLineEdit* direction_path_ = nullptr;
  QLineEdit* folder_path_ = nullptr;
  QPushButton* folder_button_ = nullptr;
  QPushButton* run_button_ = nullptr;
  QListWidget* files_ = nullptr;
  TResultsPane* results_ = nullptr;
  std::array<QCheckBox*, kMeasureCount> measures_{};
  std::map<QString, std::pair<QCheckBox*, bool TRunSettings::*>> reports_;
  QCheckBox* average_unit_ = nullptr;
  QCheckBox* bootstrap_ = nullptr;
  QSpinBox* order_m_ = nullptr;
  QDoubleSpinBox* order_alpha_ = nullptr;
  QComboBox* second_stage_ = nullptr;
  QSpinBox* first_iterations_ = nullptr;
  QWidget* settings_panel_ = nullptr;
  QAction* open_data_action_ = nullptr;
  QAction* open_obs_action_ = nullptr;
  QAction* open_price_action_ = nullptr;
  QAction* open_output_price_action_ = nullptr;
  QAction* folder_action_ = nullptr;
  QAction* exit_action_ = nullptr;
  QAction* run_action_ = nullptr;
  QAction* bootstrap_action_ = nullptr;
  QAction* tests_action_ = nullptr;
  QAction* about_action_ = nullptr;
};

// Starts the window program: the application, the main window (with the bootstrap settings and
// progress windows) and the event loop. Returns the loop's exit code.
int RunWindow(int argc, char** argv);
