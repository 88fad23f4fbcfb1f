#include "shared/gui/ResultsPane.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "dmatrix/UserPort.h"
#include "plots/PlotCharts.h"

TResultsPane::TResultsPane(QWidget* parent) : QWidget(parent) {
  choose_save_ = [this](const QString& suggested) {
    return QFileDialog::getSaveFileName(this, "Export plot", suggested,
                                        "PNG image (*.png);;SVG drawing (*.svg);;PDF file (*.pdf)");
  };
  open_folder_ = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };

  // The table and the plot side by side, so that a run's results are seen at a glance; the
  // files written on a tab behind the table, so that the table has the pane's height.
  files_ = new QListWidget;
  files_->setToolTip("The files the last run wrote; double-click one to see it as a table");
  connect(files_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { ShowTable(item->text()); });
  open_folder_button_ = new QPushButton("Open folder");
  open_folder_button_->setEnabled(false);
  connect(open_folder_button_, &QPushButton::clicked, this, &TResultsPane::OpenFolder);
  auto* files_page = new QWidget;
  auto* files_layout = new QVBoxLayout(files_page);
  files_layout->addWidget(files_, 1);
  files_layout->addWidget(open_folder_button_, 0, Qt::AlignLeft);

  preview_caption_ = new QLabel;
  preview_caption_->setWordWrap(true);
  preview_ = new QTableWidget;
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview_->horizontalHeader()->setDefaultSectionSize(90);
  // One line a cell: a number broken over lines reads as two numbers.
  preview_->setWordWrap(false);
  preview_->setTextElideMode(Qt::ElideRight);
  preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 6);
  auto* preview_page = new QWidget;
  auto* preview_layout = new QVBoxLayout(preview_page);
  preview_layout->addWidget(preview_caption_);
  preview_layout->addWidget(preview_, 1);

  left_tabs_ = new QTabWidget;
  left_tabs_->addTab(preview_page, "Table");
  left_tabs_->addTab(files_page, "Files written");

  plot_choice_ = new QComboBox;
  export_button_ = new QPushButton("Export...");
  export_button_->setToolTip("Save the plot shown as PNG, SVG or PDF");
  export_button_->setEnabled(false);
  chart_view_ = new QChartView;
  chart_view_->setRenderHint(QPainter::Antialiasing);
  chart_view_->setMinimumSize(360, 200);
  connect(plot_choice_, &QComboBox::currentIndexChanged, this, &TResultsPane::ShowFigure);
  connect(export_button_, &QPushButton::clicked, this, &TResultsPane::ExportPlot);
  auto* plots_box = new QGroupBox("Plots");
  auto* plots_layout = new QVBoxLayout(plots_box);
  auto* plot_bar = new QHBoxLayout;
  plot_bar->addWidget(new QLabel("Plot"));
  plot_bar->addWidget(plot_choice_, 1);
  plot_bar->addWidget(export_button_);
  plots_layout->addLayout(plot_bar);
  plots_layout->addWidget(chart_view_, 1);

  auto* sides = new QSplitter(Qt::Horizontal);
  sides->setObjectName("resultsSplitter");
  sides->addWidget(left_tabs_);
  sides->addWidget(plots_box);
  sides->setStretchFactor(0, 1);
  sides->setStretchFactor(1, 1);
  sides->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sides);
}

TResultsPane::~TResultsPane() = default;

void TResultsPane::Clear() {
  files_->clear();
  left_tabs_->setTabText(kFilesTab, "Files written");
  preview_->clear();
  preview_->setRowCount(0);
  preview_->setColumnCount(0);
  preview_caption_->clear();
  figures_.clear();
  plot_choice_->clear();
  ReplaceChart(new QChart);
  export_button_->setEnabled(false);
  open_folder_button_->setEnabled(false);
}

void TResultsPane::ShowResults(const QString& folder, const QStringList& files,
                               const QString& preview, std::vector<TFigure> figures) {
  Clear();
  folder_ = folder;
  files_->addItems(files);
  left_tabs_->setTabText(kFilesTab, QString("Files written (%1)").arg(files.size()));
  open_folder_button_->setEnabled(!folder.isEmpty());
  if (!preview.isEmpty()) LoadPreview(preview);
  // The table when there is one to show, else the list of files.
  left_tabs_->setCurrentIndex(preview_->rowCount() > 0 ? kTableTab : kFilesTab);
  figures_ = std::move(figures);
  for (const TFigure& figure : figures_)
    plot_choice_->addItem(QString::fromStdString(figure.title));
  export_button_->setEnabled(!figures_.empty());
  if (!figures_.empty()) ShowFigure(0);
}

void TResultsPane::ShowTable(const QString& path) {
  LoadPreview(path);
  left_tabs_->setCurrentIndex(kTableTab);
}

