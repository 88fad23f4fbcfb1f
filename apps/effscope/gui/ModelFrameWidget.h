// The model frame of the main window: the "Data File" button with the path, the choice of the
// data generating process ("DGP") and the variable-role grid (Input, Output, Excluded, Fixed,
// Group by beside each variable's name and its first values). The widget edits the frame's rows
// and DGP directly; reading the file and everything after belong to the core
// (core/ModelFrameU.h).
#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "effscope/core/ModelFrameU.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TModelFrameWidget : public QWidget {
  Q_OBJECT

 public:
  // How many units the grid shows beside the roles.
  static constexpr int kPreviewUnits = 5;

  TModelFrameWidget(TModelFrame& frame, QWidget* parent = nullptr);

  // Rebuilds the path, the grid and the DGP choice from the frame (after a data file was opened
  // or the open failed).
  void Refresh();

  QPushButton* DataFileButton() const { return data_button_; }
  QLineEdit* DataFilePath() const { return data_path_; }
  QTableWidget* Grid() const { return grid_; }
  QRadioButton* DGPButton(TStype s, TSorient o) const;
  // The controls of the row of variable `name` (-1 / nullptr when there is no such row).
  int RowOf(const QString& name) const;
  QRadioButton* RoleButton(int row, TRole role) const;
  QCheckBox* FixedBox(int row) const;
  QCheckBox* GroupByBox(int row) const;

 signals:
  void openDataFileRequested();

 private:
  struct TRowControls {
    std::array<QRadioButton*, 4> roles{};
    QCheckBox* fixed = nullptr;
    QCheckBox* group_by = nullptr;
  };

  TModelFrame& frame_;
  QPushButton* data_button_;
  QLineEdit* data_path_;
  QTableWidget* grid_;
  // [orientation inp/outp][scale type fdh, vrs, nirs, ndrs, crs]
  std::array<std::array<QRadioButton*, kStypeCount>, 2> dgp_{};
  std::vector<TRowControls> rows_;
  // Owns the rows' button groups; replaced with the rows.
  QObject* row_owner_ = nullptr;
};
