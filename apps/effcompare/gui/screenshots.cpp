// Saves a screenshot of the effcompare window into a folder: the window after "Go" on the
// shipped score file, and the message a zero score gives. Run it under an X server (the
// `screenshots` target starts one with xvfb-run):
//   effcompare_screenshots OUTPUT_FOLDER EXAMPLES_FOLDER
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "effcompare/gui/TestWindow.h"
#include "shared/gui/ScreenshotKit.h"

using namespace screenshots;

int main(int argc, char** argv) {
  if (!CheckScreenshotArguments(argc, "effcompare")) return 2;
  QApplication application(argc, argv);
  QApplication::setApplicationName("effcompare");
  const TScreenshotFolders folders = MakeScreenshotFolders(argv, "effcompare-example");
  const QDir& out = folders.out;
  const QDir& examples = folders.examples;
  QDir scratch = folders.scratch;
  const QString scores = scratch.filePath("scores.csv");
  QFile::copy(examples.filePath("scores.csv"), scores);
  const QString zeros = scratch.filePath("zeros.csv");
  {
    QFile file(zeros);
    if (file.open(QIODevice::WriteOnly))
      file.write("Scores\nunit,A,B\nu1,0.5,0.7\nu2,0,0.9\nu3,1,0.8\n");
  }
  bool ok = true;

  TTestWindow window;
  // At the size it opens at on a 1366 x 768 screen.
  window.show();
  QString next = scores;
  window.SetFileChooser([&] { return next; });
  window.OpenFile();
  window.TidyBox()->setChecked(true);
  window.Go();
  ok = Save(&window, out, "effcompare-main.png") && ok;

  next = zeros;
  window.OpenFile();
  window.Go();
  Settle();
  if (QMessageBox* box = OpenMessageBox(&window)) {
    ok = Save(box, out, "effcompare-warning.png") && ok;
    box->accept();
  } else {
    ok = false;
  }
  Settle();
  scratch.removeRecursively();
  return ok ? 0 : 1;
}
