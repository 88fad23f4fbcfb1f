// The test window: the alternate model panel (a copy of the main model to edit, on the main
// model's data), the test's fixed method and statistic, and "Test against H0: Main model". The
// window gathers the alternate model's choices only; the main window runs the test on its worker
// thread with the progress window. The test run itself is core/ModelComparison.cpp.
#pragma once

#include <QDialog>

#include "effscope/core/maindea.h"

class QLabel;
class QListWidget;
class QPushButton;
class TModelFrameWidget;

class TAlternateModelForm : public QDialog {
  Q_OBJECT

 public:
  TAlternateModelForm(TDeaProgram& program, QWidget* parent = nullptr);

  // Makes the alternate model a fresh copy of the main one and shows it.
  void Refresh();
  // The files the last test wrote (full paths), or nothing.
  void ShowFiles(const QStringList& files);
  void SetRunning(bool running);

  TModelFrameWidget* Frame() const { return frame_; }
  QPushButton* TestButton() const { return test_button_; }
  QListWidget* FilesWritten() const { return files_; }

 signals:
  void testRequested();

 private:
  TDeaProgram& program_;
  TModelFrameWidget* frame_ = nullptr;
  QWidget* panel_ = nullptr;
  QPushButton* test_button_ = nullptr;
  QListWidget* files_ = nullptr;
};
