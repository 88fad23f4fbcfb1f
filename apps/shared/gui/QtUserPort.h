// The message port of the window programs. The program cores call it from whichever thread runs
// them; every call is handed to the window thread as a queued signal, so a run on a worker thread
// reaches the windows without touching them. Messages become message boxes shown one after
// another (each waits for its OK before the next opens, while the caller goes on at once); the
// status line and the progress window follow the signals; the Cancel command sets a flag that the
// running core polls from its own thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <deque>
#include <string>

#include "dmatrix/UserPort.h"

class TQtUserPort : public QObject, public TUserPort {
  Q_OBJECT

 public:
  // Message boxes are window-modal over `owner` (the main window).
  explicit TQtUserPort(QWidget* owner);

  void ShowMessage(const std::string& text) override;
  // Shows the box and waits for its OK, on the window thread, before returning: the program ends
  // right after.
  void ShowFatal(const std::string& text) override;
  void ShowStatus(const std::string& text) override;
  void ShowHelp(const std::string& topic) override;
  void ShowProgress(bool visible) override;
  void SetProgressModelLine(const std::string& text) override;
  void SetProgressIterationLine(const std::string& text) override;
  void SetProgressBar(int position, int maximum) override;
  bool CancelRequested() override { return cancel_.load(); }

  // Every message given so far, in order (window thread).
  const QStringList& MessagesShown() const { return shown_; }
  // True while a message box is open or waiting.
  bool MessagePending() const { return box_open_ || !pending_.empty(); }

 public slots:
  // The progress window's Cancel command.
  void RequestCancel() { cancel_.store(true); }

 signals:
  void messageQueued(const QString& text);
  void statusChanged(const QString& text);
  void helpRequested(const QString& topic);
  void progressVisibleChanged(bool visible);
  void progressModelLineChanged(const QString& text);
  void progressIterationLineChanged(const QString& text);
  void progressBarChanged(int position, int maximum);

 private slots:
  void Enqueue(const QString& text);

 private:
  void ShowNext();

  QPointer<QWidget> owner_;
  std::atomic<bool> cancel_{false};
  std::deque<QString> pending_;
  QStringList shown_;
  bool box_open_ = false;
};
