/*
 * Builds the program's main window: the main model's frame, a tabbed settings panel, the results
 * pane, the bootstrap settings dialog, the progress dialog, the test window and the File, Run,
 * Statistics and Help menus. The Open handlers load files into the shared TDeaProgram and show an
 * EPlatformError as a warning instead of letting it escape. Run and Test both go through
 * StartWorker. It copies the widgets into program_.Settings, locks the window with SetRunning and
 * runs the program on a worker thread in the results folder. RunFinished then lists the written
 * files, sets a status message and unlocks the window.
 */
#include "effscope/gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dmatrix/UserPort.h"
#include "effscope/gui/AlternateModelU.h"
#include "effscope/gui/ModelFrameWidget.h"
#include "plots/PlotData.h"
#include "shared/gui/BootStatusDlg.h"
#include "shared/gui/BootstrapForm.h"
#include "shared/gui/HelpWindow.h"
#include "shared/gui/QtUserPort.h"
#include "shared/gui/ResultsPane.h"
#include "shared/gui/WindowRun.h"

#ifndef EFF_VERSION
// A build that does not define EFF_VERSION still gets a value for the macro.
#define EFF_VERSION "unknown"
#endif

namespace {

// The order of the measure boxes in the window, down columns of seven. The oriented column of SBM
// has no box: it comes with SBM.
constexpr std::array<MeasureType, 21> kMeasureBoxOrder = {
    MeasureType::Slack, MeasureType::E1,   MeasureType::E2,   MeasureType::E3, MeasureType::E4,
    MeasureType::E5,    MeasureType::EC,   MeasureType::EA,   MeasureType::EO, MeasureType::LA,
    MeasureType::Eps1,  MeasureType::Eps2, MeasureType::Eps3, MeasureType::G,  MeasureType::D,
    MeasureType::ER,    MeasureType::ERA,  MeasureType::OM,   MeasureType::OA, MeasureType::SBM,
    MeasureType::EP};
// With 21 boxes and seven rows, BuildSettings lays them out in (21 + 7 - 1) / 7 = 3 columns.
constexpr size_t kBoxRows = 7;

// The direction choices of D in the order of the window's list.
constexpr std::array<TDirectionChoice, 5> kDirections = {
    TDirectionChoice::kBoth, TDirectionChoice::kInputs, TDirectionChoice::kOutputs,
    TDirectionChoice::kMean, TDirectionChoice::kFile};

// A caption paired with a pointer to a bool member of TRunSettings. One table sets each report
// box's default in BuildSettings and copies its state back in CollectSettings.
struct TReportBox {
  const char* caption;
  bool TRunSettings::*field;
};
constexpr std::array<TReportBox, 8> kReportBoxes = {{
    {"Reference Sets", &TRunSettings::ReportReference},
    {"Slack Adjusted", &TRunSettings::ReportAdjusted},
    {"Superefficiencies", &TRunSettings::ReportSuper},
    {"Torgersens Rho", &TRunSettings::ReportTorgersen},
    {"Slacks", &TRunSettings::ReportSlacks},
    {"Shadow Prices", &TRunSettings::ReportShadow},
    {"Optimal Values", &TRunSettings::ReportSolx},
    {"Reference Weights", &TRunSettings::ReportLambda},
}};

// The dialog's filters. Each shows the data-file patterns as the user knows them; the pattern
// list in the last brackets is what the dialog matches and stays hidden.
const QStringList kFileFilters = {"Data files (*.prn,*.dat,*.csv) (*.prn *.dat *.csv)",
                                  "Model files (*.mod) (*.mod)", "All files (*.*) (*)"};

// A short helper for the many std::string to QString conversions below.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The program's icon: a frontier through efficient units, one unit inside it.
QIcon ProgramIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor("#1f5f8b"));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(2, 2, 60, 60, 10, 10);
  painter.setPen(QPen(Qt::white, 3));
  painter.drawLine(12, 52, 12, 10);
  painter.drawLine(12, 52, 54, 52);
  QPainterPath frontier;
  frontier.moveTo(12, 46);
  frontier.lineTo(24, 26);
  frontier.lineTo(38, 17);
  frontier.lineTo(54, 14);
  painter.setPen(QPen(QColor("#ffd166"), 3));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(frontier);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor("#ffd166"));
  // The two efficient units sit on the frontier's corners. The white unit at (36, 38) lies below
  // the frontier, inside it.
  for (QPointF p : {QPointF(24, 26), QPointF(38, 17)}) painter.drawEllipse(p, 4, 4);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(36, 38), 4, 4);
  return QIcon(pixmap);
}

}  // namespace

