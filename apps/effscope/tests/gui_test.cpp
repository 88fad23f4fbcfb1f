// The main window driven as a user drives it, on the offscreen platform: open the example file,
// give roles by name, choose measures and DGP, Run, and compare with the command line; warnings
// as message boxes; the bootstrap window's Close against dismissing; Cancel during a bootstrap.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <sstream>
#include <thread>

#include "effscope/cli/RunBatch.h"
#include "effscope/gui/AlternateModelU.h"
#include "effscope/gui/MainWindow.h"
#include "effscope/gui/ModelFrameWidget.h"
#include "plots/PlotData.h"
#include "shared/gui/BootStatusDlg.h"
#include "shared/gui/BootstrapForm.h"
#include "shared/gui/QtUserPort.h"
#include "shared/gui/ResultsPane.h"
#include "shared/gui/WindowRun.h"
#include "shared/testkit/GuiTestKit.h"

using namespace guitest;

namespace {

constexpr int kRunTimeout = 240000;

QString Example(const char* name) { return QDir(EXAMPLES_DIR).filePath(name); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void openRunAndCompareWithCommandLine();
  void warningsAsMessageBoxes();
  void fatalMessageFromWorkerWaitsForOk();
  void bootstrapWindowCloseVersusDismiss();
  void cancelDuringBootstrap();
  void testWindowAgainstCommandLine();
  void cancelDuringTest();
  void fitsSmallScreen();
  void newMeasuresAgainstCommandLine();
  void slacksBasedMeasureAgainstCommandLine();
  void profitAgainstCommandLine();
  void partialFrontiersAndSecondStage();

 private:
  // Copies an example into the scratch folder and returns its path there.
  QString Copy(const char* name);
  void OpenData(const QString& path);
  void ClickRole(const QString& variable, TRole role);
  bool RunAndWait();
  // Runs the command line with `args` with `folder` as the current folder and returns the files
  // it names as written; a run that does not finish fails the test.
  QStringList RunCommandLine(const std::vector<std::string>& args, const QString& folder);
  // Every file of `names` the window wrote is the same run file as the one in `folder`.
  void CompareWithWindow(const QStringList& names, const QString& folder);

  std::unique_ptr<QTemporaryDir> scratch_;
  std::unique_ptr<TMainWindow> window_;
  QString next_file_;
};

void MainWindowTest::init() {
  BootParamInit(TBootstrapSettings{});
  scratch_ = std::make_unique<QTemporaryDir>();
  QVERIFY(scratch_->isValid());
  window_ = std::make_unique<TMainWindow>();
  window_->SetFileChooser([this](const QString&) { return next_file_; });
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void MainWindowTest::cleanup() {
  if (window_ && window_->Running())
    QVERIFY(QTest::qWaitFor([&] { return !window_->Running(); }, kRunTimeout));
  window_.reset();
  scratch_.reset();
  BootParamInit(TBootstrapSettings{});
}

QString MainWindowTest::Copy(const char* name) {
  const QString path = scratch_->filePath(name);
  QFile::remove(path);
  if (!QFile::copy(Example(name), path)) qWarning("cannot copy %s", name);
  return path;
}

void MainWindowTest::OpenData(const QString& path) {
  next_file_ = path;
  window_->Frame()->DataFileButton()->click();
}

void MainWindowTest::ClickRole(const QString& variable, TRole role) {
  const int row = window_->Frame()->RowOf(variable);
  QVERIFY2(row >= 0, qPrintable(variable));
  QRadioButton* button = window_->Frame()->RoleButton(row, role);
  Click(button);
  QVERIFY(button->isChecked());
}

bool MainWindowTest::RunAndWait() {
  QSignalSpy finished(window_.get(), &TMainWindow::runFinished);
  Click(window_->RunButton());
  return finished.count() > 0 || finished.wait(kRunTimeout);
}

QStringList MainWindowTest::RunCommandLine(const std::vector<std::string>& args,
                                           const QString& folder) {
  const QString previous = QDir::currentPath();
  if (!QDir::setCurrent(folder)) {
    QTest::qFail("cannot enter the command line's folder", __FILE__, __LINE__);
    return {};
  }
  std::ostringstream out, err;
  const int code = RunBatch(args, out, err);
  QDir::setCurrent(previous);
  if (code != kExitFinished) QTest::qFail(err.str().c_str(), __FILE__, __LINE__);
  QStringList files;
  std::istringstream listed(out.str());
  for (std::string line; std::getline(listed, line);) files << QString::fromStdString(line);
  return files;
}

void MainWindowTest::CompareWithWindow(const QStringList& names, const QString& folder) {
  for (const QString& name : names) {
    const QString in_window = QDir(scratch_->path()).filePath(name);
    QVERIFY2(QFileInfo::exists(in_window), qPrintable(name));
    QVERIFY2(SameRunFile(in_window, QDir(folder).filePath(name)), qPrintable(name));
  }
}

// The manual's example chosen in the window gives the same files, byte for byte, as the same
// choices on the command line; the window's results go to the data file's folder.
void MainWindowTest::openRunAndCompareWithCommandLine() {
  QCOMPARE(window_->windowTitle(), QString("effscope - Untitled"));
  {
    // The open dialog offers the data-file filters with the texts the user knows.
    std::unique_ptr<QFileDialog> dialog(window_->MakeFileDialog("Data File"));
    dialog->open();
    QComboBox* filters = dialog->findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(filters != nullptr);
    QStringList shown;
    for (int i = 0; i < filters->count(); ++i) shown << filters->itemText(i);
    QCOMPARE(shown, (QStringList{"Data files (*.prn,*.dat,*.csv)", "Model files (*.mod)",
                                 "All files (*.*)"}));
    QCOMPARE(filters->currentIndex(), 0);
    dialog->reject();
  }
  const QString data = Copy("hospitals.csv");
  const QString prices = Copy("hospital_prices.csv");
  OpenData(data);
  QCOMPARE(window_->windowTitle(), QString("effscope - hospitals"));
  QCOMPARE(window_->Frame()->DataFilePath()->text(), data);
  QCOMPARE(window_->ResultsFolder()->text(), scratch_->path());
  // One grid row per variable, with its initial role and the first units' values beside it.
  QTableWidget* grid = window_->Frame()->Grid();
  QCOMPARE(grid->rowCount(), 6);
  QCOMPARE(grid->item(0, 0)->text(), QString("doctors-"));
  QCOMPARE(grid->horizontalHeaderItem(7)->text(), QString("St Anne"));
  QCOMPARE(grid->item(0, 7)->text(), QString("52.4"));
  QVERIFY(
      window_->Frame()->RoleButton(window_->Frame()->RowOf("region"), TRole::Output)->isChecked());

  next_file_ = prices;
  Click(window_->PricesButton());
  QCOMPARE(window_->PricesPath()->text(), prices);
  ClickRole("region", TRole::Excluded);
  Click(window_->Frame()->GroupByBox(window_->Frame()->RowOf("region")));
  Click(window_->Frame()->DGPButton(nirs, outp));
  for (MeasureType MT : {MeasureType::E2, MeasureType::E3, MeasureType::E5, MeasureType::EC,
                         MeasureType::EA, MeasureType::Eps2}) {
    Click(window_->MeasureBox(MT));
    QVERIFY(window_->MeasureBox(MT)->isChecked());
  }
  for (const char* report : {"Reference Sets", "Slacks", "Superefficiencies"}) {
    Click(window_->ReportBox(report));
    QVERIFY(window_->ReportBox(report)->isChecked());
  }
  Click(window_->AverageUnitBox());

  QVERIFY(RunAndWait());
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);
  QCOMPARE(window_->StatusText(), QString("Finished running"));
  QVERIFY(window_->Port().MessagesShown().isEmpty());

  // The same choices on the command line, run in another folder.
  QTemporaryDir cli_folder;
  const QStringList cli_files = RunCommandLine(
      {"run", data.toStdString(), "--prices", prices.toStdString(), "--exclude", "region",
       "--group-by", "region", "--dgp", "nirs:outp", "--measures", "E1,E2,E3,E5,EC,EA,Eps2",
       "--report", "reference,slacks,super", "--average-unit"},
      cli_folder.path());
  if (QTest::currentTestFailed()) return;
  QStringList window_files;
  for (int i = 0; i < window_->FilesWritten()->count(); ++i)
    window_files << QFileInfo(window_->FilesWritten()->item(i)->text()).fileName();
  QCOMPARE(window_files.join("\n"), cli_files.join("\n"));
  QVERIFY(cli_files.size() >= 6);
  CompareWithWindow(cli_files, cli_folder.path());
  if (QTest::currentTestFailed()) return;
  QVERIFY(cli_files.contains("hospitals Summary nirs outputincreasing results.csv"));
  QVERIFY(cli_files.contains("hospitals nirs additive_pareto results.csv"));

  // The results table: the summary's units by the measures chosen, the numbers of its file.
  QTableWidget* table = window_->Results()->Preview();
  QCOMPARE(table->columnCount(), 7);
  QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("E1"));
  QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("E2"));
  QCOMPARE(table->verticalHeaderItem(0)->text(), QString("St Anne"));
  const TCsvRows summary =
      ReadCsvRows(QDir(scratch_->path())
                      .filePath("hospitals Summary nirs outputincreasing results.csv")
                      .toStdString());
  auto st_anne = std::find_if(summary.begin(), summary.end(),
                              [](const auto& row) { return !row.empty() && row[0] == "St Anne"; });
  QVERIFY(st_anne != summary.end() && st_anne->size() > 2);
  QCOMPARE(table->item(0, 1)->text(), QString::fromStdString((*st_anne)[2]));
  QVERIFY(window_->Results()->PreviewCaption()->text().contains("22 units"));

  // Another data file: the results of this one are no longer shown.
  OpenData(Copy("hospital_prices.csv"));
  QCOMPARE(window_->Results()->Preview()->rowCount(), 0);
  QCOMPARE(window_->FilesWritten()->count(), 0);
  QVERIFY(window_->Results()->Figures().empty());
}

