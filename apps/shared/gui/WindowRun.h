// What the programs' windows share around a run: the core runs on a worker thread while the window
// stays live, the files it wrote are listed with their folder, the information boxes, and the
// start of the window program itself.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QObject;
class QThread;
class QWidget;

// One run of a program's core on a thread of its own. The window keeps the state for the run's
// length and learns its end through `finished`, called on the window's thread.
class TWorkerRun {
 public:
  TWorkerRun() = default;
  ~TWorkerRun() { Wait(); }
  TWorkerRun(const TWorkerRun&) = delete;
  TWorkerRun& operator=(const TWorkerRun&) = delete;

  bool Running() const { return thread_ != nullptr; }
  // Starts `job` on the worker thread, with the port installed on the calling thread (the
  // window's) installed there too; `finished` runs in `context`'s thread when it ends.
  void Start(QObject* context, std::function<void()> job, std::function<void()> finished);
  // Waits for a run that is going, if any.
  void Wait();
  // Called from `finished`: joins the thread and releases it; Running() is false afterwards.
  void Release();

 private:
  QThread* thread_ = nullptr;
};

// Runs `job` with `folder` (may be empty) as the current folder. A file that cannot be written, or
// another platform error, ends the run with a warning through the message port and the result
// false; a programming error (EFatalError) ends it with the fatal message box. The program goes
// on: the run's objects are released whichever way it ends.
bool RunInFolder(const std::string& folder, const std::function<void()>& job);

// The files a run wrote as "Files written" shows them: in the results folder, or as they are
// when no folder is set.
QStringList WrittenPaths(const QString& folder, const std::vector<std::string>& files);

// The size a main window opens at: `preferred`, made smaller where the screen the window opens
// on has less room (some is left for the window's frame), so that the whole window is seen.
QSize FittedWindowSize(const QWidget* window, QSize preferred);

// An information box that does not hold up the caller.
void OpenInformation(QWidget* owner, const QString& title, const QString& text);

// True when there is no display to open a window on; the program's `message` then went to stderr.
bool ReportNoDisplay(const char* message);

// Names the application, its version and its icon.
void NameApplication(const char* name, const QIcon& icon);

// The window program: without a display says `no_display` and returns 2; otherwise opens a
// `TWindow` with the icon `icon()` and runs until it closes.
template <class TWindow, class TIconMaker>
int RunProgramWindow(int argc, char** argv, const char* name, TIconMaker icon,
                     const char* no_display) {
  if (ReportNoDisplay(no_display)) return 2;
  QApplication application(argc, argv);
  NameApplication(name, icon());
  TWindow window;
  window.show();
  return QApplication::exec();
}
