// The one path by which the libraries and program cores reach the user: messages, the status
// line, progress and help. A front end installs its own port (message boxes in the window
// programs, stderr in the batch command lines) on the thread a run works on; the libraries never
// write to the console or open a window themselves.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// What a front end offers the cores. Every operation returns at once: nothing waits for the user
// to acknowledge a message, so a batch run or a test can never block on it.
class TUserPort {
 public:
  virtual ~TUserPort() = default;
  // A message the user must see: a modal box with an OK button, or a line on stderr.
  virtual void ShowMessage(const std::string& text) = 0;
  // The message of a fatal error, shown by the front end that caught it. A port whose messages
  // reach the user later (a window fed from a worker thread) must show it before returning.
  virtual void ShowFatal(const std::string& text) { ShowMessage(text); }
  // The status line of the main window.
  virtual void ShowStatus(const std::string& text) { (void)text; }
  // Open the program's help at a topic (an empty topic opens the contents).
  virtual void ShowHelp(const std::string& topic) { (void)topic; }

  // The progress display of long runs (a non-modal window, or a line on a terminal): shown and
  // hidden by the run, with a model line, an iteration line and a bar.
  virtual void ShowProgress(bool visible) { (void)visible; }
  virtual void SetProgressModelLine(const std::string& text) { (void)text; }
  virtual void SetProgressIterationLine(const std::string& text) { (void)text; }
  virtual void SetProgressBar(int position, int maximum) {
    (void)position;
    (void)maximum;
  }
  // True once the user asked to cancel since the progress display was last shown.
  virtual bool CancelRequested() { return false; }
};

// A port that shows nothing and keeps what it was given, for a caller that reports the messages
// itself.
class TRecordingPort : public TUserPort {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowHelp(const std::string& topic) override { help_topics.push_back(topic); }
  std::vector<std::string> messages;
  std::vector<std::string> statuses;
  std::vector<std::string> help_topics;
};

// The port installed on the calling thread. Each thread has its own: two runs side by side on
// different threads each reach their own front end. InstallUserPort(nullptr) restores the silent
// default. The caller keeps the port alive while it is installed.
TUserPort& UserPort();
void InstallUserPort(TUserPort* port);

// Installs a port on the calling thread for the lifetime of a scope and restores the previous one
// afterwards.
class TScopedUserPort {
 public:
  explicit TScopedUserPort(TUserPort* port);
  ~TScopedUserPort();
  TScopedUserPort(const TScopedUserPort&) = delete;
  TScopedUserPort& operator=(const TScopedUserPort&) = delete;

 private:
  TUserPort* previous_;
};

// The exit code of a command line whose run ended on a fatal error.
inline constexpr int kFatalExitCode = 3;

// A programming error detected by the libraries (an index outside an array, a size mismatch). It
// is not a platform error: no user action causes it, and nothing in a core catches it. The front
// end that started the run decides what follows (the command line exits with kFatalExitCode, a
// window shows the message in its box).
class EFatalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Appends a report to the text file FileName (created when missing): a line with the running
// program's full path, " reports at " and the current date and time; a line with Text; an empty
// line. Returns false when the log could not be written.
bool WriteErrorLog(const std::string& FileName, const std::string& Text);

// A programming error: logs Text to "error.log" in the working directory and raises EFatalError
// with Text. Never returns.
[[noreturn]] void FatalError(const std::string& Text);

// A check the user can fix: shows Text and returns false, so that callers can write
// ok = ShowWarning(...).
bool ShowWarning(const std::string& Text);

// Errors raised by the platform end the current user action; the front end shows their message.
class EPlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A file that cannot be opened, read or written, or whose layout is broken.
class EInOutError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};
// A text that does not convert to a number.
class EConvertError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};