// At the size the window opens at on a 1366 x 768 screen nothing is held larger than it, with
// or without the results of a run.
void MainWindowTest::fitsSmallScreen() {
  // It opened within the screen it is on.
  const QSize screen = window_->screen()->availableGeometry().size();
  QVERIFY2(window_->width() <= screen.width() && window_->height() <= screen.height(),
           qPrintable(QString("%1 x %2 on %3 x %4")
                          .arg(window_->width())
                          .arg(window_->height())
                          .arg(screen.width())
                          .arg(screen.height())));
  const QSize small(1350, 720);
  window_->resize(small);
  QCOMPARE(window_->size(), small);
  OpenData(Copy("hospitals.csv"));
  Click(window_->ReportBox("Slacks"));
  QVERIFY(RunAndWait());
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);
  const QSize needed = window_->minimumSizeHint();
  QVERIFY2(needed.width() <= small.width() && needed.height() <= small.height(),
           qPrintable(QString("%1 x %2").arg(needed.width()).arg(needed.height())));
  QCOMPARE(window_->size(), small);
}

// The graph measure, the directional distance with a direction file, and revenue efficiency with
// its output prices under ndrs, chosen in the window, give the files of the same command line.
void MainWindowTest::newMeasuresAgainstCommandLine() {
  const QString data = Copy("hospitals.csv");
  const QString output_prices = Copy("hospital_output_prices.csv");
  const QString directions = scratch_->filePath("directions.csv");
  {
    QFile file(directions);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Directions\n,doctors-,nurses-,beds-,inpatients+,outpatients+\nall,1,2,0,100,0\n");
  }
  OpenData(data);
  ClickRole("region", TRole::Excluded);
  Click(window_->Frame()->DGPButton(ndrs, outp));
  QVERIFY(window_->Frame()->DGPButton(ndrs, outp)->isChecked());
  Click(window_->MeasureBox(MeasureType::E1));
  for (MeasureType MT : {MeasureType::G, MeasureType::D, MeasureType::ERA}) {
    Click(window_->MeasureBox(MT));
    QVERIFY(window_->MeasureBox(MT)->isChecked());
  }
  next_file_ = output_prices;
  Click(window_->OutputPricesButton());
  QCOMPARE(window_->OutputPricesPath()->text(), output_prices);
  // Opening a direction file chooses it as the direction.
  QCOMPARE(window_->DirectionChoice()->currentData().toString(), QString("both"));
  next_file_ = directions;
  Click(window_->DirectionFileButton());
  QCOMPARE(window_->DirectionPath()->text(), directions);
  QCOMPARE(window_->DirectionChoice()->currentData().toString(), QString("file"));
  Click(window_->ReportBox("Optimal Values"));

  QVERIFY(RunAndWait());
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);
  QVERIFY2(window_->Port().MessagesShown().isEmpty(),
           qPrintable(window_->Port().MessagesShown().join("\n")));

  QTemporaryDir cli_folder;
  const QStringList cli_files =
      RunCommandLine({"run", data.toStdString(), "--output-prices", output_prices.toStdString(),
                      "--exclude", "region", "--dgp", "ndrs:outp", "--measures", "G,D,ERA",
                      "--direction", directions.toStdString(), "--report", "optimal"},
                     cli_folder.path());
  if (QTest::currentTestFailed()) return;
  QVERIFY(cli_files.contains("hospitals ndrs graph results.csv"));
  QVERIFY(cli_files.contains("hospitals ndrs directional results.csv"));
  QVERIFY(cli_files.contains("hospitals ndrs revenue results.csv"));
  CompareWithWindow(cli_files, cli_folder.path());
  if (QTest::currentTestFailed()) return;
  // The results table shows the new measures' columns after the fixed ones.
  QTableWidget* table = window_->Results()->Preview();
  QStringList headers;
  for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
  QCOMPARE(headers, (QStringList{"E2", "G", "D", "ER", "ERA"}));
}

