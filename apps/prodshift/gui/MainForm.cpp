/*
 * Provides the main window for Malmquist runs: a files panel with the period-file table and the
 * variable-role grid, and a choices panel with the model grid, reference, time profile and report
 * check boxes on tabs. Opening data files loads them into program_, and RefreshSets and
 * RefreshVariables then rebuild the widgets from it, row k mirroring program_.PathOrder()[k] or
 * VarArray[k]. Run first copies the widgets back into program_ through CollectSettings, then
 * disables the inputs and hands the work to worker_. RunOnWorker runs the job away from the GUI
 * thread, and RunFinished then reports the outcome and re-enables the window.
 */
#include "prodshift/gui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "dmatrix/UserPort.h"
#include "plots/PlotData.h"
#include "shared/gui/BootStatusDlg.h"
#include "shared/gui/BootstrapForm.h"
#include "shared/gui/HelpWindow.h"
#include "shared/gui/QtUserPort.h"
#include "shared/gui/ResultsPane.h"
#include "shared/gui/WindowRun.h"

#ifndef EFF_VERSION
#define EFF_VERSION "unknown"
#endif

namespace {

// Converts a std::string to a QString, reading it as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The model grid has these rows and columns, and each radio button's id is row * 3 + column. CRS
// with Cost is 3 * 3 + 2 = 11, and CollectSettings turns an id back into the pair with / 3 and %
// 3.
constexpr TStype kModelRows[] = {fdh, vrs, nirs, crs};
constexpr const char* kModelRowCaptions[] = {"FDH", "DEA", "NIRS", "CRS"};
constexpr TSorient kModelColumns[] = {inp, outp, cost};
constexpr const char* kModelColumnCaptions[] = {"Input", "Output", "Cost"};

// Finds the row and column by a linear search, leaving 0 for a value not in the tables. For
// example, (vrs, outp) gives row 1 and column 1, so the id is 4.
int ModelId(TStype scale, TSorient orient) {
  int row = 0, column = 0;
  for (int k = 0; k < 4; ++k)
    if (kModelRows[k] == scale) row = k;
  for (int k = 0; k < 3; ++k)
    if (kModelColumns[k] == orient) column = k;
  return row * 3 + column;
}

// Pairs a check box caption with a pointer to the bool member of TMalmquistSettings it stands for.
// One loop can then both show the defaults and write the choices back.
struct TOptionBox {
  const char* caption;
  bool TMalmquistSettings::*field;
};
// These fill the Reports tab and kSummaryBoxes fill the Summaries tab, two per row in this order.
constexpr TOptionBox kReportBoxes[] = {
    {"Efficiencies", &TMalmquistSettings::Efficiencies},
    {"Slack Adjusted", &TMalmquistSettings::Adjusted},
    {"Superefficiencies", &TMalmquistSettings::Super},
    {"Torgersens Rho", &TMalmquistSettings::Torgersen},
    {"Reference Sets", &TMalmquistSettings::Reference},
    {"Slacks", &TMalmquistSettings::Slacks},
    {"Shadow Prices", &TMalmquistSettings::Shadow},
    {"Optimal Values", &TMalmquistSettings::Optimals},
    {"Reference Weights", &TMalmquistSettings::Lambda},
    {"Average unit", &TMalmquistSettings::AverageUnit},
};
constexpr TOptionBox kSummaryBoxes[] = {
    {"Panel Summaries", &TMalmquistSettings::Summaries},
    {"Pairwise Sample Summaries", &TMalmquistSettings::Pairwise},
    {"Main Frontier Decomposition", &TMalmquistSettings::Decomp},
    {"Bias Decomposition", &TMalmquistSettings::Bias},
    {"Scale Decomposition", &TMalmquistSettings::Scale},
    {"Group frontier comparison", &TMalmquistSettings::GroupFront},
    {"Bootstrap measures", &TMalmquistSettings::Bootstrap},
    {"Debug files", &TMalmquistSettings::DebugFiles},
};

// Each caption repeats its patterns before the pattern list proper, because MakeFileDialog sets
// HideNameFilterDetails, which hides that trailing list.
const QStringList kFileFilters = {"Data files (*.prn,*.dat,*.csv) (*.prn *.dat *.csv)",
                                  "Model files (*.mod) (*.mod)", "All files (*.*) (*)"};

// The program's icon: an index line rising over three periods.
QIcon ProgramIcon() {
  // Draws a rounded square, two white axes and a gold line through three points with a dot on
  // each, on a transparent 64 x 64 pixmap.
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor("#7a3b69"));
  painter.drawRoundedRect(2, 2, 60, 60, 10, 10);
  painter.setPen(QPen(Qt::white, 3));
  painter.drawLine(12, 52, 12, 10);
  painter.drawLine(12, 52, 54, 52);
  painter.setPen(QPen(QColor("#ffd166"), 3));
  const QPointF points[] = {QPointF(18, 42), QPointF(32, 34), QPointF(48, 18)};
  painter.drawPolyline(points, 3);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor("#ffd166"));
  for (QPointF p : points) painter.drawEllipse(p, 4, 4);
  return QIcon(pixmap);
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : TProgramWindow("prodshift",
                     "Malmquist productivity indices and their decompositions over up to ten "
                     "periods, solved by the effsolve library.<br><br>The same runs are "
                     "available without a window: <tt>prodshift run PERIODFILE... "
                     "[options]</tt>; <tt>prodshift --help</tt> lists the options.",
                     parent) {
  // The run reports through the window's port, the same one the progress dialog is built on below.
  program_.Run.Port = &Port();
  setWindowIcon(ProgramIcon());

  // The handlers call these choosers rather than opening dialogs directly. A cancelled dialog
  // yields an empty list or string, which they treat as doing nothing, and the unique_ptr deletes
  // the dialog once exec returns.
  choose_files_ = [this](const QString& caption) {
    std::unique_ptr<QFileDialog> dialog(MakeFileDialog(caption));
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
  };
  choose_folder_ = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, "Results folder", start);
  };

  // The order matters here: BuildChoicesPanel creates results_, which LayOut docks. boot_form_
  // must exist before BuildMenus connects the Bootstrap action to it. UpdateBaseChoices needs
  // sets_ and base_period_ already built.
  files_panel_ = BuildFilesPanel();
  choices_panel_ = BuildChoicesPanel();
  QDockWidget* results_dock = LayOut(files_panel_, 760, choices_panel_, results_);

  // The form edits boot_settings_, whose Seed Run copies into the run.
  boot_form_ = new TBootstrapForm(boot_settings_, this);
  progress_ = new TBootStatusDlg(Port(), this);

  BuildMenus();
  statusBar()->showMessage("Open the period files");
  UpdateCaption();
  UpdateBaseChoices();
  // The whole window on a 1366 x 768 screen, the results taking two fifths of its height.
  FitToScreen(results_dock);
}

