// The main window driven as a user drives it, on the offscreen platform: open the farm panel and
// its prices, give roles, choose the model, the reference and the summaries, edit the labels,
// Run, and compare every file with the command line's; a wrong number of price files shows its
// message, attaches nothing and leaves the window working; the bootstrap of the indices with its
// settings and progress windows, and Cancel.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <sstream>

#include "prodshift/cli/RunBatch.h"
#include "prodshift/gui/MainForm.h"
#include "shared/gui/BootStatusDlg.h"
#include "shared/gui/BootstrapForm.h"
#include "shared/gui/QtUserPort.h"
#include "shared/gui/ResultsPane.h"
#include "shared/testkit/GuiTestKit.h"

using namespace guitest;

namespace {

constexpr int kRunTimeout = 240000;
const char* const kYears[] = {"2019", "2020", "2021"};

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void openRunAndCompareWithCommandLine();
  void wrongNumberOfPriceFiles();
  void bootstrapAndCancel();
  void fitsSmallScreenAndTableOfIndices();

 private:
  QString Copy(const QString& name);
  QStringList CopyYears(const QString& stem, int count);
  void OpenData(const QStringList& paths);
  void OpenPrices(const QStringList& paths);
  bool RunAndWait();
  // Runs the command line with `args` (after the files) in a fresh folder and compares every
  // file it writes with the window's in the scratch folder.
  void CompareWithCommandLine(const QStringList& data, const QStringList& prices,
                              const std::vector<std::string>& options);

  std::unique_ptr<QTemporaryDir> scratch_;
  std::unique_ptr<TMainForm> window_;
  QStringList next_files_;
};

void MainFormTest::init() {
  scratch_ = std::make_unique<QTemporaryDir>();
  QVERIFY(scratch_->isValid());
  window_ = std::make_unique<TMainForm>();
  window_->SetFilesChooser([this](const QString&) { return next_files_; });
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void MainFormTest::cleanup() {
  if (window_ && window_->Running())
    QVERIFY(QTest::qWaitFor([&] { return !window_->Running(); }, kRunTimeout));
  window_.reset();
  scratch_.reset();
}

QString MainFormTest::Copy(const QString& name) {
  const QString path = scratch_->filePath(name);
  QFile::remove(path);
  if (!QFile::copy(QDir(EXAMPLES_DIR).filePath("farms/" + name), path))
    qWarning("cannot copy %s", qPrintable(name));
  return path;
}

QStringList MainFormTest::CopyYears(const QString& stem, int count) {
  QStringList paths;
  for (int k = 0; k < count; ++k) paths << Copy(stem + kYears[k] + ".csv");
  return paths;
}

void MainFormTest::OpenData(const QStringList& paths) {
  next_files_ = paths;
  Click(window_->DataFilesButton());
}

void MainFormTest::OpenPrices(const QStringList& paths) {
  next_files_ = paths;
  Click(window_->PricesButton());
}

bool MainFormTest::RunAndWait() {
  QSignalSpy finished(window_.get(), &TMainForm::runFinished);
  Click(window_->RunButton());
  return finished.count() > 0 || finished.wait(kRunTimeout);
}

void MainFormTest::CompareWithCommandLine(const QStringList& data, const QStringList& prices,
                                          const std::vector<std::string>& options) {
  std::vector<std::string> args = {"run"};
  for (const QString& path : data) args.push_back(path.toStdString());
  for (const QString& path : prices) {
    args.push_back("--prices");
    args.push_back(path.toStdString());
  }
  args.insert(args.end(), options.begin(), options.end());
  QTemporaryDir cli_folder;
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(cli_folder.path()));
  std::ostringstream out, err;
  const int code = RunBatch(args, out, err);
  QDir::setCurrent(previous);
  QVERIFY2(code == kExitFinished, err.str().c_str());

  QStringList cli_files;
  std::istringstream listed(out.str());
  for (std::string line; std::getline(listed, line);) cli_files << QString::fromStdString(line);
  QStringList window_files;
  for (int i = 0; i < window_->FilesWritten()->count(); ++i)
    window_files << QFileInfo(window_->FilesWritten()->item(i)->text()).fileName();
  QCOMPARE(window_files.join("\n"), cli_files.join("\n"));
  QVERIFY(cli_files.size() >= 5);
  for (const QString& name : cli_files) {
    QVERIFY2(
        SameRunFile(QDir(scratch_->path()).filePath(name), QDir(cli_folder.path()).filePath(name)),
        qPrintable(name));
  }
}