TMainWindow::TMainWindow(QWidget* parent)
    : TProgramWindow("effscope",
                     "DEA and FDH efficiency measures with bootstrap inference, solved by the "
                     "effsolve library.<br><br>The same runs are available without a window: "
                     "<tt>effscope run DATAFILE [options]</tt>; <tt>effscope --help</tt> lists "
                     "the options.",
                     parent) {
  // The program's runs report through this window's port.
  program_.Run.Port = &Port();
  setWindowIcon(ProgramIcon());

  // Returns an empty string when the dialog is cancelled or nothing is selected. Each Open handler
  // returns at once on an empty path. The unique_ptr deletes the dialog after exec.
  choose_file_ = [this](const QString& caption) {
    std::unique_ptr<QFileDialog> dialog(MakeFileDialog(caption));
    return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()
               ? dialog->selectedFiles().first()
               : QString();
  };
  // An empty result means cancel; ChooseResultsFolder then keeps the old folder.
  choose_folder_ = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, "Results folder", start);
  };

  frame_ = new TModelFrameWidget(program_.MainModel);
  connect(frame_, &TModelFrameWidget::openDataFileRequested, this, &TMainWindow::OpenDataFile);
  auto* main_model = new QGroupBox(Q(program_.MainModel.Title()));
  auto* main_model_layout = new QVBoxLayout(main_model);
  main_model_layout->addWidget(frame_);

  // Kept in a member so that SetRunning can lock the whole panel during a run.
  settings_panel_ = BuildSettings();
  // The measures' three columns of boxes take the wider share of the window.
  QDockWidget* results_dock = LayOut(main_model, 560, settings_panel_, results_, 780);

  boot_form_ = new TBootstrapForm(boot_settings_, this);
  progress_ = new TBootStatusDlg(Port(), this);
  test_form_ = new TAlternateModelForm(program_, this);
  connect(test_form_, &TAlternateModelForm::testRequested, this, &TMainWindow::Test);

  // The menus are built after boot_form_ exists, since the Bootstrap action connects to it.
  BuildMenus();
  statusBar()->showMessage("Open a data file");
  UpdateCaption();
  // The whole window on a 1366 x 768 screen, the results taking two fifths of its height.
  FitToScreen(results_dock);
}

// Waits for a running worker, so that it cannot touch the program or the widgets after they are
// destroyed.
TMainWindow::~TMainWindow() { worker_.Wait(); }

// The caller owns the returned dialog. It opens in the results folder when one is set, and
// OpenDataFile sets that folder to the data file's folder.
QFileDialog* TMainWindow::MakeFileDialog(const QString& caption) {
  auto* dialog = new QFileDialog(this, caption);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters(kFileFilters);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  if (!folder_path_->text().isEmpty()) dialog->setDirectory(folder_path_->text());
  return dialog;
}