// The worker's job calls back into this form, so destruction waits until that job ends.
TMainForm::~TMainForm() { worker_.Wait(); }

// The caller owns the returned dialog. It opens in the results folder when one is set, which after
// opening data files is the folder of the first file.
QFileDialog* TMainForm::MakeFileDialog(const QString& caption) {
  auto* dialog = new QFileDialog(this, caption);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setNameFilters(kFileFilters);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  if (!folder_path_->text().isEmpty()) dialog->setDirectory(folder_path_->text());
  return dialog;
}

QWidget* TMainForm::BuildFilesPanel() {
  auto* files = new QGroupBox("Data Set Files");
  auto* files_layout = new QVBoxLayout(files);
  auto* buttons = new QHBoxLayout;
  data_button_ = new QPushButton("Data Set Files...");
  price_button_ = new QPushButton("Input Prices Files...");
  buttons->addWidget(data_button_);
  buttons->addWidget(price_button_);
  buttons->addStretch();
  connect(data_button_, &QPushButton::clicked, this, &TMainForm::MainBrowseBtnClick);
  connect(price_button_, &QPushButton::clicked, this, &TMainForm::Prices1Click);
  // Of the five columns, only the period label stays editable, since RefreshSets makes the path
  // and price items read-only. The Base column holds a radio button as a cell widget rather than
  // an item.
  sets_ = new QTableWidget(0, 5);
  sets_->setHorizontalHeaderLabels({"Period file", "Label", "Base", "Input prices file", "Label"});
  sets_->horizontalHeader()->setSectionResizeMode(kPathColumn, QHeaderView::Stretch);
  sets_->horizontalHeader()->setSectionResizeMode(kPricePathColumn, QHeaderView::Stretch);
  sets_->verticalHeader()->setVisible(false);
  // A long path is shortened in the middle, keeping its file name, rather than broken over lines.
  sets_->setWordWrap(false);
  sets_->setTextElideMode(Qt::ElideMiddle);
  sets_->setToolTip(
      "Edit a label to change the period's name; the periods run in the text order of their "
      "labels");
  // Exclusive, so only one period at a time can be the base. The id of each button is its table
  // row.
  base_group_ = new QButtonGroup(this);
  base_group_->setExclusive(true);
  // A base choice carries its period's label, and follows its edits.
  connect(sets_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() != kLabelColumn) return;
    if (QRadioButton* base = BaseButton(item->row())) base->setText(item->text());
  });
  files_layout->addLayout(buttons);
  files_layout->addWidget(sets_, 2);

  // RefreshVariables replaces this grid's layout and widgets each time data files are opened.
  variables_box_ = new QGroupBox("Variables");
  auto* variables_layout = new QVBoxLayout(variables_box_);
  variables_layout->setContentsMargins(4, 4, 4, 4);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  variables_grid_ = new QWidget;
  scroll->setWidget(variables_grid_);
  variables_layout->addWidget(scroll);

  // The period files above the variables, the line between them dragged to share the height.
  auto* panel = new QSplitter(Qt::Vertical);
  panel->addWidget(files);
  panel->addWidget(variables_box_);
  panel->setStretchFactor(0, 2);
  panel->setStretchFactor(1, 3);
  panel->setSizes({150, 170});
  panel->setChildrenCollapsible(false);
  return panel;
}