// The slacks-based measure's box under an output DGP, with its slacks and targets, gives the files
// of the same command line and the two columns SBM and SBM out; its box is the sixth of the third
// column, so that one more fits below it.
void MainWindowTest::slacksBasedMeasureAgainstCommandLine() {
  const QString data = Copy("hospitals.csv");
  OpenData(data);
  ClickRole("region", TRole::Excluded);
  Click(window_->Frame()->DGPButton(crs, outp));
  Click(window_->MeasureBox(MeasureType::E1));
  QVERIFY(window_->MeasureBox(MeasureType::SBMI) == nullptr);
  QVERIFY(window_->MeasureBox(MeasureType::SBMO) == nullptr);
  QCheckBox* box = window_->MeasureBox(MeasureType::SBM);
  QCOMPARE(box->text(), QString("SBM Slacks-based measure"));
  auto* grid = qobject_cast<QGridLayout*>(box->parentWidget()->layout());
  QVERIFY(grid != nullptr);
  int row = -1, column = -1, row_span = 0, column_span = 0;
  grid->getItemPosition(grid->indexOf(box), &row, &column, &row_span, &column_span);
  QCOMPARE(row, 5);
  QCOMPARE(column, 2);
  Click(box);
  Click(window_->ReportBox("Slacks"));
  Click(window_->ReportBox("Reference Weights"));

  QVERIFY(RunAndWait());
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);

  QTemporaryDir cli_folder;
  const QStringList cli_files =
      RunCommandLine({"run", data.toStdString(), "--exclude", "region", "--dgp", "crs:outp",
                      "--measures", "SBM", "--report", "slacks,lambda"},
                     cli_folder.path());
  if (QTest::currentTestFailed()) return;
  QVERIFY(cli_files.contains("hospitals crs sbm results.csv"));
  CompareWithWindow(cli_files, cli_folder.path());
  if (QTest::currentTestFailed()) return;
  QTableWidget* table = window_->Results()->Preview();
  QStringList headers;
  for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
  QCOMPARE(headers, (QStringList{"SBM", "SBM out"}));
}

