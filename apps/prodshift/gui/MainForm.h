// The main window of prodshift: the period files with their editable labels and base choice, the
// input-price files, the variable roles, the twelve-cell model grid, the enveloping reference and
// technology time profile, the reports and summaries, the results folder, Run, the status line
// and the menus. The window gathers the user's choices into the program state; the run is the
// core's, on a worker thread, and its messages and status come back through the marshalled
// message port. The program state and run are core/mainmalm.h.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bootstrap/BootForm.h"
#include "prodshift/core/mainmalm.h"
#include "shared/gui/ProgramWindow.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QVBoxLayout;
class TBootStatusDlg;
class TBootstrapForm;
class TResultsPane;

class TMainForm : public TProgramWindow {
  Q_OBJECT

 public:
  // Asks for files to open with the given dialog caption; an empty list when cancelled.
  using TFilesChooser = std::function<QStringList(const QString& caption)>;
  using TFolderChooser = std::function<QString(const QString& start)>;

  // Columns of the period table.
  enum TSetColumn { kPathColumn, kLabelColumn, kBaseColumn, kPricePathColumn, kPriceLabelColumn };

  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The open dialog of the file commands: the data-file filters, several files at once. The
  // caller owns it.
  QFileDialog* MakeFileDialog(const QString& caption);
  void SetFilesChooser(TFilesChooser chooser) { choose_files_ = std::move(chooser); }
  void SetFolderChooser(TFolderChooser chooser) { choose_folder_ = std::move(chooser); }

  const TMalmquistProgram& Program() const { return program_; }
  // True when the last run wrote its files (also when its bootstrap was cancelled).
  bool LastRunFinished() const { return finished_; }
  TRunOutcome LastOutcome() const { return outcome_; }

  QPushButton* DataFilesButton() const { return data_button_; }
  QPushButton* PricesButton() const { return price_button_; }
  // One row per period file, in the order of the paths.
  QTableWidget* SetsTable() const { return sets_; }
  QRadioButton* BaseButton(int row) const;
  // The row of a variable by name, or -1.
  int VariableRow(const QString& name) const;
  QRadioButton* RoleButton(int row, TRole role) const;
  QCheckBox* FixedBox(int row) const;
  QCheckBox* GroupByBox(int row) const;
  QRadioButton* ModelButton(TStype scale, TSorient orient) const;
  QRadioButton* PooledButton() const { return pooled_; }
  QRadioButton* BasePeriodButton() const { return base_period_; }
  QRadioButton* ProfileButton(TProfile profile) const;
  // A report or summary box by its caption ("Slacks", "Panel Summaries", ...).
  QCheckBox* OptionBox(const QString& caption) const;
  QLineEdit* ResultsFolder() const { return folder_path_; }
  QPushButton* RunButton() const { return run_button_; }
  QListWidget* FilesWritten() const { return files_; }
  // The results of the last run: files, table preview, "Open folder", plots.
  TResultsPane* Results() const { return results_; }
  QAction* RunAction() const { return run_action_; }
  QAction* TestsAction() const { return tests_action_; }
  // "Statistics" / "Bootstrap".
  QAction* BootstrapAction() const { return bootstrap_action_; }
  TBootstrapForm* BootstrapForm() const { return boot_form_; }
  TBootStatusDlg* ProgressWindow() const { return progress_; }

 signals:
  void runFinished();

 public slots:
  void MainBrowseBtnClick();
  void Prices1Click();
  void ChooseResultsFolder();
  void Run();

 private:
  struct TVariableRow {
    QRadioButton* input;
    QRadioButton* output;
    QRadioButton* excluded;
    QCheckBox* fixed;
    QCheckBox* group_by;
  };

  void BuildMenus();
  QWidget* BuildFilesPanel();
  QWidget* BuildChoicesPanel();
  // The period table and the variables from the program state.
  void RefreshSets();
  void RefreshVariables();
  // The base choices are on exactly when "Base period" is chosen.
  void UpdateBaseChoices();
  void CollectSettings();
  void SetRunning(bool running);
  void UpdateCaption();
  void RunOnWorker(const std::string& folder);
  void RunFinished();

  TMalmquistProgram program_;
  TBootstrapSettings boot_settings_;
  TFilesChooser choose_files_;
  TFolderChooser choose_folder_;
  bool finished_ = false;
  bool run_failed_ = false;
  TRunOutcome outcome_ = TRunOutcome::kChecksFailed;

  TBootstrapForm* boot_form_ = nullptr;
  TBootStatusDlg* progress_ = nullptr;
  QPushButton* data_button_ = nullptr;
  QPushButton* price_button_ = nullptr;
  QTableWidget* sets_ = nullptr;
  QButtonGroup* base_group_ = nullptr;
  QGroupBox* variables_box_ = nullptr;
  QWidget* variables_grid_ = nullptr;
  std::vector<TVariableRow> variable_rows_;
  QButtonGroup* models_ = nullptr;
  QRadioButton* pooled_ = nullptr;
  QRadioButton* base_period_ = nullptr;
  std::map<TProfile, QRadioButton*> profiles_;
  std::map<QString, std::pair<QCheckBox*, bool TMalmquistSettings::*>> options_;
  QLineEdit* folder_path_ = nullptr;
  QPushButton* folder_button_ = nullptr;
  QPushButton* run_button_ = nullptr;
  QListWidget* files_ = nullptr;
  TResultsPane* results_ = nullptr;
  QWidget* files_panel_ = nullptr;
  QWidget* choices_panel_ = nullptr;
  std::vector<QAction*> idle_actions_;
  QAction* run_action_ = nullptr;
  QAction* tests_action_ = nullptr;
  QAction* bootstrap_action_ = nullptr;
};

// Starts the window program: the application, the main window (with the bootstrap settings and
// progress windows) and the event loop. Returns the loop's exit code.
int RunWindow(int argc, char** argv);
