// Saves a screenshot of the prodshift windows into a folder: the main window after a run of the
// farm example, the message a wrong number of price files gives, and the progress window during
// a bootstrap of the indices, and the main window after a short bootstrap. Run it under an X server
// (the `screenshots` target starts one with xvfb-run):
//   prodshift_screenshots OUTPUT_FOLDER EXAMPLES_FOLDER
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "prodshift/gui/MainForm.h"
#include "shared/gui/BootStatusDlg.h"
#include "shared/gui/BootstrapForm.h"
#include "shared/gui/ScreenshotKit.h"

using namespace screenshots;

int main(int argc, char** argv) {
  if (!CheckScreenshotArguments(argc, "prodshift")) return 2;
  QApplication application(argc, argv);
  QApplication::setApplicationName("prodshift");
  const TScreenshotFolders folders = MakeScreenshotFolders(argv, "prodshift-example");
  const QDir& out = folders.out;
  const QDir& examples = folders.examples;
  QDir scratch = folders.scratch;
  QStringList data, prices;
  for (const char* year : {"2019", "2020", "2021"}) {
    for (auto [stem, list] : {std::pair{"farms", &data}, std::pair{"farm_prices", &prices}}) {
      const QString name = QString(stem) + year + ".csv";
      QFile::copy(examples.filePath("farms/" + name), scratch.filePath(name));
      *list << scratch.filePath(name);
    }
  }
  bool ok = true;

  TMainForm window;
  // At the size it opens at on a 1366 x 768 screen.
  window.show();
  QStringList next = data;
  window.SetFilesChooser([&](const QString&) { return next; });
  window.MainBrowseBtnClick();
  next = prices;
  window.Prices1Click();
  const int region = window.VariableRow("region");
  window.RoleButton(region, TRole::Excluded)->setChecked(true);
  window.GroupByBox(region)->setChecked(true);
  for (const char* box : {"Pairwise Sample Summaries", "Scale Decomposition"})
    window.OptionBox(box)->setChecked(true);
  window.RunButton()->click();
  ok = WaitFor([&] { return !window.Running(); }, 120000) && ok;
  ok = Save(&window, out, "prodshift-main.png") && ok;

  next = prices.mid(0, 2);
  window.Prices1Click();
  ok = WaitFor([&] { return OpenMessageBox(&window) != nullptr; }, 10000) && ok;
  if (QMessageBox* box = OpenMessageBox(&window)) {
    ok = Save(box, out, "prodshift-warning.png") && ok;
    box->accept();
  }
  Settle();

  // A long bootstrap of the indices: the progress window while it runs, then Cancel.
  window.BootstrapForm()->open();
  window.BootstrapForm()->IterationsField()->setValue(10000);
  window.BootstrapForm()->SeedField()->setValue(1);
  window.BootstrapForm()->CloseButton()->click();
  window.OptionBox("Bootstrap measures")->setChecked(true);
  window.RunButton()->click();
  ok = WaitFor(
           [&] {
             return window.ProgressWindow()->isVisible() &&
                    window.ProgressWindow()->Bar()->value() > 150;
           },
           120000) &&
       ok;
  Settle();
  ok = Save(window.ProgressWindow(), out, "prodshift-progress.png") && ok;
  window.ProgressWindow()->CancelButton()->click();
  ok = WaitFor([&] { return !window.Running(); }, 120000) && ok;
  Settle();
  if (QMessageBox* box = OpenMessageBox(&window)) box->accept();

  // A short bootstrap run to its end: the plot of the pane carries the indices' intervals.
  window.BootstrapForm()->open();
  window.BootstrapForm()->IterationsField()->setValue(200);
  window.BootstrapForm()->CloseButton()->click();
  window.RunButton()->click();
  ok = WaitFor([&] { return !window.Running(); }, 300000) && ok;
  Settle();
  if (QMessageBox* box = OpenMessageBox(&window)) box->accept();
  ok = Save(&window, out, "prodshift-bootstrap.png") && ok;
  scratch.removeRecursively();
  return ok ? 0 : 1;
}