// Profit efficiency with both price files under vrs, chosen in the window (its box the last, in
// the third column), gives the files of the same command line; under crs the run stops with the
// message that names the profitable unit and both files, and writes no results.
void MainWindowTest::profitAgainstCommandLine() {
  const QString data = Copy("hospitals.csv");
  const QString prices = Copy("hospital_prices.csv");
  const QString output_prices = Copy("hospital_output_prices.csv");
  OpenData(data);
  ClickRole("region", TRole::Excluded);
  Click(window_->MeasureBox(MeasureType::E1));
  QCheckBox* box = window_->MeasureBox(MeasureType::EP);
  QCOMPARE(box->text(), QString("EP Profit inefficiency (Nerlovian)"));
  auto* grid = qobject_cast<QGridLayout*>(box->parentWidget()->layout());
  QVERIFY(grid != nullptr);
  int row = -1, column = -1, row_span = 0, column_span = 0;
  grid->getItemPosition(grid->indexOf(box), &row, &column, &row_span, &column_span);
  QCOMPARE(column, 2);
  Click(box);
  next_file_ = prices;
  Click(window_->PricesButton());
  next_file_ = output_prices;
  Click(window_->OutputPricesButton());
  Click(window_->ReportBox("Optimal Values"));

  QVERIFY(RunAndWait());
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);
  QVERIFY2(window_->Port().MessagesShown().isEmpty(),
           qPrintable(window_->Port().MessagesShown().join("\n")));

  QTemporaryDir cli_folder;
  const QStringList cli_files =
      RunCommandLine({"run", data.toStdString(), "--prices", prices.toStdString(),
                      "--output-prices", output_prices.toStdString(), "--exclude", "region",
                      "--measures", "EP", "--report", "optimal"},
                     cli_folder.path());
  if (QTest::currentTestFailed()) return;
  QVERIFY(cli_files.contains("hospitals vrs profit results.csv"));
  CompareWithWindow(cli_files, cli_folder.path());
  if (QTest::currentTestFailed()) return;
  QTableWidget* table = window_->Results()->Preview();
  QCOMPARE(table->columnCount(), 1);
  QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("EP"));

  // Under crs some hospital makes a profit at the prices: no maximum, no results files.
  QDir(scratch_->path()).remove("hospitals crs profit results.csv");
  Click(window_->Frame()->DGPButton(crs, inp));
  QVERIFY(RunAndWait());
  const QStringList shown = AnswerBoxes(window_.get(), 1);
  QCOMPARE(shown.size(), 1);
  QVERIFY2(shown[0].contains("Profit efficiency (EP) under crs has no maximum: unit ") &&
               shown[0].contains(prices) && shown[0].contains(output_prices),
           qPrintable(shown[0]));
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kChecksFailed);
  QVERIFY(!QFileInfo::exists(QDir(scratch_->path()).filePath("hospitals crs profit results.csv")));
}