void TResultsPane::LoadPreview(const QString& path) {
  TCsvRows rows;
  try {
    rows = ReadCsvRows(path.toStdString());
  } catch (const EPlatformError& e) {
    preview_caption_->setText(QString::fromStdString(e.what()));
    return;
  }
  const TPreviewTable table = MakePreviewTable(rows);
  const bool headed = !table.columns.empty();
  int columns = static_cast<int>(table.columns.size());
  for (const auto& row : table.cells) columns = std::max(columns, static_cast<int>(row.size()));
  const int total = static_cast<int>(table.cells.size());
  const int shown = std::min(total, kPreviewRows);
  preview_->setColumnCount(columns);
  preview_->setRowCount(shown);
  if (headed) {
    QStringList headings, names;
    for (const std::string& heading : table.columns) headings << QString::fromStdString(heading);
    for (int r = 0; r < shown; ++r) names << QString::fromStdString(table.rows[r]);
    preview_->setHorizontalHeaderLabels(headings);
    preview_->setVerticalHeaderLabels(names);
  }
  for (int r = 0; r < shown; ++r) {
    for (int c = 0; c < static_cast<int>(table.cells[r].size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(table.cells[r][c]));
      // Numbers read down their column when they line up on the right.
      if (headed && std::isfinite(CellNumber(table.cells[r][c])))
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      preview_->setItem(r, c, item);
    }
  }
  // Whole numbers, not cut short: the table is there to be read.
  if (headed) preview_->resizeColumnsToContents();
  QString caption = QFileInfo(path).fileName();
  if (!table.description.empty()) caption += ": " + QString::fromStdString(table.description);
  if (shown < total)
    caption +=
        QString(" (the first %1 of %2 %3)").arg(shown).arg(total).arg(headed ? "rows" : "lines");
  preview_caption_->setText(caption);
  preview_caption_->setToolTip(caption);
}

void TResultsPane::ShowFigure(int index) {
  if (index < 0 || index >= static_cast<int>(figures_.size())) return;
  std::unique_ptr<QChart> chart = MakeChart(figures_[index]);
  // The pane's plot is smaller than an exported picture: smaller titles and margins and the
  // legend at the side leave the plot room, and the axis titles are not cut short.
  QFont title = chart->titleFont();
  title.setPointSize(10);
  chart->setTitleFont(title);
  for (QAbstractAxis* axis : chart->axes()) {
    QFont font = axis->titleFont();
    font.setPointSize(8);
    axis->setTitleFont(font);
  }
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->setBackgroundRoundness(0);
  // The distribution functions' legend carries the test's distance and where it is reached:
  // it stays below the plot, where it has the width to be read whole.
  if (!figures_[index].ecdf) chart->legend()->setAlignment(Qt::AlignRight);
  ReplaceChart(chart.release());
}

void TResultsPane::ReplaceChart(QChart* chart) {
  // The view owns the chart it shows but only lets go of the one shown before: delete it here.
  QChart* previous = chart_view_->chart();
  chart_view_->setChart(chart);
  delete previous;
}

void TResultsPane::OpenFolder() {
  if (!folder_.isEmpty()) open_folder_(QUrl::fromLocalFile(QDir(folder_).absolutePath()));
}

bool TResultsPane::ExportShown(const QString& path) {
  const int index = plot_choice_->currentIndex();
  if (index < 0 || index >= static_cast<int>(figures_.size())) return false;
  // A fresh chart, so that the picture does not depend on the view's size.
  std::unique_ptr<QChart> chart = MakeChart(figures_[index]);
  return ExportChart(*chart, path);
}

void TResultsPane::ExportPlot() {
  const int index = plot_choice_->currentIndex();
  if (index < 0 || index >= static_cast<int>(figures_.size())) return;
  QString stem = QString::fromStdString(figures_[index].stem);
  stem.replace('/', '-');
  const QString path = choose_save_(QDir(folder_).filePath(stem + ".png"));
  if (path.isEmpty()) return;
  if (!ExportShown(path))
    ShowWarning("Cannot write " + path.toStdString() +
                ": give a name ending in .png, .svg or .pdf "
                "in a folder you may write to");
}

void ShowRunResults(TResultsPane* pane, const QString& folder, const QStringList& written,
                    const std::function<std::vector<TFigure>(const std::string&)>& make_figures) {
  std::vector<std::string> paths;
  for (const QString& path : written) paths.push_back(path.toStdString());
  std::vector<TFigure> figures;
  if (!written.isEmpty()) {
    try {
      figures = make_figures(folder.toStdString());
    } catch (const std::exception& e) {
      ShowWarning(std::string("The plots could not be drawn: ") + e.what());
    }
  }
  pane->ShowResults(folder, written, QString::fromStdString(PreviewFile(paths)),
                    std::move(figures));
}