QWidget* TMainForm::BuildChoicesPanel() {
  // A default-constructed settings object supplies every initial choice on this panel.
  const TMalmquistSettings defaults;

  auto* models = new QGroupBox("Models");
  auto* models_layout = new QGridLayout(models);
  models_ = new QButtonGroup(this);
  // Captions sit in row 0 and column 0, so button (r, c) is placed at grid cell (r + 1, c + 1)
  // with id r * 3 + c, as ModelId computes.
  for (int c = 0; c < 3; ++c)
    models_layout->addWidget(new QLabel(kModelColumnCaptions[c]), 0, c + 1, Qt::AlignCenter);
  for (int r = 0; r < 4; ++r) {
    models_layout->addWidget(new QLabel(kModelRowCaptions[r]), r + 1, 0);
    for (int c = 0; c < 3; ++c) {
      auto* button = new QRadioButton;
      button->setAccessibleName(
          QString("%1 %2").arg(kModelRowCaptions[r], kModelColumnCaptions[c]));
      // FDH has no Malmquist run: its row is shown but cannot be chosen.
      if (kModelRows[r] == fdh) {
        button->setEnabled(false);
        button->setToolTip("FDH has no Malmquist run");
      }
      models_->addButton(button, r * 3 + c);
      models_layout->addWidget(button, r + 1, c + 1, Qt::AlignCenter);
    }
  }
  models_->button(ModelId(defaults.ModelScale, defaults.ModelOrient))->setChecked(true);

  auto* reference = new QGroupBox("Enveloping reference");
  auto* reference_layout = new QVBoxLayout(reference);
  pooled_ = new QRadioButton("Pooled base");
  base_period_ = new QRadioButton("Base period");
  (defaults.PooledBase ? pooled_ : base_period_)->setChecked(true);
  reference_layout->addWidget(pooled_);
  reference_layout->addWidget(base_period_);
  // The two buttons share a parent and are auto-exclusive, so checking either one toggles pooled_.
  // This single connection therefore catches every change and enables or greys the Base column.
  connect(pooled_, &QRadioButton::toggled, this, &TMainForm::UpdateBaseChoices);

  auto* profile = new QGroupBox("Technology time profile");
  auto* profile_layout = new QVBoxLayout(profile);
  const std::pair<TProfile, const char*> profiles[] = {
      {TProfile::Annual, "Contemporaneous (annual)"},
      {TProfile::Accumulated, "Sequential (accumulated)"},
      {TProfile::Common, "Intertemporal (common)"}};
  // The buttons are auto-exclusive within the profile box. profiles_ maps each kind to its button
  // for CollectSettings and ProfileButton.
  for (const auto& [kind, caption] : profiles) {
    auto* button = new QRadioButton(caption);
    button->setChecked(kind == defaults.Profile);
    profiles_[kind] = button;
    profile_layout->addWidget(button);
  }

  // A generic lambda, so it accepts either array. Box k goes to grid cell (k / 2, k % 2): k = 0
  // gives (0,0), k = 1 gives (0,1) and k = 2 gives (1,0).
  auto make_boxes = [&](const auto& boxes) {
    auto* group = new QWidget;
    auto* grid = new QGridLayout(group);
    int k = 0;
    for (const TOptionBox& option : boxes) {
      auto* box = new QCheckBox(option.caption);
      box->setChecked(defaults.*(option.field));
      options_.emplace(option.caption, std::make_pair(box, option.field));
      grid->addWidget(box, k / 2, k % 2);
      ++k;
    }
    return group;
  };
  QWidget* reports = make_boxes(kReportBoxes);
  QWidget* summaries = make_boxes(kSummaryBoxes);
  // These lookups work only after make_boxes has filled options_.
  OptionBox("Bootstrap measures")
      ->setToolTip(
          "Bootstrap every index of the summaries with the settings of Statistics / "
          "Bootstrap; each report goes to \"<short name> Boot.csv\"");
  OptionBox("Debug files")
      ->setToolTip(
          "With the bootstrap, also write \"DEBUG <prefix> bootstrap front <last set> iteration "
          "1.csv\": the constant-returns front of the last set in the first iteration, to check "
          "the pseudo data");

  auto* results_layout = new QHBoxLayout;
  results_layout->addWidget(new QLabel("Results folder"));
  folder_path_ = new QLineEdit;
  // Read-only: only ChooseResultsFolder or a successful opening of data files sets it, and until
  // then it stays empty.
  folder_path_->setReadOnly(true);
  folder_path_->setPlaceholderText("the folder of the period files");
  folder_button_ = new QPushButton("Choose...");
  results_layout->addWidget(folder_path_, 1);
  results_layout->addWidget(folder_button_);
  connect(folder_button_, &QPushButton::clicked, this, &TMainForm::ChooseResultsFolder);

  run_button_ = new QPushButton("Run");
  run_button_->setDefault(true);
  connect(run_button_, &QPushButton::clicked, this, &TMainForm::Run);
  // The results pane is created here but docked by the constructor through LayOut, not placed in
  // this panel.
  results_ = new TResultsPane;
  files_ = results_->FilesList();

  // The settings on tabs, each scrolled when the window is small; the results folder and Run
  // stay in sight below them.
  auto* model_page = new QWidget;
  auto* top = new QHBoxLayout(model_page);
  auto* fronts = new QVBoxLayout;
  fronts->addWidget(reference);
  fronts->addWidget(profile);
  fronts->addStretch(1);
  top->addWidget(models, 0, Qt::AlignTop);
  top->addLayout(fronts);
  auto* tabs = new QTabWidget;
  tabs->setObjectName("settingsTabs");
  // Each page is wrapped in its own resizable scroll area, so a small window scrolls the page
  // instead of squeezing it.
  auto add_tab = [tabs](const QString& title, QWidget* page) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    tabs->addTab(scroll, title);
  };
  auto boxes_page = [](QWidget* box) {
    auto* page = new QWidget;
    auto* page_layout = new QVBoxLayout(page);
    page_layout->addWidget(box);
    page_layout->addStretch(1);
    return page;
  };
  add_tab("Model", model_page);
  add_tab("Summaries", boxes_page(summaries));
  add_tab("Reports", boxes_page(reports));

  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs, 1);
  layout->addLayout(results_layout);
  layout->addWidget(run_button_);
  return panel;
}