// Each warning is one message box, the next opening only after the previous one's OK; a file
// that cannot be read leaves the window without a data file.
void MainWindowTest::warningsAsMessageBoxes() {
  const QString bad = scratch_->filePath("bad.csv");
  {
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Bad\nunit,x-,y+\na,1,2\nb,one,3\n");
  }
  OpenData(bad);
  // The box shows the reader's own text, which names the file and the place of the fault.
  std::string reader_text;
  try {
    TDataset().ReadData(bad.toStdString());
  } catch (const EPlatformError& e) {
    reader_text = e.what();
  }
  QVERIFY(!reader_text.empty());
  QCOMPARE(AnswerBoxes(window_.get(), 1), QStringList{QString::fromStdString(reader_text)});
  QCOMPARE(window_->Frame()->Grid()->rowCount(), 0);
  QCOMPARE(window_->windowTitle(), QString("effscope - Untitled"));

  OpenData(Copy("hospitals.csv"));
  for (const char* name : {"doctors-", "nurses-", "beds-", "inpatients+", "outpatients+", "region"})
    ClickRole(name, TRole::Excluded);
  QVERIFY(RunAndWait());
  QCOMPARE(AnswerBoxes(window_.get(), 2), (QStringList{"No outputs", "No inputs"}));
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kChecksFailed);

  // A price file with one hospital fewer, with a cost measure chosen.
  const QString prices = scratch_->filePath("short_prices.csv");
  {
    QByteArray text = Contents(Example("hospital_prices.csv"));
    text.truncate(text.lastIndexOf('\n', text.size() - 2) + 1);
    QFile file(prices);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  next_file_ = prices;
  Click(window_->PricesButton());
  for (const char* name : {"doctors-", "nurses-", "beds-"}) ClickRole(name, TRole::Input);
  for (const char* name : {"inpatients+", "outpatients+"}) ClickRole(name, TRole::Output);
  Click(window_->MeasureBox(MeasureType::EC));
  QVERIFY(RunAndWait());
  QCOMPARE(AnswerBoxes(window_.get(), 1),
           QStringList{"Input price file does not have same number of cases as observation file"});
  QVERIFY(!QFileInfo::exists(scratch_->filePath("hospitals Summary vrs inputsaving results.csv")));

  // A results folder that has gone: the run ends with the platform's message, the window stays.
  {
    QTemporaryDir gone;
    window_->SetFolderChooser([&](const QString&) { return gone.path(); });
    Click(window_->ResultsFolderButton());
  }
  Click(window_->MeasureBox(MeasureType::EC));
  QVERIFY(RunAndWait());
  const QStringList folder_error = AnswerBoxes(window_.get(), 1);
  QVERIFY(!folder_error.isEmpty() && folder_error[0].startsWith("Cannot write the results into"));
  QCOMPARE(window_->StatusText(), QString("The run stopped on an error"));
  QVERIFY(window_->RunButton()->isEnabled());

  window_->AboutAction()->trigger();
  const QStringList about = AnswerBoxes(window_.get(), 1);
  QVERIFY(!about.isEmpty() && about[0].contains("effscope</b> version " EFF_VERSION));
}

// A fatal error on the run's thread shows its box on the window thread and holds the run's thread
// until the user has seen it, since the program ends right after.
void MainWindowTest::fatalMessageFromWorkerWaitsForOk() {
  std::atomic<bool> returned{false};
  // The box runs its own loop on the window thread, so a timer answers it from inside.
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool returned_before_ok = true;
  QTimer answer;
  connect(&answer, &QTimer::timeout, this, [&] {
    const QList<QMessageBox*> open = OpenBoxes(window_.get());
    if (open.isEmpty()) return;
    answer.stop();
    text = open.first()->text();
    icon = open.first()->icon();
    QTest::qWait(50);
    returned_before_ok = returned.load();
    open.first()->button(QMessageBox::Ok)->click();
  });
  answer.start(20);
  // A run on a worker thread with the window's port ends on a programming error.
  TUserPort* port = &UserPort();
  const std::string folder = scratch_->path().toStdString();
  bool run_succeeded = true;
  std::thread worker([&] {
    const TScopedUserPort on_worker(port);
    run_succeeded = RunInFolder(folder, [] { FatalError("Index 7 outside 1..6"); });
    returned.store(true);
  });
  const bool done = QTest::qWaitFor([&] { return returned.load(); }, kBoxTimeout);
  worker.join();
  QVERIFY(done);
  QVERIFY(!run_succeeded);
  QCOMPARE(text, QString("Index 7 outside 1..6"));
  QCOMPARE(icon, QMessageBox::Critical);
  QVERIFY(!returned_before_ok);
}