// Creates every settings widget and returns the panel that holds them. The constructor calls it
// before any file is chosen, so folder_path_ exists by the time MakeFileDialog reads it. It also
// fills measures_ and reports_, which CollectSettings reads back.
QWidget* TMainWindow::BuildSettings() {
  auto* files = new QWidget;
  auto* files_layout = new QGridLayout(files);
  obs_button_ = new QPushButton("Observations");
  price_button_ = new QPushButton("Input Prices");
  obs_path_ = new QLineEdit;
  price_path_ = new QLineEdit;
  obs_path_->setReadOnly(true);
  price_path_->setReadOnly(true);
  files_layout->addWidget(obs_button_, 0, 0);
  files_layout->addWidget(obs_path_, 0, 1);
  files_layout->addWidget(price_button_, 1, 0);
  files_layout->addWidget(price_path_, 1, 1);
  connect(obs_button_, &QPushButton::clicked, this, &TMainWindow::OpenObservationFile);
  connect(price_button_, &QPushButton::clicked, this, &TMainWindow::OpenPriceFile);
  output_price_button_ = new QPushButton("Output Prices");
  output_price_path_ = new QLineEdit;
  output_price_path_->setReadOnly(true);
  files_layout->addWidget(output_price_button_, 2, 0);
  files_layout->addWidget(output_price_path_, 2, 1);
  connect(output_price_button_, &QPushButton::clicked, this, &TMainWindow::OpenOutputPriceFile);
  direction_button_ = new QPushButton("Directions");
  direction_path_ = new QLineEdit;
  direction_path_->setReadOnly(true);
  files_layout->addWidget(direction_button_, 3, 0);
  files_layout->addWidget(direction_path_, 3, 1);
  connect(direction_button_, &QPushButton::clicked, this, &TMainWindow::OpenDirectionFile);

  auto* measures = new QWidget;
  auto* measures_layout = new QGridLayout(measures);
  // A default TRunSettings supplies each widget's starting value, so the window starts from the
  // settings type's own defaults.
  const TRunSettings defaults;
  // Three columns of seven boxes, so that every measure shows on a small screen.
  constexpr int kBoxColumns = static_cast<int>((kMeasureBoxOrder.size() + kBoxRows - 1) / kBoxRows);
  for (size_t i = 0; i < kMeasureBoxOrder.size(); ++i) {
    const MeasureType MT = kMeasureBoxOrder[i];
    auto* box = new QCheckBox(Q(MeasureCaption(MT)));
    box->setChecked(defaults.Include.count(MT) > 0);
    // measures_ is indexed by the enum's value. Measures missing from kMeasureBoxOrder, such as
    // SBM's oriented column, get no box here, and CollectSettings skips null entries.
    measures_[static_cast<size_t>(MT)] = box;
    // Boxes fill down the columns; for example i = 9 (LA) goes to row 9 % 7 = 2, column 9 / 7 = 1.
    measures_layout->addWidget(box, static_cast<int>(i % kBoxRows), static_cast<int>(i / kBoxRows));
  }
  // The direction of D: the unit's own inputs, outputs or both, the means, or the file opened
  // under "Directions".
  auto* direction_row = new QHBoxLayout;
  direction_row->addWidget(new QLabel("Direction of D"));
  direction_ = new QComboBox;
  direction_->setObjectName("direction");
  const std::array<const char*, 5> direction_captions = {
      "both: the unit's inputs and outputs", "in: the unit's inputs", "out: the unit's outputs",
      "mean: the means of every variable", "file: the Directions file"};
  for (size_t k = 0; k < kDirections.size(); ++k) {
    // The list's index is later read straight back into kDirections, so these captions must stay
    // in the same order as kDirections.
    direction_->addItem(direction_captions[k], Q(DirectionChoiceText(kDirections[k])));
    if (kDirections[k] == defaults.Direction) direction_->setCurrentIndex(static_cast<int>(k));
  }
  direction_row->addWidget(direction_);
  direction_row->addStretch();
  // The direction row sits below the seventh row of boxes and spans all three columns.
  measures_layout->addLayout(direction_row, static_cast<int>(kBoxRows), 0, 1, kBoxColumns);

  // The partial frontiers' orders and the second stage on the environmental variables.
  auto* robust = new QWidget;
  auto* robust_layout = new QFormLayout(robust);
  order_m_ = new QSpinBox;
  order_m_->setObjectName("orderM");
  order_m_->setRange(1, 100000);
  order_m_->setValue(defaults.OrderM);
  order_m_->setToolTip("OM: the expected frontier of m units drawn among those that could replace "
                       "the unit; the outlier view shows m = 1 to 200 as well");
  order_alpha_ = new QDoubleSpinBox;
  order_alpha_->setObjectName("orderAlpha");
  order_alpha_->setDecimals(3);
  // Alpha must be above one half; 1 is the upper end.
  order_alpha_->setRange(0.501, 1.0);
  order_alpha_->setSingleStep(0.005);
  order_alpha_->setValue(defaults.OrderAlpha);
  order_alpha_->setToolTip("OA: the frontier that a share alpha of the units that could replace "
                           "the unit stay behind; 1 gives the free disposal hull");
  second_stage_ = new QComboBox;
  second_stage_->setObjectName("secondStage");
  second_stage_->addItem("none");
  second_stage_->addItem("sw1: truncated regression, bootstrap of its coefficients");
  second_stage_->addItem("sw2: scores corrected for bias first, then as sw1");
  second_stage_->setToolTip("Regresses 1/E1 (1/E2 for an output DGP) on the variables of role "
                            "Environment; its replications are the bootstrap's Iterations");
  first_iterations_ = new QSpinBox;
  first_iterations_->setObjectName("firstIterations");
  // sw2's first bootstrap takes at least 20 iterations.
  first_iterations_->setRange(20, 10000);
  first_iterations_->setValue(defaults.FirstIterations);
  first_iterations_->setToolTip("Iterations of sw2's bootstrap that corrects the scores for bias");
  robust_layout->addRow("Order m", order_m_);
  robust_layout->addRow("Order alpha", order_alpha_);
  robust_layout->addRow("Second stage", second_stage_);
  robust_layout->addRow("First iterations", first_iterations_);

  auto* reports = new QWidget;
  auto* reports_layout = new QGridLayout(reports);
  // The efficiencies and the summary are always written: their boxes are shown checked.
  auto* efficiencies = new QCheckBox("Efficiencies");
  auto* summaries = new QCheckBox("Summaries");
  for (QCheckBox* box : {efficiencies, summaries}) {
    box->setChecked(true);
    box->setEnabled(false);
  }
  reports_layout->addWidget(efficiencies, 0, 0);
  reports_layout->addWidget(summaries, 0, 1);
  for (size_t i = 0; i < kReportBoxes.size(); ++i) {
    auto* box = new QCheckBox(kReportBoxes[i].caption);
    box->setChecked(defaults.*(kReportBoxes[i].field));
    // Keyed by caption. ReportBox looks a box up by this caption, and CollectSettings writes each
    // box's state through its member pointer.
    reports_.emplace(kReportBoxes[i].caption, std::make_pair(box, kReportBoxes[i].field));
    // Two boxes per row below the fixed first row; for example i = 5 goes to row 5 / 2 + 1 = 3,
    // column 1.
    reports_layout->addWidget(box, static_cast<int>(i / 2) + 1, static_cast<int>(i % 2));
  }

  average_unit_ = new QCheckBox("Average unit");
  average_unit_->setChecked(defaults.AverageUnit);
  bootstrap_ = new QCheckBox("Bootstrap Measures");
  bootstrap_->setChecked(defaults.Bootstrap);

  auto* results_layout = new QHBoxLayout;
  results_layout->addWidget(new QLabel("Results folder"));
  folder_path_ = new QLineEdit;
  folder_path_->setReadOnly(true);
  folder_path_->setPlaceholderText("the folder of the data file");
  folder_button_ = new QPushButton("Choose...");
  results_layout->addWidget(folder_path_, 1);
  results_layout->addWidget(folder_button_);
  connect(folder_button_, &QPushButton::clicked, this, &TMainWindow::ChooseResultsFolder);

  run_button_ = new QPushButton("Run");
  run_button_->setDefault(true);
  run_button_->setMinimumWidth(160);
  connect(run_button_, &QPushButton::clicked, this, &TMainWindow::Run);
  auto* options = new QHBoxLayout;
  options->addWidget(average_unit_);
  options->addWidget(bootstrap_);
  options->addStretch();
  options->addWidget(run_button_);
  results_ = new TResultsPane;
  // The files list is the results pane's own list, not a new widget.
  files_ = results_->FilesList();

  // The settings on tabs, each scrolled when the window is small; the choices a run turns on
  // most, the results folder and Run stay in sight below them.
  auto* tabs = new QTabWidget;
  tabs->setObjectName("settingsTabs");
  // Each settings group gets its own scrolling page. The stretch keeps the widgets at the top when
  // the page is taller than its contents.
  auto add_tab = [tabs](const QString& title, QWidget* box) {
    auto* page = new QWidget;
    auto* page_layout = new QVBoxLayout(page);
    page_layout->addWidget(box);
    page_layout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    tabs->addTab(scroll, title);
  };
  add_tab("Measures (if applicable)", measures);
  add_tab("Reports (if applicable)", reports);
  add_tab("Partial frontiers and second stage", robust);
  add_tab("Optional Data Set Files", files);

  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs, 1);
  layout->addLayout(results_layout);
  layout->addLayout(options);
  return panel;
}

void TMainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  open_data_action_ = file->addAction("Open &Data file..", this, &TMainWindow::OpenDataFile);
  open_obs_action_ =
      file->addAction("Open &Observations data file..", this, &TMainWindow::OpenObservationFile);
  open_price_action_ =
      file->addAction("Open &Input Prices data file..", this, &TMainWindow::OpenPriceFile);
  open_output_price_action_ =
      file->addAction("Open O&utput Prices data file..", this, &TMainWindow::OpenOutputPriceFile);
  folder_action_ = file->addAction("Results &folder..", this, &TMainWindow::ChooseResultsFolder);
  file->addSeparator();
  // Exit closes the window through the normal close path.
  exit_action_ = file->addAction("E&xit", this, &QWidget::close);

  run_action_ = menuBar()->addAction("&Run", this, &TMainWindow::Run);

  QMenu* statistics = menuBar()->addMenu("Statistics");
  // open shows the bootstrap settings window-modal.
  bootstrap_action_ = statistics->addAction("Bootstrap", boot_form_, &QDialog::open);
  tests_action_ = statistics->addAction("Tests", this, &TMainWindow::OpenTestWindow);

  about_action_ = AddHelpMenu();
}

// Returns null for a caption not in kReportBoxes.
QCheckBox* TMainWindow::ReportBox(const QString& caption) const {
  auto at = reports_.find(caption);
  return at == reports_.end() ? nullptr : at->second.first;
}