void TMainForm::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  // idle_actions_ collects the actions SetRunning disables while a run is in progress.
  idle_actions_.push_back(
      file->addAction("&Open Data Files...", this, &TMainForm::MainBrowseBtnClick));
  idle_actions_.push_back(
      file->addAction("Open &Input Prices Files...", this, &TMainForm::Prices1Click));
  idle_actions_.push_back(
      file->addAction("Results &folder...", this, &TMainForm::ChooseResultsFolder));
  file->addSeparator();
  idle_actions_.push_back(file->addAction("E&xit", this, &QWidget::close));

  run_action_ = menuBar()->addAction("&Run", this, &TMainForm::Run);
  idle_actions_.push_back(run_action_);

  QMenu* statistics = menuBar()->addMenu("Statistics");
  // open shows the bootstrap form window-modal without blocking here.
  bootstrap_action_ = statistics->addAction("Bootstrap", boot_form_, &QDialog::open);
  idle_actions_.push_back(bootstrap_action_);
  tests_action_ = statistics->addAction("Tests");
  // Nothing enables this action in the code shown here.
  tests_action_->setEnabled(false);

  AddHelpMenu();
}

QRadioButton* TMainForm::BaseButton(int row) const {
  // Returns null when the cell holds no radio button.
  return qobject_cast<QRadioButton*>(sets_->cellWidget(row, kBaseColumn));
}