// "Close" takes the fields into the bootstrap settings; Escape keeps the old ones, and the next
// showing starts from the values in force.
void MainWindowTest::bootstrapWindowCloseVersusDismiss() {
  TBootstrapForm* form = window_->BootstrapForm();
  // "Tests" opens the model test, which uses these settings too.
  QVERIFY(window_->TestsAction()->isEnabled());
  QVERIFY(!form->KernelCoreField()->isEnabled());
  QCOMPARE(form->KernelCoreField()->currentText(), QString("Gaussian"));
  auto edit = [&] {
    window_->BootstrapAction()->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    Click(form->SubsampleButton());
    form->IterationsField()->setValue(500);
    form->SampleShareField()->setValue(80);
    form->SmoothingField()->setValue(250);
    form->FullIterationResultsBox()->setChecked(true);
    form->DrawFilesBox()->setChecked(true);
    form->SeedField()->setValue(4000000000.0);
    // The bandwidth choice follows the smoother, the number follows "Given".
    QVERIFY(!form->BandwidthField()->isEnabled());
    form->SmootherField()->setCurrentIndex(1);
    QVERIFY(form->BandwidthField()->isEnabled());
    QVERIFY(!form->GivenBandwidthField()->isEnabled());
    form->BandwidthField()->setCurrentIndex(2);
    QVERIFY(form->GivenBandwidthField()->isEnabled());
    form->GivenBandwidthField()->setValue(0.035);
    form->IntervalScaleField()->setCurrentIndex(1);
  };
  edit();
  QTest::keyClick(form, Qt::Key_Escape);
  QVERIFY(!form->isVisible());
  QCOMPARE(BootParams, TBootParameters{});

  window_->BootstrapAction()->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  QVERIFY(form->SmoothedButton()->isChecked());
  QCOMPARE(form->IterationsField()->value(), 2000);
  QCOMPARE(form->SeedField()->value(), 0.0);
  QTest::keyClick(form, Qt::Key_Escape);

  edit();
  Click(form->CloseButton());
  QVERIFY(!form->isVisible());
  QVERIFY(BootParams.SubSample);
  QVERIFY(!BootParams.Homogenous);
  QCOMPARE(BootParams.Iterations, 500);
  QCOMPARE(BootParams.SampleShare, 0.8);
  QCOMPARE(BootParams.Smoothing, 2.5);
  QVERIFY(BootParams.FullReport);
  QVERIFY(BootParams.DrawFiles);
  QCOMPARE(window_->BootSettings().Seed, 4000000000u);
  QCOMPARE(BootParams.KernelCore, Gaussian);
  QVERIFY(BootParams.Smoother == TSmoother::SimarWilson);
  QVERIFY(BootParams.Bandwidth == TBandwidthRule::Given);
  QCOMPARE(BootParams.GivenBandwidth, 0.035);
  QVERIFY(BootParams.IntervalScale == TIntervalScale::Reciprocal);

  window_->BootstrapAction()->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  QCOMPARE(form->IterationsField()->value(), 500);
  QVERIFY(form->SubsampleButton()->isChecked());
  QTest::keyClick(form, Qt::Key_Escape);
  QCOMPARE(BootParams.Iterations, 500);
}