void TMainWindow::UpdateCaption() { setWindowTitle(Q(program_.MainModel.Caption())); }

// Ignored during a run; a cancelled dialog leaves everything as it was.
void TMainWindow::OpenDataFile() {
  if (Running()) return;
  const QString path = choose_file_("Data File");
  if (path.isEmpty()) return;
  // The results shown are those of the data file open before.
  results_->Clear();
  test_form_->ShowFiles({});
  try {
    // A file that opens with problems returns a warning text. A file that fails to open throws,
    // and both cases end in a warning box.
    const std::string warning = program_.MainModel.OpenDataFile(path.toStdString());
    if (!warning.empty()) ShowWarning(warning);
  } catch (const EPlatformError& e) {
    ShowWarning(e.what());
  }
  // The frame and caption are redrawn even after a failed open, so they show what the model now
  // holds.
  frame_->Refresh();
  UpdateCaption();
  // The results folder and the hint change only when the model really has a data file.
  if (program_.MainModel.HasDataFile()) {
    folder_path_->setText(QFileInfo(path).absolutePath());
    statusBar()->showMessage("Choose the roles, the measures and the DGP, then Run");
  }
}

void TMainWindow::OpenObservationFile() {
  if (Running()) return;
  const QString path = choose_file_("Observations");
  if (path.isEmpty()) return;
  try {
    program_.OpenObservationFile(path.toStdString());
  } catch (const EPlatformError& e) {
    ShowWarning(e.what());
  }
  obs_path_->setText(Q(program_.ObservationFileName()));
}