// The manual's farm example in the window gives the command line's files, byte for byte; then
// edited labels, a base period and the cost model give those of the same options again.
void MainFormTest::openRunAndCompareWithCommandLine() {
  QCOMPARE(window_->windowTitle(), QString("prodshift - Untitled"));
  const QStringList data = CopyYears("farms", 3);
  const QStringList prices = CopyYears("farm_prices", 3);
  // Chosen in any order, the files are listed in the order of their paths.
  OpenData({data[2], data[0], data[1]});
  QCOMPARE(window_->windowTitle(), QString("prodshift - farms"));
  QCOMPARE(window_->ResultsFolder()->text(), scratch_->path());
  QTableWidget* sets = window_->SetsTable();
  QCOMPARE(sets->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    QCOMPARE(sets->item(row, TMainForm::kPathColumn)->text(), data[row]);
    QCOMPARE(sets->item(row, TMainForm::kLabelColumn)->text(), QString(kYears[row]).right(2));
    // The base choices carry the labels and stay off while "Pooled base" is chosen.
    QCOMPARE(window_->BaseButton(row)->text(), QString(kYears[row]).right(2));
    QVERIFY(!window_->BaseButton(row)->isEnabled());
  }
  QVERIFY(window_->BaseButton(0)->isChecked());
  // Initial roles from the headings: land- and labour- inputs, the rest outputs.
  const int region = window_->VariableRow("region");
  QCOMPARE(region, 4);
  QVERIFY(window_->RoleButton(window_->VariableRow("labour-"), TRole::Input)->isChecked());
  QVERIFY(window_->RoleButton(window_->VariableRow("grain+"), TRole::Output)->isChecked());
  QVERIFY(window_->RoleButton(region, TRole::Output)->isChecked());
  QVERIFY(window_->ModelButton(vrs, inp)->isChecked());
  QVERIFY(!window_->ModelButton(fdh, inp)->isEnabled());
  QVERIFY(window_->OptionBox("Bootstrap measures")->isEnabled());
  QVERIFY(!window_->OptionBox("Bootstrap measures")->isChecked());

  OpenPrices({prices[1], prices[2], prices[0]});
  for (int row = 0; row < 3; ++row)
    QCOMPARE(sets->item(row, TMainForm::kPricePathColumn)->text(), prices[row]);
  Click(window_->RoleButton(region, TRole::Excluded));
  Click(window_->GroupByBox(region));
  for (const char* box : {"Pairwise Sample Summaries", "Bias Decomposition", "Scale Decomposition",
                          "Group frontier comparison"}) {
    Click(window_->OptionBox(box));
    QVERIFY(window_->OptionBox(box)->isChecked());
  }
  QVERIFY(RunAndWait());
  QVERIFY(window_->LastRunFinished());
  QVERIFY2(window_->StatusText().startsWith("Finished running"), qPrintable(window_->StatusText()));
  QVERIFY(window_->Port().MessagesShown().isEmpty());
  QVERIFY(QFileInfo::exists(scratch_->filePath("farms M Panel vrs inputsaving Annual Pooled.csv")));
  CompareWithCommandLine(
      data, prices,
      {"--exclude", "region", "--group-by", "region", "--model", "vrs:inp", "--decomposition",
       "main,bias,scale,group", "--summaries", "panel,sample"});

  // Labels edited in the table, the base period chosen by its label, the cost model.
  for (int row = 0; row < 3; ++row)
    sets->item(row, TMainForm::kLabelColumn)->setText(QString("y") + kYears[row]);
  QCOMPARE(window_->BaseButton(1)->text(), QString("y2020"));
  Click(window_->BasePeriodButton());
  QVERIFY(window_->BaseButton(1)->isEnabled());
  Click(window_->BaseButton(1));
  QVERIFY(window_->BaseButton(1)->isChecked() && !window_->BaseButton(0)->isChecked());
  Click(window_->ModelButton(crs, cost));
  QVERIFY(!window_->ModelButton(vrs, inp)->isChecked());
  Click(window_->ProfileButton(TProfile::Accumulated));
  QVERIFY(RunAndWait());
  QVERIFY(window_->LastRunFinished());
  QVERIFY(window_->Port().MessagesShown().isEmpty());
  QVERIFY(QFileInfo::exists(
      scratch_->filePath("farms M Panel crs cost Accumulated BasePeriod y2020.csv")));
  CompareWithCommandLine(data, prices,
                         {"--exclude", "region", "--group-by", "region", "--model", "crs:cost",
                          "--profile", "sequential", "--reference", "base", "--base-period",
                          "y2020", "--labels", "y2019,y2020,y2021", "--decomposition",
                          "main,bias,scale,group", "--summaries", "panel,sample"});
}

