/*
 * Qt main window over TTestTool: it picks a score file, runs the pairwise tests and shows what was
 * written. OpenFile asks choose_file_ for a path and hands it to tool_.OpenFile. Go reads the
 * "Tidy table" box into tool_.TidyFile, switches to the score file's folder and calls tool_.Go. It
 * then lists the files written in the results pane. After each of these steps the window title is
 * refreshed from tool_'s caption, so tool_ is the only holder of program state.
 */
#include "effcompare/gui/TestWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "dmatrix/UserPort.h"
#include "effcompare/core/FloatFaults.h"
#include "plots/PlotData.h"
#include "shared/gui/HelpWindow.h"
#include "shared/gui/QtUserPort.h"
#include "shared/gui/ResultsPane.h"
#include "shared/gui/WindowRun.h"
#include "shared/gui/WorkingFolder.h"

#ifndef EFF_VERSION
#define EFF_VERSION "unknown"
#endif

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The program's icon: two score distributions side by side.
QIcon ProgramIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor("#2e6b3f"));
  painter.drawRoundedRect(2, 2, 60, 60, 10, 10);
  painter.setBrush(QColor("#ffd166"));
  // Bar heights in pixels, bottom-aligned at y = 54: left bar k = 0 spans y 44 to 54 at x = 10,
  // right bar k = 0 spans y 36 to 54 at x = 36.
  const int left[] = {10, 22, 34, 18};
  const int right[] = {18, 30, 40, 26};
  for (int k = 0; k < 4; ++k) {
    painter.drawRect(10 + 6 * k, 54 - left[k], 5, left[k]);
    // The brush alternates within each round: yellow for the left bar, white for the right, then
    // back to yellow so the next left bar is yellow again.
    painter.setBrush(Qt::white);
    painter.drawRect(36 + 5 * k, 54 - right[k], 4, right[k]);
    painter.setBrush(QColor("#ffd166"));
  }
  return QIcon(pixmap);
}

}  // namespace

TTestWindow::TTestWindow(QWidget* parent)
    : TProgramWindow("effcompare",
                     "Tests of equal distribution for every pair of efficiency-score "
                     "columns.<br><br>Without a window: <tt>effcompare run FILE</tt>.",
                     parent) {
  setWindowIcon(ProgramIcon());
  // An empty QString means the dialog was cancelled or gave no file, which OpenFile treats as
  // nothing to do; the unique_ptr deletes the dialog after exec although it is parented to the
  // window.
  choose_file_ = [this] {
    std::unique_ptr<QFileDialog> dialog(MakeFileDialog());
    return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()
               ? dialog->selectedFiles().first()
               : QString();
  };

  auto* central = new QWidget;
  auto* layout = new QGridLayout(central);
  file_name_ = new QLineEdit;
  file_name_->setReadOnly(true);
  file_name_->setPlaceholderText("a file of efficiency-score columns, one row per unit");
  open_button_ = new QPushButton("Open...");
  go_button_ = new QPushButton("Go");
  // Enter in the window presses Go.
  go_button_->setDefault(true);
  layout->addWidget(new QLabel("Score file"), 0, 0);
  layout->addWidget(file_name_, 0, 1);
  layout->addWidget(open_button_, 0, 2);
  auto* note = new QLabel(
      "\"Go\" tests every pair of score columns for equal distribution (two F tests, two "
      "Kolmogorov-Smirnov tests, a t test) and writes \"Test <name>.csv\" beside the score "
      "file.");
  note->setWordWrap(true);
  layout->addWidget(note, 1, 0, 1, 2);
  layout->addWidget(go_button_, 1, 2, Qt::AlignTop);
  tidy_box_ = new QCheckBox("Tidy table");
  tidy_box_->setToolTip(
      "Also write \"Test <name> tidy.csv\": one row per pair and statistic (H0, HAlt, statistic, "
      "value), which R's read.csv and pandas.read_csv read as numbers");
  layout->addWidget(tidy_box_, 2, 0, 1, 3);
  results_ = new TResultsPane;
  layout->addWidget(results_, 3, 0, 1, 3);
  // Only the file name column and the results row grow when the window is resized.
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(3, 1);
  setCentralWidget(central);
  connect(open_button_, &QPushButton::clicked, this, &TTestWindow::OpenFile);
  connect(go_button_, &QPushButton::clicked, this, &TTestWindow::Go);

  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Open...", this, &TTestWindow::OpenFile);
  file->addAction("&Go", this, &TTestWindow::Go);
  file->addSeparator();
  file->addAction("E&xit", this, &QWidget::close);
  about_action_ = AddHelpMenu();

  statusBar()->showMessage("Open a file of efficiency scores");
  UpdateCaption();
  resize(900, 720);
}

