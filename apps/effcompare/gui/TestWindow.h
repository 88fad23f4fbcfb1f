// The window of the comparison tool: the file name box with its open command, "Go", the caption
// that follows the loaded file, and a status line. The window only passes the user's commands
// to the core (TTestTool, core/TestU.h); messages reach the user as message boxes through the
// window's message port.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "effcompare/core/TestU.h"
#include "shared/gui/ProgramWindow.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class TResultsPane;

class TTestWindow : public TProgramWindow {
  Q_OBJECT

 public:
  // Asks for the score file to open; an empty text when cancelled.
  using TFileChooser = std::function<QString()>;

  explicit TTestWindow(QWidget* parent = nullptr);
  ~TTestWindow() override;

  // The open dialog the open command shows (the name preset to "*.csv"). The caller owns it.
  QFileDialog* MakeFileDialog();
  void SetFileChooser(TFileChooser chooser) { choose_file_ = std::move(chooser); }

  const TTestTool& Tool() const { return tool_; }
  QLineEdit* FileNameBox() const { return file_name_; }
  QPushButton* OpenButton() const { return open_button_; }
  QPushButton* GoButton() const { return go_button_; }
  // "Tidy table": "Go" also writes "Test <name> tidy.csv" (the command line's --tidy).
  QCheckBox* TidyBox() const { return tidy_box_; }
  QAction* AboutAction() const { return about_action_; }
  // The table file the last "Go" wrote (full path), or an empty text.
  const QString& LastWritten() const { return last_written_; }
  // The results of the last "Go": the table file, its preview, "Open folder", the plots.
  TResultsPane* Results() const { return results_; }

 public slots:
  void OpenFile();
  void Go();

 private:
  void UpdateCaption();

  TTestTool tool_;
  TFileChooser choose_file_;
  QString last_written_;
  QLineEdit* file_name_ = nullptr;
  QPushButton* open_button_ = nullptr;
  QPushButton* go_button_ = nullptr;
  QCheckBox* tidy_box_ = nullptr;
  QAction* about_action_ = nullptr;
  TResultsPane* results_ = nullptr;
};

// Starts the window program: the application, the window and the event loop. Returns the loop's
// exit code.
int RunWindow(int argc, char** argv);
