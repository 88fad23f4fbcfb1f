// Saves a screenshot of each effscope window into a folder: the main window with the hospital
// example open, the bootstrap settings window, the progress window during a bootstrap and a
// warning box. Run it under an X server (the `screenshots` target starts one with xvfb-run):
//   effscope_screenshots OUTPUT_FOLDER EXAMPLES_FOLDER
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "effscope/gui/AlternateModelU.h"
#include "effscope/gui/MainWindow.h"
#include "effscope/gui/ModelFrameWidget.h"
#include "shared/gui/BootStatusDlg.h"
#include "shared/gui/BootstrapForm.h"
#include "shared/gui/HelpWindow.h"
#include "shared/gui/QtUserPort.h"
#include "shared/gui/ResultsPane.h"
#include "shared/gui/ScreenshotKit.h"

using namespace screenshots;

int main(int argc, char** argv) {
  if (!CheckScreenshotArguments(argc, "effscope")) return 2;
  QApplication application(argc, argv);
  QApplication::setApplicationName("effscope");
  // The results of the example runs go to a scratch folder, not into examples/.
  const TScreenshotFolders folders = MakeScreenshotFolders(argv, "effscope-example");
  const QDir& out = folders.out;
  const QDir& examples = folders.examples;
  QDir scratch = folders.scratch;
  const QString data = scratch.filePath("hospitals.csv");
  QFile::copy(examples.filePath("hospitals.csv"), data);
  QFile::copy(examples.filePath("hospital_prices.csv"), scratch.filePath("hospital_prices.csv"));
  bool ok = true;

  TMainWindow window;
  // At the size it opens at on a 1366 x 768 screen.
  window.show();
  window.SetFileChooser([&](const QString& caption) {
    return caption == "Input Prices" ? scratch.filePath("hospital_prices.csv") : data;
  });
  window.OpenDataFile();
  window.OpenPriceFile();
  {
    TModelFrameWidget* frame = window.Frame();
    const int region = frame->RowOf("region");
    frame->RoleButton(region, TRole::Excluded)->setChecked(true);
    frame->GroupByBox(region)->setChecked(true);
  }
  window.AverageUnitBox()->setChecked(true);
  for (MeasureType MT : {MeasureType::E3, MeasureType::E4, MeasureType::EC, MeasureType::G})
    window.MeasureBox(MT)->setChecked(true);
  window.ReportBox("Slacks")->setChecked(true);
  window.RunButton()->click();
  ok = WaitFor([&] { return !window.Running(); }, 120000) && ok;
  ok = Save(&window, out, "effscope-main.png") && ok;

  window.BootstrapForm()->open();
  ok = Save(window.BootstrapForm(), out, "effscope-bootstrap.png") && ok;
  window.BootstrapForm()->IterationsField()->setValue(10000);
  window.BootstrapForm()->SeedField()->setValue(1);
  window.BootstrapForm()->CloseButton()->click();

  window.BootstrapBox()->setChecked(true);
  window.RunButton()->click();
  ok = WaitFor(
           [&] {
             return window.ProgressWindow()->isVisible() &&
                    window.ProgressWindow()->Bar()->value() > 1500;
           },
           120000) &&
       ok;
  ok = Save(window.ProgressWindow(), out, "effscope-progress.png") && ok;
  window.ProgressWindow()->CancelButton()->click();
  ok = WaitFor([&] { return !window.Running(); }, 120000) && ok;
  if (QMessageBox* box = OpenMessageBox(&window)) box->accept();
  window.BootstrapBox()->setChecked(false);

  // The test window: crs against vrs, the alternate model without beds, after a test.
  window.BootstrapForm()->open();
  window.BootstrapForm()->IterationsField()->setValue(200);
  window.BootstrapForm()->CloseButton()->click();
  window.Frame()->DGPButton(crs, inp)->setChecked(true);
  window.TestsAction()->trigger();
  {
    TAlternateModelForm* test = window.TestWindow();
    TModelFrameWidget* alternate = test->Frame();
    alternate->DGPButton(vrs, inp)->setChecked(true);
    alternate->RoleButton(alternate->RowOf("beds-"), TRole::Excluded)->setChecked(true);
    test->TestButton()->click();
    ok = WaitFor([&] { return !window.Running(); }, 120000) && ok;
    ok = Save(test, out, "effscope-test.png") && ok;
    test->hide();
  }
  window.Frame()->DGPButton(vrs, inp)->setChecked(true);

  window.AboutAction()->trigger();
  ok = WaitFor([&] { return OpenMessageBox(&window) != nullptr; }, 10000) && ok;
  if (QMessageBox* box = OpenMessageBox(&window)) {
    ok = Save(box, out, "effscope-about.png") && ok;
    box->accept();
  }
  Settle();

  // The help window: the search for a measure, with the page of the measures open at it.
  {
    THelpWindow* help = ShowProgramHelp(&window, "effscope", "search");
    help->Search("E4");
    ok = WaitFor([&] { return !help->SearchHits().isEmpty(); }, 60000) && ok;
    help->Open(THelpWindow::PageUrl("measures.html#e4-input-scale-efficiency"));
    ok = Save(help, out, "help-window.png") && ok;
    help->hide();
  }

  // A warning: every variable an input.
  TModelFrameWidget* frame = window.Frame();
  for (int row = 0; row < frame->Grid()->rowCount(); ++row)
    frame->RoleButton(row, TRole::Input)->setChecked(true);
  window.RunButton()->click();
  ok =
      WaitFor([&] { return !window.Running() && OpenMessageBox(&window) != nullptr; }, 60000) && ok;
  if (QMessageBox* box = OpenMessageBox(&window)) {
    ok = Save(box, out, "effscope-warning.png") && ok;
    box->accept();
  }

  // The partial frontiers and the second stage: the clinics with two environmental variables,
  // the regression table and the order-m outlier plot.
  {
    const QString clinics = scratch.filePath("clinics.csv");
    QFile::copy(examples.filePath("clinics.csv"), clinics);
    window.SetFileChooser([&](const QString&) { return clinics; });
    window.OpenDataFile();
    TModelFrameWidget* grid = window.Frame();
    for (const char* name : {"rural", "age"})
      grid->RoleButton(grid->RowOf(name), TRole::Environment)->setChecked(true);
    for (MeasureType MT : kAllMeasures)
      if (QCheckBox* box = window.MeasureBox(MT)) box->setChecked(false);
    for (MeasureType MT : {MeasureType::E1, MeasureType::OM, MeasureType::OA})
      window.MeasureBox(MT)->setChecked(true);
    window.AverageUnitBox()->setChecked(false);
    window.ReportBox("Slacks")->setChecked(false);
    window.SecondStageBox()->setCurrentIndex(2);
    if (auto* tabs = window.findChild<QTabWidget*>("settingsTabs")) tabs->setCurrentIndex(2);
    window.RunButton()->click();
    ok = WaitFor([&] { return !window.Running(); }, 120000) && ok;
    QComboBox* plots = window.Results()->PlotChoice();
    plots->setCurrentIndex(plots->findText("Units beyond the order-m frontier as m grows"));
    Settle();
    ok = Save(&window, out, "effscope-second-stage.png") && ok;
  }
  scratch.removeRecursively();
  return ok ? 0 : 1;
}