TTestWindow::~TTestWindow() = default;

QFileDialog* TTestWindow::MakeFileDialog() {
  auto* dialog = new QFileDialog(this, "Open");
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters({"Score files (*.csv *.prn *.dat)", "All files (*)"});
  const QString current = file_name_->text();
  // The dialog starts in the folder of the file already shown, if any.
  if (!current.isEmpty()) dialog->setDirectory(QFileInfo(current).absolutePath());
  dialog->selectFile(kTestFilePattern);
  return dialog;
}

void TTestWindow::UpdateCaption() { setWindowTitle(Q(tool_.Caption())); }

void TTestWindow::OpenFile() {
  const QString path = choose_file_();
  if (path.isEmpty()) return;
  // The results shown are those of the file open before.
  results_->Clear();
  // Cleared so that nothing still points at the previous file's table.
  last_written_.clear();
  try {
    // A read failure throws and is caught below; the tool then holds no data set, so a later Go
    // stops at its first check.
    tool_.OpenFile(path.toStdString());
    statusBar()->showMessage(QString("%1 score columns of %2 units: press Go")
                                 .arg(tool_.Data()->n())
                                 .arg(tool_.Data()->m()));
  } catch (const std::exception& e) {
    ShowWarning("Cannot read " + path.toStdString() + ": " + e.what());
    statusBar()->showMessage("No score file is open");
  }
  // Set after the try so the box shows the attempted path even when reading failed.
  file_name_->setText(Q(tool_.FileNameText()));
  UpdateCaption();
}

void TTestWindow::Go() {
  if (!tool_.Data()) {
    statusBar()->showMessage("Open a file of efficiency scores first");
    return;
  }
  // The table goes beside the score file.
  const QString folder = QFileInfo(Q(tool_.FileNameText())).absolutePath();
  // Set on every run, so unticking the box drops a tidy table asked for before.
  tool_.TidyFile = tidy_box_->isChecked() ? TidyFileName(tool_.BaseName()) : std::string();
  try {
    // tool_.Go writes to the current folder under the relative names of TestFileName, so switching
    // to the score file's folder puts the tables beside it.
    TWorkingFolder in_folder(folder.toStdString());
    // False means no data set or CheckScores refused it; its warnings were already shown.
    if (!tool_.Go()) {
      statusBar()->showMessage("The scores failed a check; no table was written");
      return;
    }
    QStringList written;
    // The names written are relative to folder; they are joined to it for the status line and
    // results pane.
    for (const std::string& file : tool_.FilesWritten()) written << QDir(folder).filePath(Q(file));
    // The table is always first in FilesWritten, and a successful Go always writes it.
    last_written_ = written.front();
    statusBar()->showMessage("Wrote " + written.join(" and "));
    const std::string scores = tool_.FileNameText();
    ShowRunResults(results_, folder, written,
                   [&](const std::string&) { return EffcompareFigures(scores); });
  } catch (const EMathError& e) {
    ShowWarning(std::string("The tests could not be computed: ") + e.what());
    statusBar()->showMessage("The tests stopped on an error; no table was written");
  } catch (const std::exception& e) {
    // The table could not be written, would replace the score file, or another run writes it.
    ShowWarning(e.what());
    statusBar()->showMessage("No table was written");
  }
  // Shows "Finished" after a successful run, otherwise the caption the tool kept.
  UpdateCaption();
}

int RunWindow(int argc, char** argv) {
  // The text given when there is no display, pointing to the windowless command.
  return RunProgramWindow<TTestWindow>(argc, argv, "effcompare", ProgramIcon,
                                       "effcompare: no display to open the window on; without a "
                                       "window use\n"
                                       "  effcompare run FILE   (effcompare --help says more)\n");
}
