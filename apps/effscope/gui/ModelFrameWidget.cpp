/*
 * Builds the model-frame editor: a read-only data path beside a button that only emits
 * openDataFileRequested, a radio grid for the DGP, and a table with one row per variable. Every
 * control's toggle writes straight into the referenced TModelFrame, so the widget keeps no copy of
 * the model. Refresh rebuilds the path, the DGP choice and all grid rows from the frame; it must
 * be called again whenever the frame's variables or data change. The row accessors check bounds
 * against the controls built by the last Refresh.
 */
#include "effscope/gui/ModelFrameWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dmatrix/TextForm.h"

namespace {

// The array order fixes both the DGP grid's columns and the second index of dgp_; DGPButton
// searches these same arrays, so reordering keeps lookups consistent.
constexpr std::array<TStype, kStypeCount> kScaleTypes = {fdh, vrs, nirs, ndrs, crs};
constexpr std::array<TSorient, 2> kOrientations = {inp, outp};
// Role buttons go into the roles array and the grid column by the role's numeric value, so these
// four values must convert to 0..3 for the columns to match the headers.
constexpr std::array<TRole, 4> kRoles = {TRole::Input, TRole::Output, TRole::Excluded,
                                          TRole::Environment};
// The grid's columns: the name, the four roles, Fixed, Group by, then the first units.
constexpr int kNameColumn = 0;
constexpr int kFirstRoleColumn = 1;
// Follows the four role columns 1..4.
constexpr int kFixedColumn = 5;
constexpr int kGroupByColumn = 6;
// Unit i is shown in column kFirstValueColumn + i - 1: unit 1 in column 7, unit 5 (the last
// previewed) in column 11.
constexpr int kFirstValueColumn = 7;

// A control centred in a grid cell.
QWidget* Centred(QWidget* control) {
  // The grid takes ownership of the wrapper through setCellWidget.
  auto* cell = new QWidget;
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setAlignment(Qt::AlignCenter);
  layout->addWidget(control);
  return cell;
}

}  // namespace

TModelFrameWidget::TModelFrameWidget(TModelFrame& frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
  data_button_ = new QPushButton("Data File");
  data_path_ = new QLineEdit;
  data_path_->setReadOnly(true);
  connect(data_button_, &QPushButton::clicked, this, &TModelFrameWidget::openDataFileRequested);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(data_button_);
  file_row->addWidget(data_path_, 1);

  auto* dgp_box = new QGroupBox("DGP");
  auto* dgp_grid = new QGridLayout(dgp_box);
  // The exclusive group keeps a single DGP checked; unchecking the old button sends
  // toggled(false), which the handler ignores.
  auto* dgp_group = new QButtonGroup(this);
  for (size_t s = 0; s < kScaleTypes.size(); ++s) {
    dgp_grid->addWidget(new QLabel(QString::fromStdString(StypeString(kScaleTypes[s]))), 0,
                        static_cast<int>(s) + 1, Qt::AlignCenter);
  }
  for (size_t o = 0; o < kOrientations.size(); ++o) {
    dgp_grid->addWidget(new QLabel(QString::fromStdString(SorientString(kOrientations[o]))),
                        static_cast<int>(o) + 1, 0);
    for (size_t s = 0; s < kScaleTypes.size(); ++s) {
      auto* button = new QRadioButton;
      const TDGP dgp{kOrientations[o], kScaleTypes[s]};
      button->setObjectName(QString("dgp_%1_%2")
                                .arg(QString::fromStdString(StypeString(dgp.SType)))
                                .arg(QString::fromStdString(SorientString(dgp.SRadial))));
      button->setToolTip(
          QString::fromStdString(StypeString(dgp.SType) + " " + SorientString(dgp.SRadial)));
      dgp_group->addButton(button);
      connect(button, &QRadioButton::toggled, this, [this, dgp](bool on) {
        if (on) frame_.SetDGP(dgp);
      });
      dgp_[o][s] = button;
      dgp_grid->addWidget(button, static_cast<int>(o) + 1, static_cast<int>(s) + 1,
                          Qt::AlignCenter);
    }
  }

  grid_ = new QTableWidget;
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(file_row);
  layout->addWidget(dgp_box);
  layout->addWidget(grid_, 1);
  // Fills the grid and checks the frame's current DGP.
  Refresh();
}

QRadioButton* TModelFrameWidget::DGPButton(TStype s, TSorient o) const {
  for (size_t oi = 0; oi < kOrientations.size(); ++oi)
    for (size_t si = 0; si < kScaleTypes.size(); ++si)
      if (kOrientations[oi] == o && kScaleTypes[si] == s) return dgp_[oi][si];
  // Refresh then leaves every DGP button as it was.
  return nullptr;
}