// An unreadable period file and two price files for three periods: each its message, nothing
// opened or attached, the window goes on; a cost run without prices is refused with its message
// and writes no index file.
void MainFormTest::wrongNumberOfPriceFiles() {
  const QStringList data = CopyYears("farms", 3);
  const QStringList prices = CopyYears("farm_prices", 2);
  // A period file that cannot be read: its message, and no period is open.
  OpenData({data[0], scratch_->filePath("absent2020.csv")});
  const QStringList unreadable = AnswerBoxes(window_.get(), 1);
  QCOMPARE(unreadable.size(), 1);
  QVERIFY2(unreadable.first().contains("absent2020.csv"), qPrintable(unreadable.first()));
  QCOMPARE(window_->SetsTable()->rowCount(), 0);
  QCOMPARE(window_->windowTitle(), QString("prodshift - Untitled"));

  OpenData(data);
  OpenPrices(prices);
  const QStringList texts = AnswerBoxes(window_.get(), 1);
  QCOMPARE(texts.size(), 1);
  QVERIFY2(texts.first().startsWith(
               "The number of input price files must equal the number of data files"),
           qPrintable(texts.first()));
  QVERIFY(window_->isVisible());
  for (int row = 0; row < 3; ++row) {
    QVERIFY(window_->SetsTable()->item(row, TMainForm::kPricePathColumn)->text().isEmpty());
    QVERIFY(window_->Program().PathOrder()[static_cast<size_t>(row)]->PriceSet == nullptr);
  }
  Click(window_->ModelButton(vrs, cost));
  QVERIFY(RunAndWait());
  QVERIFY(!window_->LastRunFinished());
  const QStringList refused = AnswerBoxes(window_.get(), 1);
  QCOMPARE(refused.size(), 1);
  QCOMPARE(refused.first(), QString("A cost model needs one input price file per period file"));
  QVERIFY(QDir(scratch_->path()).entryList({"farms *"}, QDir::Files).isEmpty());

  // The window goes on: the input model runs on the same files.
  Click(window_->ModelButton(vrs, inp));
  QVERIFY(RunAndWait());
  QVERIFY(window_->LastRunFinished());
  QVERIFY(QFileInfo::exists(scratch_->filePath("farms M Panel vrs inputsaving Annual Pooled.csv")));
}