// Matches names without regard to case and returns the first match, or -1 when none matches. The
// index also selects the widgets in variable_rows_, because RefreshVariables builds them in
// VarArray order.
int TMainForm::VariableRow(const QString& name) const {
  for (size_t k = 0; k < program_.VarArray.size(); ++k)
    if (Q(program_.VarArray[k].Name).compare(name, Qt::CaseInsensitive) == 0)
      return static_cast<int>(k);
  return -1;
}

QRadioButton* TMainForm::RoleButton(int row, TRole role) const {
  // Returns null for a row out of range. Any role other than Input or Output maps to the Excluded
  // button.
  if (row < 0 || row >= static_cast<int>(variable_rows_.size())) return nullptr;
  const TVariableRow& v = variable_rows_[static_cast<size_t>(row)];
  return role == TRole::Input ? v.input : role == TRole::Output ? v.output : v.excluded;
}

QCheckBox* TMainForm::FixedBox(int row) const {
  if (row < 0 || row >= static_cast<int>(variable_rows_.size())) return nullptr;
  return variable_rows_[static_cast<size_t>(row)].fixed;
}

QCheckBox* TMainForm::GroupByBox(int row) const {
  if (row < 0 || row >= static_cast<int>(variable_rows_.size())) return nullptr;
  return variable_rows_[static_cast<size_t>(row)].group_by;
}

QRadioButton* TMainForm::ModelButton(TStype scale, TSorient orient) const {
  return qobject_cast<QRadioButton*>(models_->button(ModelId(scale, orient)));
}

// at throws std::out_of_range for a profile that has no button.
QRadioButton* TMainForm::ProfileButton(TProfile profile) const { return profiles_.at(profile); }

// Returns null for a caption that belongs to no box.
QCheckBox* TMainForm::OptionBox(const QString& caption) const {
  auto at = options_.find(caption);
  return at == options_.end() ? nullptr : at->second.first;
}

void TMainForm::UpdateCaption() {
  // The title shows the file prefix once any files are open, and "Untitled" while none are.
  setWindowTitle(program_.NumberOfFiles == 0 ? QString("prodshift - Untitled")
                                             : "prodshift - " + Q(program_.FilePrefix));
}

void TMainForm::UpdateBaseChoices() {
  const bool base = base_period_->isChecked();
  // Disabling the header item greys the Base heading together with its buttons while the pooled
  // base is chosen.
  sets_->horizontalHeaderItem(kBaseColumn)->setFlags(base ? Qt::ItemIsEnabled : Qt::NoItemFlags);
  for (int row = 0; row < sets_->rowCount(); ++row)
    if (QRadioButton* button = BaseButton(row)) button->setEnabled(base);
}

