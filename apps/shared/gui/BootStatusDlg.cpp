/*
 * Builds the non-modal bootstrap progress dialog and wires it to a TQtUserPort. The port's
 * progress signals show or hide the dialog and update its two lines and its bar. Every cancel path
 * (button, Escape, close box) goes through the one cancelRequested signal to
 * TQtUserPort::RequestCancel.
 */
#include "shared/gui/BootStatusDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "bootstrap/BootStatusU.h"
#include "shared/gui/QtUserPort.h"

TBootStatusDlg::TBootStatusDlg(TQtUserPort& port, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Bootstrapping");
  setModal(false);
  model_line_ = new QLabel(TBootStatus::kInitialModelLine);
  iteration_line_ = new QLabel;
  iteration_line_->setMinimumWidth(360);
  bar_ = new QProgressBar;
  bar_->setRange(0, 100);
  bar_->setValue(0);
  cancel_ = new QPushButton("Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(model_line_);
  layout->addWidget(iteration_line_);
  layout->addWidget(bar_);
  layout->addLayout(buttons);

  connect(cancel_, &QPushButton::clicked, this, &TBootStatusDlg::cancelRequested);
  connect(this, &TBootStatusDlg::cancelRequested, &port, &TQtUserPort::RequestCancel);
  // Showing the dialog again re-enables Cancel, which a press during an earlier run disabled.
  connect(&port, &TQtUserPort::progressVisibleChanged, this, [this](bool visible) {
    if (visible) {
      cancel_->setEnabled(true);
      show();
    } else {
      hide();
    }
  });
  connect(&port, &TQtUserPort::progressModelLineChanged, model_line_, &QLabel::setText);
  connect(&port, &TQtUserPort::progressIterationLineChanged, iteration_line_, &QLabel::setText);
  connect(&port, &TQtUserPort::progressBarChanged, this, [this](int position, int maximum) {
    // The range follows each update's maximum, replacing the initial 0 to 100.
    bar_->setRange(0, maximum);
    bar_->setValue(position);
  });
  // A press is seen once: the run stops at its next check.
  connect(this, &TBootStatusDlg::cancelRequested, this, [this] { cancel_->setEnabled(false); });
}

void TBootStatusDlg::reject() { emit cancelRequested(); }

void TBootStatusDlg::closeEvent(QCloseEvent* event) {
  emit cancelRequested();
  // Ignoring the event keeps the window open; only the port's visibility signal hides it.
  event->ignore();
}