// Cancel in the progress window stops the bootstrap between iterations; the summary covers the
// iterations completed, and every control that changes the state is off while the run goes.
void MainWindowTest::cancelDuringBootstrap() {
  OpenData(Copy("hospitals.csv"));
  ClickRole("region", TRole::Excluded);
  window_->BootstrapAction()->trigger();
  TBootstrapForm* form = window_->BootstrapForm();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  form->IterationsField()->setValue(10000);
  form->SeedField()->setValue(11);
  Click(form->CloseButton());
  Click(window_->BootstrapBox());
  QSignalSpy finished(window_.get(), &TMainWindow::runFinished);
  Click(window_->RunButton());
  QVERIFY(window_->Running());
  QVERIFY(!window_->RunButton()->isEnabled());
  QVERIFY(!window_->RunAction()->isEnabled());
  QVERIFY(!window_->BootstrapAction()->isEnabled());
  QVERIFY(!window_->Frame()->isEnabled());
  QVERIFY(!window_->BootstrapBox()->isEnabled());
  QVERIFY(!window_->PricesButton()->isEnabled());

  TBootStatusDlg* progress = window_->ProgressWindow();
  CancelRunningBootstrap(progress, 10000, kRunTimeout);
  if (QTest::currentTestFailed()) return;
  QVERIFY(finished.count() > 0 || finished.wait(kRunTimeout));

  QCOMPARE(window_->LastOutcome(), TRunOutcome::kCancelled);
  const int completed = window_->Program().BootCompleted;
  QVERIFY(completed > 0 && completed < 10000);
  QVERIFY(!progress->isVisible());
  QVERIFY2(window_->StatusText().contains("cancelled after " + QString::number(completed)),
           qPrintable(window_->StatusText()));
  QVERIFY(QFileInfo::exists(scratch_->filePath("hospitals Summary vrs inputsaving results.csv")));
  QVERIFY(window_->RunButton()->isEnabled());
  QVERIFY(window_->Frame()->isEnabled());

  // The next bootstrap starts with the flag cleared and runs to its end, into a folder of the
  // user's choice.
  QTemporaryDir other;
  window_->SetFolderChooser([&](const QString& start) {
    if (start != scratch_->path()) qWarning("the folder dialog starts elsewhere");
    return other.path();
  });
  Click(window_->ResultsFolderButton());
  QCOMPARE(window_->ResultsFolder()->text(), other.path());
  window_->BootstrapAction()->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  form->IterationsField()->setValue(20);
  Click(form->CloseButton());
  QVERIFY(RunAndWait());
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);
  QCOMPARE(window_->Program().BootCompleted, 20);
  QVERIFY(QFileInfo::exists(
      QDir(other.path()).filePath("hospitals Summary vrs inputsaving results.csv")));
  QVERIFY(window_->FilesWritten()->item(0)->text().startsWith(other.path()));
}

// "Statistics" / "Tests" opens the test window with a copy of the main model; the test runs on
// the worker thread and writes the same files as `effscope test` with the same choices.
void MainWindowTest::testWindowAgainstCommandLine() {
  const QString data = Copy("hospitals.csv");
  OpenData(data);
  ClickRole("region", TRole::Excluded);
  Click(window_->Frame()->DGPButton(crs, inp));
  window_->BootstrapAction()->trigger();
  TBootstrapForm* form = window_->BootstrapForm();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  form->IterationsField()->setValue(20);
  form->SeedField()->setValue(5);
  Click(form->CloseButton());

  QVERIFY(window_->TestsAction()->isEnabled());
  window_->TestsAction()->trigger();
  TAlternateModelForm* test = window_->TestWindow();
  QVERIFY(QTest::qWaitForWindowExposed(test));
  QCOMPARE(test->windowTitle(), QString("Test of hospitals"));
  QCOMPARE(test->TestButton()->text(), QString("Test against H0: Main model"));
  TModelFrameWidget* alternate = test->Frame();
  // A copy of the main model: its data, roles and DGP; the data file is not the alternate's to
  // change, nor is Group by.
  QVERIFY(!alternate->DataFileButton()->isEnabled());
  QCOMPARE(alternate->DataFilePath()->text(), data);
  QCOMPARE(alternate->Grid()->rowCount(), 6);
  QVERIFY(alternate->RoleButton(alternate->RowOf("region"), TRole::Excluded)->isChecked());
  QVERIFY(alternate->DGPButton(crs, inp)->isChecked());
  QVERIFY(!alternate->GroupByBox(0)->isEnabled());
  QRadioButton* beds = alternate->RoleButton(alternate->RowOf("beds-"), TRole::Excluded);
  Click(beds);
  QVERIFY(beds->isChecked());
  Click(alternate->DGPButton(vrs, inp));
  // The main model keeps its own choices.
  QVERIFY(
      window_->Frame()->RoleButton(window_->Frame()->RowOf("beds-"), TRole::Input)->isChecked());

  QSignalSpy finished(window_.get(), &TMainWindow::runFinished);
  Click(test->TestButton());
  QVERIFY(finished.count() > 0 || finished.wait(kRunTimeout));
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);
  QCOMPARE(window_->StatusText(), QString("Finished running"));
  QVERIFY(window_->Port().MessagesShown().isEmpty());
  QVERIFY(test->TestButton()->isEnabled());

  QTemporaryDir cli_folder;
  const QStringList cli_files = RunCommandLine(
      {"test", data.toStdString(), "--exclude", "region", "--dgp", "crs:inp", "--alt-exclude",
       "beds-", "--alt-dgp", "vrs:inp", "--iterations", "20", "--seed", "5"},
      cli_folder.path());
  if (QTest::currentTestFailed()) return;
  QStringList window_files;
  for (int i = 0; i < test->FilesWritten()->count(); ++i)
    window_files << QFileInfo(test->FilesWritten()->item(i)->text()).fileName();
  QCOMPARE(window_files.join("\n"), cli_files.join("\n"));
  QVERIFY(cli_files.contains("S2 Boot Boot.csv"));
  QVERIFY(cli_files.contains("hospitals Test Summary.csv"));
  CompareWithWindow(cli_files, cli_folder.path());
}

