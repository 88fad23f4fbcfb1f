// What the programs' screenshot makers share: letting the windows paint, waiting for a state,
// saving a window's picture and finding the message box a window opened. They run under an X
// server and save into the documentation folder; they are not tests.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QString>

class QMessageBox;
class QWidget;

namespace screenshots {

// Lets the windows paint for a while.
void Settle(int milliseconds = 300);

// Processes events for a short while, once.
void ProcessEventsBriefly();

// Processes events until `done()` holds; false when `milliseconds` passed first.
template <typename Done>
bool WaitFor(Done done, int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    ProcessEventsBriefly();
  }
  return true;
}

// Saves the picture of `widget` as `name` in `folder` after letting it paint, and says so on
// stderr.
bool Save(QWidget* widget, const QDir& folder, const QString& name);

// The message box `owner` shows, if any.
QMessageBox* OpenMessageBox(QWidget* owner);

// The folders of a screenshots run: the output folder, the examples folder and a scratch folder
// for the example runs' results.
struct TScreenshotFolders {
  QDir out;
  QDir examples;
  QDir scratch;
};

// Checks the command line `PROGRAM_screenshots OUTPUT_FOLDER EXAMPLES_FOLDER`; on a wrong one says
// the usage on stderr and returns false.
bool CheckScreenshotArguments(int argc, const char* program);

// Makes the output folder and an empty scratch folder named `scratch_name` in the temporary
// folder. The name is fixed so that the pictures do not change from one making to the next.
TScreenshotFolders MakeScreenshotFolders(char** argv, const QString& scratch_name);

}  // namespace screenshots