// Grid rows are built in VarArray order, so the index is also the grid row; the first variable
// with that name wins.
int TModelFrameWidget::RowOf(const QString& name) const {
  for (size_t i = 0; i < frame_.VarArray.size(); ++i)
    if (QString::fromStdString(frame_.VarArray[i].Name) == name) return static_cast<int>(i);
  return -1;
}

QRadioButton* TModelFrameWidget::RoleButton(int row, TRole role) const {
  // Checked against the controls of the last Refresh, not against the frame.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<size_t>(row)].roles[static_cast<size_t>(role)];
}

QCheckBox* TModelFrameWidget::FixedBox(int row) const {
  return row < 0 || row >= static_cast<int>(rows_.size()) ? nullptr
                                                          : rows_[static_cast<size_t>(row)].fixed;
}

QCheckBox* TModelFrameWidget::GroupByBox(int row) const {
  return row < 0 || row >= static_cast<int>(rows_.size())
             ? nullptr
             : rows_[static_cast<size_t>(row)].group_by;
}

void TModelFrameWidget::Refresh() {
  data_path_->setText(QString::fromStdString(frame_.DataFileName()));
  const TDGP dgp = frame_.DGP();
  // Checking fires toggled, which calls SetDGP with the value just read.
  if (QRadioButton* button = DGPButton(dgp.SType, dgp.SRadial)) button->setChecked(true);

  rows_.clear();
  grid_->setRowCount(0);
  grid_->clear();
  // Deleting the old owner deletes the previous rows' button groups, which are its children.
  delete row_owner_;
  row_owner_ = new QObject(this);
  const TDataset* data = frame_.RefSet.get();
  // At most kPreviewUnits unit columns: 22 units give 5; no dataset gives only the seven fixed
  // columns.
  const int units = data ? std::min<int>(data->m(), kPreviewUnits) : 0;
  QStringList headers = {"Variable", "Input",       "Output",  "Excluded",
                         "Environment", "Fixed", "Group by"};
  for (int i = 1; i <= units; ++i) {
    // Units without a case name are headed by number: with 3 names and 5 units, units 4 and 5 read
    // "4" and "5".
    const bool named = i <= static_cast<int>(data->CaseNames.size());
    headers << (named ? QString::fromStdString(data->CaseNames[static_cast<size_t>(i - 1)])
                      : QString::number(i));
  }
  grid_->setColumnCount(static_cast<int>(headers.size()));
  grid_->setHorizontalHeaderLabels(headers);
  grid_->setRowCount(static_cast<int>(frame_.VarArray.size()));
  for (size_t r = 0; r < frame_.VarArray.size(); ++r) {
    const int row = static_cast<int>(r);
    TVariables& variable = frame_.VarArray[r];
    grid_->setItem(row, kNameColumn, new QTableWidgetItem(QString::fromStdString(variable.Name)));
    TRowControls controls;
    auto* roles = new QButtonGroup(row_owner_);
    for (TRole role : kRoles) {
      auto* button = new QRadioButton;
      // Set before the handler is connected, so showing the frame's state writes nothing back.
      button->setChecked(variable.Role == role);
      if (role == TRole::Environment)
        button->setToolTip("An environmental variable: neither input nor output, a regressor of "
                           "the second stage");
      roles->addButton(button);
      connect(button, &QRadioButton::toggled, this, [this, r, role](bool on) {
        // The index is captured, so a button left from a longer VarArray writes nothing once the
        // frame has fewer rows.
        if (on && r < frame_.VarArray.size()) frame_.VarArray[r].Role = role;
      });
      controls.roles[static_cast<size_t>(role)] = button;
      grid_->setCellWidget(row, kFirstRoleColumn + static_cast<int>(role), Centred(button));
    }
    controls.fixed = new QCheckBox;
    controls.fixed->setChecked(variable.Fixed);
    connect(controls.fixed, &QCheckBox::toggled, this, [this, r](bool on) {
      if (r < frame_.VarArray.size()) frame_.VarArray[r].Fixed = on;
    });
    grid_->setCellWidget(row, kFixedColumn, Centred(controls.fixed));
    controls.group_by = new QCheckBox;
    controls.group_by->setChecked(variable.GroupBy);
    connect(controls.group_by, &QCheckBox::toggled, this, [this, r](bool on) {
      if (r < frame_.VarArray.size()) frame_.VarArray[r].GroupBy = on;
    });
    grid_->setCellWidget(row, kGroupByColumn, Centred(controls.group_by));
    for (int i = 1; i <= units; ++i) {
      // The dataset is indexed from 1: unit i, variable row + 1.
      auto* item = new QTableWidgetItem(QString::fromStdString(FloatText(data->E(i, row + 1))));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_->setItem(row, kFirstValueColumn + i - 1, item);
    }
    rows_.push_back(controls);
  }
  grid_->resizeColumnsToContents();
}
