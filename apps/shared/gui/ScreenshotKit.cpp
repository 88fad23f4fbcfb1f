/*
 * Holds the screenshot makers' helpers: Settle repeats a short event step until its deadline, Save
 * settles before grabbing the widget, and the run's setup checks its arguments and prepares its
 * folders.
 */
#include "shared/gui/ScreenshotKit.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <cstdio>

namespace screenshots {

void ProcessEventsBriefly() {
  QApplication::processEvents(QEventLoop::AllEvents, 20);
  // The sleep keeps the loops of Settle and WaitFor from spinning while no events come.
  QThread::msleep(10);
}

void Settle(int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) ProcessEventsBriefly();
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

bool CheckScreenshotArguments(int argc, const char* program) {
  if (argc == 3) return true;
  std::fprintf(stderr, "usage: %s_screenshots OUTPUT_FOLDER EXAMPLES_FOLDER\n", program);
  return false;
}

TScreenshotFolders MakeScreenshotFolders(char** argv, const QString& scratch_name) {
  TScreenshotFolders folders{QDir(QString::fromLocal8Bit(argv[1])),
                             QDir(QString::fromLocal8Bit(argv[2])),
                             QDir(QDir::temp().filePath(scratch_name))};
  QDir().mkpath(folders.out.absolutePath());
  // The scratch folder is removed and made again, so that results of an earlier making never
  // appear in the pictures.
  folders.scratch.removeRecursively();
  QDir().mkpath(folders.scratch.path());
  return folders;
}

}  // namespace screenshots