// Rebuilds the table from program_.PathOrder(), so row k, base_group_ id k and sets[k] all name
// the same period.
void TMainForm::RefreshSets() {
  // Keeps setItem on the label column from firing the itemChanged lambda while rows are only half
  // built.
  const QSignalBlocker blocker(sets_);
  // The old buttons are dropped from the group first. Their cells are then replaced or cut away by
  // setRowCount and setCellWidget.
  for (QAbstractButton* button : base_group_->buttons()) base_group_->removeButton(button);
  const std::vector<TSet*>& sets = program_.PathOrder();
  sets_->setRowCount(static_cast<int>(sets.size()));
  for (int row = 0; row < static_cast<int>(sets.size()); ++row) {
    const TSet& set = *sets[static_cast<size_t>(row)];
    auto* path = new QTableWidgetItem(Q(set.NameL));
    path->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    sets_->setItem(row, kPathColumn, path);
    sets_->setItem(row, kLabelColumn, new QTableWidgetItem(Q(set.IndexEB)));
    auto* base = new QRadioButton(Q(set.IndexEB));
    base->setChecked(set.BaseRB);
    base_group_->addButton(base, row);
    sets_->setCellWidget(row, kBaseColumn, base);
    auto* price = new QTableWidgetItem(Q(set.PNameL));
    price->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    sets_->setItem(row, kPricePathColumn, price);
    auto* price_label = new QTableWidgetItem(Q(set.PIndexEB));
    price_label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    sets_->setItem(row, kPriceLabelColumn, price_label);
  }
  sets_->resizeColumnToContents(kLabelColumn);
  sets_->resizeColumnToContents(kBaseColumn);
  sets_->resizeColumnToContents(kPriceLabelColumn);
  UpdateBaseChoices();
}