// "Statistics" / "Bootstrap" sets the bootstrap and "Bootstrap measures" runs it: the window
// writes the command line's files, reports included; then "Cancel" in the progress window stops
// a long bootstrap between iterations, its reports covering the iterations done.
void MainFormTest::bootstrapAndCancel() {
  BootParamInit(TBootstrapSettings{});
  const QStringList data = CopyYears("farms", 3);
  OpenData(data);
  Click(window_->RoleButton(window_->VariableRow("region"), TRole::Excluded));
  window_->BootstrapAction()->trigger();
  TBootstrapForm* form = window_->BootstrapForm();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  form->IterationsField()->setValue(20);
  form->SeedField()->setValue(2025);
  form->DrawFilesBox()->setChecked(true);
  Click(form->CloseButton());
  Click(window_->OptionBox("Bootstrap measures"));
  Click(window_->OptionBox("Debug files"));
  QVERIFY(RunAndWait());
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kFinished);
  QVERIFY(window_->Port().MessagesShown().isEmpty());
  QVERIFY(QFileInfo::exists(scratch_->filePath("P M_Pool_19_21 Boot.csv")));
  QVERIFY(QFileInfo::exists(scratch_->filePath("RandomTheta 19.csv")));
  QVERIFY(
      QFileInfo::exists(scratch_->filePath("DEBUG farms bootstrap front Pool iteration 1.csv")));
  CompareWithCommandLine(data, {},
                         {"--exclude", "region", "--bootstrap", "--iterations", "20", "--seed",
                          "2025", "--draw-files", "--debug-files"});
  Click(window_->OptionBox("Debug files"));

  // A long bootstrap, cancelled from the progress window.
  window_->BootstrapAction()->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  form->IterationsField()->setValue(10000);
  Click(form->CloseButton());
  QSignalSpy finished(window_.get(), &TMainForm::runFinished);
  Click(window_->RunButton());
  QVERIFY(!window_->BootstrapAction()->isEnabled());
  TBootStatusDlg* progress = window_->ProgressWindow();
  CancelRunningBootstrap(progress, 10000, kRunTimeout);
  if (QTest::currentTestFailed()) return;
  QVERIFY(finished.count() > 0 || finished.wait(kRunTimeout));
  QCOMPARE(window_->LastOutcome(), TRunOutcome::kCancelled);
  const int completed = window_->Program().BootCompleted;
  QVERIFY(completed >= 1 && completed < 10000);
  QVERIFY(!progress->isVisible());
  QVERIFY2(window_->StatusText().startsWith(
               QString("Bootstrap cancelled after %1 iterations").arg(completed)),
           qPrintable(window_->StatusText()));
  QVERIFY(Contents(scratch_->filePath("P M_Pool_19_20 Boot.csv"))
              .contains(QString(" iterations (cancelled)\r\n").toUtf8()));
  QVERIFY(window_->BootstrapAction()->isEnabled());
  BootParamInit(TBootstrapSettings{});
}

// At the size the window opens at on a 1366 x 768 screen nothing is held larger than it after a
// run; the results table shows the panel's Malmquist indices, units by pairs of periods, and
// goes when other period files are opened.
void MainFormTest::fitsSmallScreenAndTableOfIndices() {
  const QSize screen = window_->screen()->availableGeometry().size();
  QVERIFY(window_->width() <= screen.width() && window_->height() <= screen.height());
  const QSize small(1350, 720);
  window_->resize(small);
  const QStringList data = CopyYears("farms", 3);
  OpenData(data);
  Click(window_->RoleButton(window_->VariableRow("region"), TRole::Excluded));
  QVERIFY(RunAndWait());
  QVERIFY(window_->LastRunFinished());
  const QSize needed = window_->minimumSizeHint();
  QVERIFY2(needed.width() <= small.width() && needed.height() <= small.height(),
           qPrintable(QString("%1 x %2").arg(needed.width()).arg(needed.height())));
  QCOMPARE(window_->size(), small);

  QTableWidget* table = window_->Results()->Preview();
  QVERIFY(window_->Results()->PreviewCaption()->text().startsWith(
      "farms M Panel vrs inputsaving Annual Pooled.csv"));
  QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("M_Pool_19_20"));
  QCOMPARE(table->verticalHeaderItem(0)->text(), QString("F01"));
  QCOMPARE(table->item(0, 0)->text(), QString("1"));

  OpenData(data.mid(0, 2));
  QCOMPARE(table->rowCount(), 0);
  QCOMPARE(window_->FilesWritten()->count(), 0);
}

QTEST_MAIN(MainFormTest)
#include "gui_test.moc"
