// The comparison tool's window driven as a user drives it, on the offscreen platform: open the
// shipped score file, "Go", and compare the table with the command line's; a zero score and an
// unreadable file each give one message box, write nothing and leave the window working.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <sstream>

#include "effcompare/cli/RunBatch.h"
#include "effcompare/gui/TestWindow.h"
#include "shared/gui/QtUserPort.h"
#include "shared/gui/ResultsPane.h"
#include "shared/testkit/GuiTestKit.h"

using namespace guitest;

class TestWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void openGoAndCompareWithCommandLine();
  void zeroScoreShowsMessageAndWritesNothing();

 private:
  void Open(const QString& path);

  std::unique_ptr<QTemporaryDir> scratch_;
  std::unique_ptr<TTestWindow> window_;
  QString next_file_;
};

void TestWindowTest::init() {
  scratch_ = std::make_unique<QTemporaryDir>();
  QVERIFY(scratch_->isValid());
  window_ = std::make_unique<TTestWindow>();
  window_->SetFileChooser([this] { return next_file_; });
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestWindowTest::cleanup() {
  window_.reset();
  scratch_.reset();
}

void TestWindowTest::Open(const QString& path) {
  next_file_ = path;
  QTest::mouseClick(window_->OpenButton(), Qt::LeftButton);
}

// The shipped score file: the caption follows the file, "Go" writes "Test scores.csv" beside
// it, byte for byte the table of `effcompare run`.
void TestWindowTest::openGoAndCompareWithCommandLine() {
  QCOMPARE(window_->windowTitle(), QString("effcompare"));
  {
    std::unique_ptr<QFileDialog> dialog(window_->MakeFileDialog());
    dialog->open();
    QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name != nullptr);
    QCOMPARE(name->text(), QString("*.csv"));
    dialog->reject();
  }
  // "Go" before any file does nothing.
  QTest::mouseClick(window_->GoButton(), Qt::LeftButton);
  QVERIFY(QDir(scratch_->path()).entryList(QDir::Files).isEmpty());
  QVERIFY(AnswerBoxes(window_.get(), 0).isEmpty());

  const QString data = scratch_->filePath("scores.csv");
  QVERIFY(QFile::copy(QDir(EXAMPLES_DIR).filePath("scores.csv"), data));
  Open(data);
  QCOMPARE(window_->FileNameBox()->text(), data);
  QCOMPARE(window_->windowTitle(), QString("effcompare - scores -  N = 22"));
  QTest::mouseClick(window_->GoButton(), Qt::LeftButton);
  QCOMPARE(window_->windowTitle(), QString("effcompare - scores Finished"));
  const QString table = scratch_->filePath("Test scores.csv");
  QCOMPARE(window_->LastWritten(), table);
  QVERIFY(window_->Port().MessagesShown().isEmpty());

  QTemporaryDir cli_folder;
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(cli_folder.path()));
  std::ostringstream out, err;
  const int code = RunBatch({"run", data.toStdString()}, out, err);
  QDir::setCurrent(previous);
  QVERIFY2(code == kExitFinished, err.str().c_str());
  const QByteArray window_bytes = Contents(table);
  QVERIFY(window_bytes.startsWith("\"effcompare - scores -  N = 22\"\r\n"));
  // Two score columns make one pair line after the six lines of the head.
  QCOMPARE(window_bytes.count("\r\n"), 7);
  QCOMPARE(window_bytes, Contents(QDir(cli_folder.path()).filePath("Test scores.csv")));

  // "Tidy table" writes what --tidy writes, beside the table, and both are listed.
  QVERIFY(!QFileInfo::exists(scratch_->filePath("Test scores tidy.csv")));
  Click(window_->TidyBox());
  QVERIFY(window_->TidyBox()->isChecked());
  QTest::mouseClick(window_->GoButton(), Qt::LeftButton);
  QVERIFY(QDir::setCurrent(cli_folder.path()));
  const int tidy_code =
      RunBatch({"run", data.toStdString(), "--tidy", "Test scores tidy.csv"}, out, err);
  QDir::setCurrent(previous);
  QCOMPARE(tidy_code, kExitFinished);
  const QByteArray tidy = Contents(scratch_->filePath("Test scores tidy.csv"));
  QVERIFY(tidy.startsWith("H0,HAlt,statistic,value\r\n"));
  QCOMPARE(tidy, Contents(QDir(cli_folder.path()).filePath("Test scores tidy.csv")));
  QCOMPARE(window_->Results()->FilesList()->count(), 2);

  // Another score file: the results of this one are no longer shown.
  Open(data);
  QCOMPARE(window_->Results()->FilesList()->count(), 0);
  QCOMPARE(window_->Results()->Preview()->rowCount(), 0);
  QVERIFY(window_->LastWritten().isEmpty());
}

// A zero score: one message naming it, no table, the caption as it was; an unreadable file: one
// message; the window then goes on with a good file.
void TestWindowTest::zeroScoreShowsMessageAndWritesNothing() {
  const QString bad = scratch_->filePath("zeros.csv");
  {
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("zeros\nunit,A,B\nu1,0.5,0.7\nu2,0,0.9\nu3,1,0.8\n");
  }
  Open(bad);
  const QString caption = "effcompare - zeros -  N = 3";
  QCOMPARE(window_->windowTitle(), caption);
  QTest::mouseClick(window_->GoButton(), Qt::LeftButton);
  const QStringList texts = AnswerBoxes(window_.get(), 1);
  QCOMPARE(texts.size(), 1);
  QVERIFY2(texts.first().contains("A") && texts.first().contains("u2"), qPrintable(texts.first()));
  QCOMPARE(window_->windowTitle(), caption);
  QVERIFY(!QFileInfo::exists(scratch_->filePath("Test zeros.csv")));
  QVERIFY(window_->LastWritten().isEmpty());

  Open(scratch_->filePath("absent.csv"));
  const QStringList unreadable = AnswerBoxes(window_.get(), 1);
  QCOMPARE(unreadable.size(), 1);
  QVERIFY2(unreadable.first().contains("absent.csv"), qPrintable(unreadable.first()));
  QTest::mouseClick(window_->GoButton(), Qt::LeftButton);
  QVERIFY(QDir(scratch_->path()).entryList({"Test*"}, QDir::Files).isEmpty());

  const QString good = scratch_->filePath("scores.csv");
  QVERIFY(QFile::copy(QDir(EXAMPLES_DIR).filePath("scores.csv"), good));
  Open(good);
  QTest::mouseClick(window_->GoButton(), Qt::LeftButton);
  QVERIFY(QFileInfo::exists(scratch_->filePath("Test scores.csv")));
  QVERIFY(AnswerBoxes(window_.get(), 0).isEmpty());
}

QTEST_MAIN(TestWindowTest)
#include "gui_test.moc"
