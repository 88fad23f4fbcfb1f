// Saves a screenshot of the effcompare window into a folder: the window after "Go" on the
// shipped score file, and the message a zero score gives. Run it under an X server (the
// `screenshots` target starts one with xvfb-run):
//   effcompare_screenshots OUTPUT_FOLDER EXAMPLES_FOLDER
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

#include "TestWindow.h"

namespace {

void Settle(int milliseconds = 300) {
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

bool Save(QWidget* widget, const QDir& folder, const QString& name) {
  Settle();
  const QString path = folder.filePath(name);
  const bool saved = widget->grab().save(path);
  std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
  return saved;
}

QMessageBox* OpenMessageBox(QWidget* owner) {
  for (QMessageBox* box : owner->findChildren<QMessageBox*>())
    if (box->isVisible()) return box;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: effcompare_screenshots OUTPUT_FOLDER EXAMPLES_FOLDER\n");
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("effcompare");
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QDir examples(QString::fromLocal8Bit(argv[2]));
  QDir().mkpath(out.absolutePath());
  QDir scratch(QDir::temp().filePath("effcompare-example"));
  scratch.removeRecursively();
  QDir().mkpath(scratch.path());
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
  window.resize(640, 200);
  window.show();
  QString next = scores;
  window.SetFileChooser([&] { return next; });
  window.OpenFile();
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
