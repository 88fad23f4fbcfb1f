#include "shared/gui/QtUserPort.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString BoxTitle() { return QCoreApplication::applicationName(); }

}  // namespace

TQtUserPort::TQtUserPort(QWidget* owner) : QObject(owner), owner_(owner) {
  // Queued even on the window thread: a core action that gives a message finishes first, as
  // the port promises, and the box opens once the window loop runs again.
  connect(this, &TQtUserPort::messageQueued, this, &TQtUserPort::Enqueue, Qt::QueuedConnection);
}

void TQtUserPort::ShowMessage(const std::string& text) { emit messageQueued(Q(text)); }

void TQtUserPort::ShowFatal(const std::string& text) {
  auto show = [this, message = Q(text)] {
    shown_.append(message);
    QMessageBox::critical(owner_, BoxTitle(), message);
  };
  if (QThread::currentThread() == thread())
    show();
  else
    QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
}

void TQtUserPort::ShowStatus(const std::string& text) { emit statusChanged(Q(text)); }

void TQtUserPort::ShowHelp(const std::string& topic) { emit helpRequested(Q(topic)); }

void TQtUserPort::ShowProgress(bool visible) {
  // Showing the progress window clears the flag before the run polls it again.
  if (visible) cancel_.store(false);
  emit progressVisibleChanged(visible);
}

void TQtUserPort::SetProgressModelLine(const std::string& text) {
  emit progressModelLineChanged(Q(text));
}

void TQtUserPort::SetProgressIterationLine(const std::string& text) {
  emit progressIterationLineChanged(Q(text));
}

void TQtUserPort::SetProgressBar(int position, int maximum) {
  emit progressBarChanged(position, maximum);
}

void TQtUserPort::Enqueue(const QString& text) {
  pending_.push_back(text);
  ShowNext();
}

void TQtUserPort::ShowNext() {
  if (box_open_ || pending_.empty()) return;
  const QString text = pending_.front();
  pending_.pop_front();
  shown_.append(text);
  box_open_ = true;
  auto* box = new QMessageBox(QMessageBox::Warning, BoxTitle(), text, QMessageBox::Ok, owner_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [this] {
    box_open_ = false;
    ShowNext();
  });
  box->open();
}