// Tears down the old layout and every direct child widget, then builds one row of widgets per
// entry of program_.VarArray.
void TMainForm::RefreshVariables() {
  delete variables_grid_->layout();
  for (QWidget* child : variables_grid_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    delete child;
  variable_rows_.clear();
  auto* grid = new QGridLayout(variables_grid_);
  const char* headings[] = {"Variable", "Input", "Output", "Excluded", "Fixed", "Group by"};
  for (int c = 0; c < 6; ++c) grid->addWidget(new QLabel(headings[c]), 0, c);
  for (size_t k = 0; k < program_.VarArray.size(); ++k) {
    const TVariables& v = program_.VarArray[k];
    const int row = static_cast<int>(k) + 1;
    // All role buttons share variables_grid_ as parent, so auto-exclusivity alone would allow one
    // checked button in the whole grid. A group per row makes each variable's three roles
    // exclusive on their own.
    auto* roles = new QButtonGroup(variables_grid_);
    TVariableRow widgets{new QRadioButton, new QRadioButton, new QRadioButton, new QCheckBox,
                         new QCheckBox};
    roles->addButton(widgets.input);
    roles->addButton(widgets.output);
    roles->addButton(widgets.excluded);
    (v.Role == TRole::Input    ? widgets.input
     : v.Role == TRole::Output ? widgets.output
                               : widgets.excluded)
        ->setChecked(true);
    widgets.fixed->setChecked(v.Fixed);
    widgets.group_by->setChecked(v.GroupBy);
    grid->addWidget(new QLabel(Q(v.Name)), row, 0);
    grid->addWidget(widgets.input, row, 1);
    grid->addWidget(widgets.output, row, 2);
    grid->addWidget(widgets.excluded, row, 3);
    grid->addWidget(widgets.fixed, row, 4);
    grid->addWidget(widgets.group_by, row, 5);
    variable_rows_.push_back(widgets);
  }
  // The stretch row after the last variable and the stretch column 6 push the grid to the top
  // left. With four variables, rows 1 to 4 hold them and row 5 takes the spare height.
  grid->setRowStretch(static_cast<int>(program_.VarArray.size()) + 1, 1);
  grid->setColumnStretch(6, 1);
}

// Ignored while a run is in progress, and a cancelled dialog changes nothing.
void TMainForm::MainBrowseBtnClick() {
  if (Running()) return;
  const QStringList paths = choose_files_("Data Set Files");
  if (paths.isEmpty()) return;
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(path.toStdString());
  try {
    // The results folder follows the first file only when the opening succeeds.
    if (program_.OpenDataFiles(files) && !paths.isEmpty())
      folder_path_->setText(QFileInfo(paths.first()).absolutePath());
  } catch (const std::exception& e) {
    ShowWarning(e.what());
  }
  // The widgets are rebuilt even after an exception, so they always show whatever program_ now
  // holds. Old results are cleared.
  RefreshSets();
  RefreshVariables();
  UpdateCaption();
  results_->Clear();
  if (program_.NumberOfFiles > 0)
    statusBar()->showMessage("Check the labels and the roles, choose the model, then Run");
}

void TMainForm::Prices1Click() {
  if (Running()) return;
  // Price files attach to periods already loaded, so they need the period files first.
  if (program_.NumberOfFiles == 0) {
    ShowWarning("Open the period files before their input price files");
    return;
  }
  const QStringList paths = choose_files_("Input Prices Files");
  if (paths.isEmpty()) return;
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(path.toStdString());
  try {
    program_.OpenPriceFiles(files);
  } catch (const std::exception& e) {
    ShowWarning(e.what());
  }
  // The labels the user edited stay.
  const QSignalBlocker blocker(sets_);
  const std::vector<TSet*>& sets = program_.PathOrder();
  // The loop stops at the shorter of the table and PathOrder.
  for (int row = 0; row < sets_->rowCount() && row < static_cast<int>(sets.size()); ++row) {
    const TSet& set = *sets[static_cast<size_t>(row)];
    sets_->item(row, kPricePathColumn)->setText(Q(set.PNameL));
    sets_->item(row, kPriceLabelColumn)->setText(Q(set.PIndexEB));
  }
  sets_->resizeColumnToContents(kPriceLabelColumn);
}

void TMainForm::ChooseResultsFolder() {
  if (Running()) return;
  // Starts from the current folder of the process when no results folder is set yet.
  const QString start = folder_path_->text().isEmpty() ? QDir::currentPath() : folder_path_->text();
  const QString folder = choose_folder_(start);
  if (!folder.isEmpty()) folder_path_->setText(QDir(folder).absolutePath());
}

// Copies every widget back into program_. It must run before each run, because the widgets alone
// hold the user's edits.
void TMainForm::CollectSettings() {
  // Starting from defaults means any setting with no widget here keeps its default value.
  TMalmquistSettings settings;
  const int model = models_->checkedId();
  // The checked id decodes to the model. For example, id 7 gives row 7 / 3 = 2, which is NIRS, and
  // column 7 % 3 = 1, which is Output.
  settings.ModelScale = kModelRows[model / 3];
  settings.ModelOrient = kModelColumns[model % 3];
  settings.PooledBase = pooled_->isChecked();
  for (const auto& [kind, button] : profiles_)
    if (button->isChecked()) settings.Profile = kind;
  for (const auto& [caption, option] : options_)
    settings.*(option.second) = option.first->isChecked();
  program_.Settings = settings;
  const std::vector<TSet*>& sets = program_.PathOrder();
  // Relies on the rows matching PathOrder as RefreshSets built them. Labels are trimmed before
  // they are stored.
  for (int row = 0; row < sets_->rowCount() && row < static_cast<int>(sets.size()); ++row) {
    TSet& set = *sets[static_cast<size_t>(row)];
    set.IndexEB = sets_->item(row, kLabelColumn)->text().trimmed().toStdString();
    set.BaseRB = BaseButton(row)->isChecked();
  }
  for (size_t k = 0; k < variable_rows_.size() && k < program_.VarArray.size(); ++k) {
    TVariables& v = program_.VarArray[k];
    const TVariableRow& widgets = variable_rows_[k];
    v.Role = widgets.input->isChecked()    ? TRole::Input
             : widgets.output->isChecked() ? TRole::Output
                                           : TRole::Excluded;
    v.Fixed = widgets.fixed->isChecked();
    v.GroupBy = widgets.group_by->isChecked();
  }
}

// run_action_ is among idle_actions_, so Run cannot be triggered again from the menu while a run
// is in progress.
void TMainForm::SetRunning(bool running) {
  files_panel_->setEnabled(!running);
  choices_panel_->setEnabled(!running);
  for (QAction* action : idle_actions_) action->setEnabled(!running);
  // Closes the bootstrap form so its settings cannot change once the run has started.
  if (running) boot_form_->reject();
}

void TMainForm::Run() {
  if (Running()) return;
  CollectSettings();
  results_->Clear();
  // The run takes the seed of the bootstrap settings and every core.
  program_.Run.Seed = boot_settings_.Seed;
  program_.Run.Threads = 0;
  SetRunning(true);
  // The folder is copied to a std::string here, so the worker never reads the widget.
  const std::string folder = folder_path_->text().toStdString();
  // RunOnWorker does the job and RunFinished follows once it ends.
  worker_.Start(
      this, [this, folder] { RunOnWorker(folder); }, [this] { RunFinished(); });
}

void TMainForm::RunOnWorker(const std::string& folder) {
  // outcome_ starts as kChecksFailed, so if the job stops before RunButtonClick returns, finished_
  // stays false.
  finished_ = false;
  outcome_ = TRunOutcome::kChecksFailed;
  // run_failed_ is set when RunInFolder returns false. finished_ is set for any outcome except
  // failed checks, including a cancelled run.
  run_failed_ = !RunInFolder(folder, [&] {
    outcome_ = program_.RunButtonClick();
    finished_ = outcome_ != TRunOutcome::kChecksFailed;
  });
}

void TMainForm::RunFinished() {
  // Frees the worker first, so Running() can report idle again before the window is re-enabled.
  worker_.Release();
  progress_->hide();
  // The results pane lists the files the run wrote and draws figures from them.
  ShowRunResults(results_, folder_path_->text(),
                 WrittenPaths(folder_path_->text(), program_.FilesWritten()),
                 [&](const std::string& folder) {
                   return ProdshiftFigures(folder, program_.FilesWritten());
                 });
  // On failed checks, neither branch runs and the status bar keeps its earlier message.
  if (run_failed_) {
    statusBar()->showMessage("The run stopped on an error");
  } else if (finished_) {
    // The user learns which values are missing and why, as on the command line.
    const std::vector<std::string>& missing = program_.MissingValues();
    if (!missing.empty()) {
      std::string text =
          "Some units have no value where they are present; the indices that use "
          "them are empty cells:";
      // At most 20 missing values are listed. With 25, the warning shows 20 lines and then "...
      // and 5 more".
      const size_t shown = std::min<size_t>(missing.size(), 20);
      for (size_t k = 0; k < shown; ++k) text += "\n" + missing[k];
      if (missing.size() > shown)
        text += "\n... and " + std::to_string(missing.size() - shown) + " more";
      ShowWarning(text);
    }
    QString status = "Finished running";
    if (program_.InfeasibleCount() > 0)
      status += QString(
                    "; %1 cross-period efficiencies are infeasible (the unit lies outside "
                    "that period's technology) and their cells are empty")
                    .arg(program_.InfeasibleCount());
    if (!missing.empty()) status += QString("; %1 values are missing").arg(missing.size());
    if (program_.BootRowsWithGaps > 0)
      status += QString("; %1 rows of the bootstrap reports lack a value in some iterations")
                    .arg(program_.BootRowsWithGaps);
    // A cancelled bootstrap replaces the whole status built above, naming the number of iterations
    // that finished.
    if (outcome_ == TRunOutcome::kCancelled)
      status = program_.BootCompleted > 0
                   ? QString(
                         "Bootstrap cancelled after %1 iterations; its reports cover those "
                         "iterations")
                         .arg(program_.BootCompleted)
                   : QString(
                         "Bootstrap cancelled before its first iteration; the index files "
                         "hold the actual data only");
    statusBar()->showMessage(status);
  }
  // The panels are re-enabled before runFinished is emitted, so a receiver sees an idle window.
  SetRunning(false);
  emit runFinished();
}

int RunWindow(int argc, char** argv) {
  // Opens the window through RunProgramWindow, passing the text it uses when no display is
  // available, which points to the command-line form instead.
  return RunProgramWindow<TMainForm>(
      argc, argv, "prodshift", ProgramIcon,
      "prodshift: no display to open the window on; without a window use\n"
      "  prodshift run PERIODFILE... [options]   (prodshift --help lists the options)\n");
}
