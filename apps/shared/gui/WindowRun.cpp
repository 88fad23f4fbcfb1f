/*
 * Runs a program's core on a worker thread that speaks through the window's port, sets the results
 * folder for the run and reports its errors. It also sizes the main window to its screen and
 * handles the information boxes and the start of the program.
 */
#include "shared/gui/WindowRun.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <exception>

#include "dmatrix/UserPort.h"
#include "shared/gui/WorkingFolder.h"

#ifndef EFF_VERSION
#define EFF_VERSION "unknown"
#endif

void TWorkerRun::Start(QObject* context, std::function<void()> job,
                       std::function<void()> finished) {
  // The worker speaks through the port of the window that starts it.
  TUserPort* port = &UserPort();
  // The window's port is taken on the calling thread and installed on the worker for the job's
  // length, so the job's messages reach the window.
  thread_ = QThread::create([port, job = std::move(job)] {
    const TScopedUserPort on_worker(port);
    job();
  });
  // Because `context` lives on another thread, `finished` is queued to that thread, and it is
  // dropped if `context` is deleted first.
  QObject::connect(thread_, &QThread::finished, context, std::move(finished));
  thread_->start();
}

void TWorkerRun::Wait() {
  if (thread_) thread_->wait();
}

void TWorkerRun::Release() {
  // Release uses `thread_` unchecked, so it only follows Start. Waiting first ensures the thread
  // has returned before it is scheduled for deletion.
  thread_->wait();
  thread_->deleteLater();
  thread_ = nullptr;
}

bool RunInFolder(const std::string& folder, const std::function<void()>& job) {
  try {
    // The previous folder comes back when this goes out of scope, also when `job` throws.
    TWorkingFolder in_results_folder(folder);
    job();
    return true;
  } catch (const EFatalError& e) {
    UserPort().ShowFatal(e.what());
  } catch (const std::exception& e) {
    ShowWarning(e.what());
  } catch (...) {
    ShowWarning("The run stopped on an unexpected error");
  }
  return false;
}

QStringList WrittenPaths(const QString& folder, const std::vector<std::string>& files) {
  const QDir dir(folder);
  QStringList written;
  for (const std::string& file : files) {
    const QString name = QString::fromStdString(file);
    written << (folder.isEmpty() ? name : dir.filePath(name));
  }
  return written;
}

QSize FittedWindowSize(const QWidget* window, QSize preferred) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return preferred;
  // Room for a title bar and the frame around the window.
  const QSize room = screen->availableGeometry().size() - QSize(16, 48);
  // On a 1920×1080 screen the room is 1904×1032, and 1200×900 stays as it is. The 480×360 floor
  // keeps a tiny screen from shrinking the window below that.
  return preferred.boundedTo(room.expandedTo(QSize(480, 360)));
}

void OpenInformation(QWidget* owner, const QString& title, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, owner);
  // The box deletes itself when it is closed, so open() can return at once and nothing keeps a
  // pointer to it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

bool ReportNoDisplay(const char* message) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    std::fputs(message, stderr);
    return true;
  }
  return false;
}

void NameApplication(const char* name, const QIcon& icon) {
  QApplication::setApplicationName(name);
  QApplication::setApplicationVersion(EFF_VERSION);
  QApplication::setWindowIcon(icon);
}