void TMainWindow::OpenPriceFile() {
  if (Running()) return;
  const QString path = choose_file_("Input Prices");
  if (path.isEmpty()) return;
  try {
    program_.OpenPriceFile(path.toStdString());
  } catch (const EPlatformError& e) {
    ShowWarning(e.what());
  }
  price_path_->setText(Q(program_.PriceFileName()));
}

void TMainWindow::OpenOutputPriceFile() {
  if (Running()) return;
  const QString path = choose_file_("Output Prices");
  if (path.isEmpty()) return;
  try {
    program_.OpenOutputPriceFile(path.toStdString());
  } catch (const EPlatformError& e) {
    ShowWarning(e.what());
  }
  output_price_path_->setText(Q(program_.OutputPriceFileName()));
}

void TMainWindow::OpenDirectionFile() {
  if (Running()) return;
  const QString path = choose_file_("Directions");
  if (path.isEmpty()) return;
  try {
    program_.OpenDirectionFile(path.toStdString());
  } catch (const EPlatformError& e) {
    ShowWarning(e.what());
  }
  direction_path_->setText(Q(program_.DirectionFileName()));
  // A direction file is opened to be used.
  if (!program_.DirectionFileName().empty())
    direction_->setCurrentIndex(static_cast<int>(kDirections.size()) - 1);
}

void TMainWindow::ChooseResultsFolder() {
  if (Running()) return;
  // With no folder set yet, the dialog starts in the process's current directory.
  const QString start = folder_path_->text().isEmpty() ? QDir::currentPath() : folder_path_->text();
  const QString folder = choose_folder_(start);
  if (!folder.isEmpty()) folder_path_->setText(QDir(folder).absolutePath());
}

// Builds the settings from scratch so that nothing from an earlier run carries over, and replaces
// program_.Settings as a whole.
void TMainWindow::CollectSettings() {
  TRunSettings settings;
  // The default Include holds some measures. Clearing it leaves exactly the checked boxes.
  settings.Include.clear();
  for (MeasureType MT : kAllMeasures) {
    const QCheckBox* box = measures_[static_cast<size_t>(MT)];
    if (box != nullptr && box->isChecked()) settings.Include.insert(MT);
  }
  for (const auto& [caption, report] : reports_)
    settings.*(report.second) = report.first->isChecked();
  settings.AverageUnit = average_unit_->isChecked();
  settings.Bootstrap = bootstrap_->isChecked();
  // currentIndex is -1 when the list has no current item; the max maps that to the first choice,
  // both.
  settings.Direction = kDirections[static_cast<size_t>(std::max(direction_->currentIndex(), 0))];
  settings.OrderM = order_m_->value();
  settings.OrderAlpha = order_alpha_->value();
  // The second-stage items are read as TSecondStage by position, so their order (none, sw1, sw2)
  // must match the enum's values.
  settings.SecondStage = static_cast<TSecondStage>(second_stage_->currentIndex());
  settings.FirstIterations = first_iterations_->value();
  program_.Settings = settings;
}

// Also called with false from RunFinished to unlock the window again.
void TMainWindow::SetRunning(bool running) {
  // Nothing that changes the program state may act while the worker uses it.
  frame_->setEnabled(!running);
  settings_panel_->setEnabled(!running);
  for (QAction* action :
       {open_data_action_, open_obs_action_, open_price_action_, open_output_price_action_,
        folder_action_, exit_action_, run_action_, bootstrap_action_, tests_action_})
    action->setEnabled(!running);
  test_form_->SetRunning(running);
  // Closes the bootstrap settings dialog, so boot_settings_ cannot change while the run uses it.
  if (running) boot_form_->reject();
}

