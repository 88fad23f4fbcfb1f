// The progress window of a bootstrap ("Bootstrapping"), shown without blocking: the model line,
// the iteration line, a bar and "Cancel" (also the Escape key and the window's close box), which
// asks the running core to stop; the window stays open until the run hides it. The progress
// state it shows is bootstrap/BootStatusU.h.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TQtUserPort;

class TBootStatusDlg : public QDialog {
  Q_OBJECT

 public:
  // Follows the progress signals of `port` and gives its Cancel command to it.
  explicit TBootStatusDlg(TQtUserPort& port, QWidget* parent = nullptr);

  QLabel* ModelLine() const { return model_line_; }
  QLabel* IterationLine() const { return iteration_line_; }
  QProgressBar* Bar() const { return bar_; }
  QPushButton* CancelButton() const { return cancel_; }

 signals:
  void cancelRequested();

 public slots:
  // Escape: cancel, not dismiss.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* model_line_;
  QLabel* iteration_line_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};