// The progress window's Cancel stops a test between iterations; the reports cover the iterations
// done and the status line says so.
void MainWindowTest::cancelDuringTest() {
  OpenData(Copy("hospitals.csv"));
  ClickRole("region", TRole::Excluded);
  window_->BootstrapAction()->trigger();
  TBootstrapForm* form = window_->BootstrapForm();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  form->IterationsField()->setValue(10000);
  form->SeedField()->setValue(3);
  Click(form->CloseButton());
  window_->TestsAction()->trigger();
  TAlternateModelForm* test = window_->TestWindow();
  QVERIFY(QTest::qWaitForWindowExposed(test));
  Click(test->Frame()->DGPButton(crs, inp));
  QSignalSpy finished(window_.get(), &TMainWindow::runFinished);
  Click(test->TestButton());
  QVERIFY(window_->Running());
  QVERIFY(!test->TestButton()->isEnabled());
  QVERIFY(!window_->RunButton()->isEnabled());
  QVERIFY(!window_->TestsAction()->isEnabled());
  TBootStatusDlg* progress = window_->ProgressWindow();
  CancelRunningBootstrap(progress, 10000, kRunTimeout);
  if (QTest::currentTestFailed()) return;
  QVERIFY(finished.count() > 0 || finished.wait(kRunTimeout));
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kCancelled);
  const int completed = window_->Program().BootCompleted;
  QVERIFY(completed > 0 && completed < 10000);
  QVERIFY2(window_->StatusText() ==
               QString("Test cancelled after %1 iterations; its reports cover those iterations")
                   .arg(completed),
           qPrintable(window_->StatusText()));
  QVERIFY(!progress->isVisible());
  QVERIFY(test->TestButton()->isEnabled());
  const QByteArray s2 = Contents(scratch_->filePath("S2 Boot Boot.csv"));
  QVERIFY(s2.contains(QString(" with %1 iterations (cancelled)").arg(completed).toUtf8()));
}

// The Environment role, the partial frontiers and the second stage chosen in the window: the
// run writes the outlier and second-stage files, the table shows the regression and the plots
// offer the outlier view; the run record's command line names every choice.
void MainWindowTest::partialFrontiersAndSecondStage() {
  OpenData(Copy("clinics.csv"));
  ClickRole("rural", TRole::Environment);
  ClickRole("age", TRole::Environment);
  for (MeasureType MT : {MeasureType::OM, MeasureType::OA}) Click(window_->MeasureBox(MT));
  window_->OrderMBox()->setValue(10);
  window_->SecondStageBox()->setCurrentIndex(1);
  QVERIFY(RunAndWait());
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);
  QVERIFY(window_->Port().MessagesShown().isEmpty());
  QStringList files;
  for (int i = 0; i < window_->FilesWritten()->count(); ++i)
    files << QFileInfo(window_->FilesWritten()->item(i)->text()).fileName();
  QVERIFY(files.contains("clinics Order-m outliers.csv"));
  QVERIFY(files.contains("clinics Second stage.csv"));
  TResultsPane* results = window_->Results();
  QCOMPARE(results->TableAndFiles()->currentIndex(), TResultsPane::kTableTab);
  QCOMPARE(results->Preview()->rowCount(), 4);
  QCOMPARE(results->Preview()->verticalHeaderItem(1)->text(), QString("rural"));
  QCOMPARE(results->Preview()->horizontalHeaderItem(0)->text(), QString("Estimate"));
  QStringList plots;
  for (int i = 0; i < results->PlotChoice()->count(); ++i)
    plots << results->PlotChoice()->itemText(i);
  QVERIFY2(plots.contains("Units beyond the order-m frontier as m grows"),
           qPrintable(plots.join("|")));
  QFile record(QDir(scratch_->path()).filePath("clinics Run record.csv"));
  QVERIFY(record.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(record.readAll());
  for (const char* option : {"--environment rural", "--environment age", "--order-m 10",
                             "--order-alpha 0.95", "--second-stage sw1", "--iterations 2000"})
    QVERIFY2(text.contains(option), option);
}

QTEST_MAIN(MainWindowTest)
#include "gui_test.moc"
