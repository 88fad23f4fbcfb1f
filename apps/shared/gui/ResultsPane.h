// The results pane of the windows: a table preview of a run's summary or index file and, on a
// tab behind it, the files the run wrote with "Open folder"; beside them the run's plots with an
// export button (PNG, SVG, PDF).
#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <vector>

#include "plots/PlotData.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TResultsPane : public QWidget {
  Q_OBJECT

 public:
  // Asks where to save the shown plot, suggesting a path; an empty text when cancelled.
  using TSaveChooser = std::function<QString(const QString& suggested)>;
  // Opens a folder in the desktop's file manager.
  using TFolderOpener = std::function<void(const QUrl& folder)>;

  // The preview shows at most this many rows of the file.
  static constexpr int kPreviewRows = 500;

  explicit TResultsPane(QWidget* parent = nullptr);
  ~TResultsPane() override;

  // Shows a run's results: `files` the full paths it wrote (listed in that order), `preview` the
  // file to show as a table (one of them, or empty), `figures` its plots.
  void ShowResults(const QString& folder, const QStringList& files, const QString& preview,
                   std::vector<TFigure> figures);
  // Empties the pane (before a run).
  void Clear();

  void SetSaveChooser(TSaveChooser chooser) { choose_save_ = std::move(chooser); }
  void SetFolderOpener(TFolderOpener opener) { open_folder_ = std::move(opener); }

  // The table and the files written share the left of the pane as two tabs.
  static constexpr int kTableTab = 0, kFilesTab = 1;
  QTabWidget* TableAndFiles() const { return left_tabs_; }
  QListWidget* FilesList() const { return files_; }
  QTableWidget* Preview() const { return preview_; }
  QLabel* PreviewCaption() const { return preview_caption_; }
  QPushButton* OpenFolderButton() const { return open_folder_button_; }
  QComboBox* PlotChoice() const { return plot_choice_; }
  QChartView* ChartView() const { return chart_view_; }
  QPushButton* ExportButton() const { return export_button_; }
  const std::vector<TFigure>& Figures() const { return figures_; }
  const QString& Folder() const { return folder_; }

  // Shows the file `path` (one of the files written) in the table tab and brings the tab forward;
  // a double click on a file of the list does the same.
  void ShowTable(const QString& path);

  // Saves the plot shown as `path` (PNG, SVG or PDF by its suffix); false when it failed.
  bool ExportShown(const QString& path);

 public slots:
  void OpenFolder();
  void ExportPlot();

 private:
  void ShowFigure(int index);
  // Shows `chart` (the view takes it) and deletes the chart shown before.
  void ReplaceChart(QChart* chart);
  void LoadPreview(const QString& path);

  QString folder_;
  std::vector<TFigure> figures_;
  TSaveChooser choose_save_;
  TFolderOpener open_folder_;
  QTabWidget* left_tabs_ = nullptr;
  QListWidget* files_ = nullptr;
  QLabel* preview_caption_ = nullptr;
  QTableWidget* preview_ = nullptr;
  QPushButton* open_folder_button_ = nullptr;
  QComboBox* plot_choice_ = nullptr;
  QChartView* chart_view_ = nullptr;
  QPushButton* export_button_ = nullptr;
};

// Shows a run's results in `pane`: the files written (full paths) with the preview of the summary
// or index file among them, and the figures `make_figures(folder)` computes. A figure that cannot
// be computed (a file gone or unreadable) leaves the plots out and says so as a warning.
void ShowRunResults(TResultsPane* pane, const QString& folder, const QStringList& written,
                    const std::function<std::vector<TFigure>(const std::string&)>& make_figures);