void TMainWindow::Run() { StartWorker(false); }

void TMainWindow::OpenTestWindow() {
  if (Running()) return;
  test_form_->Refresh();
  test_form_->show();
  test_form_->raise();
}

void TMainWindow::Test() { StartWorker(true); }

// Run and Test share this path; test picks TestBtnClick instead of RunButtonClick on the worker.
void TMainWindow::StartWorker(bool test) {
  if (Running()) return;
  // The widgets are read here on the GUI thread, before the worker starts, so the worker only uses
  // program_.
  CollectSettings();
  results_->Clear();
  if (test) test_form_->ShowFiles({});
  // The run takes the seed of the bootstrap settings and every core.
  program_.Run.Seed = boot_settings_.Seed;
  program_.Run.Threads = 0;
  SetRunning(true);
  // The folder is copied into a string for the worker, so it never reads the line edit itself.
  const std::string folder = folder_path_->text().toStdString();
  worker_.Start(
      this, [this, folder, test] { RunOnWorker(folder, test); }, [this] { RunFinished(); });
}

void TMainWindow::RunOnWorker(const std::string& folder, bool test) {
  // Set before the run, so a run that fails before the lambda assigns outcome_ leaves no stale
  // outcome from the previous run.
  outcome_ = TRunOutcome::kChecksFailed;
  // run_failed_ is true when RunInFolder returns false; RunFinished then reports an error whatever
  // outcome_ holds.
  run_failed_ = !RunInFolder(
      folder, [&] { outcome_ = test ? program_.TestBtnClick() : program_.RunButtonClick(); });
}

void TMainWindow::RunFinished() {
  worker_.Release();
  // A run that stopped on an error inside the bootstrap leaves no progress window behind.
  progress_->hide();
  // The written names are turned into paths in the results folder, then shown with any figures
  // that EffscopeFigures makes from them.
  const QStringList written = WrittenPaths(folder_path_->text(), program_.FilesWritten());
  ShowRunResults(results_, folder_path_->text(), written, [&](const std::string& folder) {
    return EffscopeFigures(folder, program_.FilesWritten());
  });
  if (program_.LastWasTest()) test_form_->ShowFiles(written);
  // A run with a second stage shows its regression table first.
  if (!program_.LastWasTest() && program_.SecondStageResult.m() > 0) {
    for (const QString& path : written)
      if (path.endsWith(" Second stage.csv")) results_->ShowTable(path);
  }
  // An error takes precedence. A cancel is reported by kind (test or bootstrap) and by whether any
  // iteration finished. Other outcomes leave the status bar as it was.
  if (run_failed_) {
    statusBar()->showMessage("The run stopped on an error");
  } else if (outcome_ == TRunOutcome::kCancelled && program_.LastWasTest()) {
    statusBar()->showMessage(
        program_.BootCompleted > 0
            ? QString("Test cancelled after %1 iterations; its reports cover those iterations")
                  .arg(program_.BootCompleted)
            : QString("Test cancelled before its first iteration; no reports were written"));
  } else if (outcome_ == TRunOutcome::kCancelled) {
    statusBar()->showMessage(
        program_.BootCompleted > 0
            ? QString("Bootstrap cancelled after %1 iterations; the summary covers those "
                      "iterations")
                  .arg(program_.BootCompleted)
            : QString("Bootstrap cancelled before its first iteration; the summary holds the "
                      "measures of the observed data only"));
  }
  // The window is unlocked before runFinished goes out, so listeners find it ready for the next
  // action.
  SetRunning(false);
  emit runFinished();
}

// Starts the application with this window, or prints the command-line hint when no display is
// available.
int RunWindow(int argc, char** argv) {
  // Without a display the window cannot open: say so and point to the command line.
  return RunProgramWindow<TMainWindow>(
      argc, argv, "effscope", ProgramIcon,
      "effscope: no display to open the window on; without a window use\n"
      "  effscope run DATAFILE [options]   (effscope --help lists the options)\n");
}
