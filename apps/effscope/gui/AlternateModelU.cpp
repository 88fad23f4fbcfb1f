/*
 * Builds the non-modal test window: a model frame bound to the program's alternate model, with
 * fixed and disabled choices of method and statistic, a test button and a list of written files.
 * The button only emits testRequested, so the test runs wherever that signal is connected. Refresh
 * comes before each showing: it calls OpenTest on the program, redraws the frame, locks the
 * group-by boxes again and clears the file list. ShowFiles fills that list after a test, and
 * SetRunning locks the panel while one runs.
 */
#include "effscope/gui/AlternateModelU.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "effscope/gui/ModelFrameWidget.h"

TAlternateModelForm::TAlternateModelForm(TDeaProgram& program, QWidget* parent)
    : QDialog(parent), program_(program) {
  setModal(false);
  frame_ = new TModelFrameWidget(program_.AlternateModel);
  // The alternate model always works on the main model's data.
  frame_->DataFileButton()->setEnabled(false);
  auto* alternate = new QGroupBox(QString::fromStdString(program_.AlternateModel.Title()));
  auto* alternate_layout = new QVBoxLayout(alternate);
  alternate_layout->addWidget(frame_);

  // The method and the statistic are fixed: the bootstrap, and S2.
  auto* method = new QGroupBox("Test method, Banker, T-test, bootstrap");
  auto* method_layout = new QVBoxLayout(method);
  auto* bootstrap = new QRadioButton("Bootstrap under the main model (Statistics / Bootstrap)");
  bootstrap->setChecked(true);
  bootstrap->setEnabled(false);
  method_layout->addWidget(bootstrap);
  auto* statistic = new QGroupBox("Test statistic S1 etc");
  auto* statistic_layout = new QVBoxLayout(statistic);
  auto* s2 = new QRadioButton("S2 = main model efficiency / alternate model efficiency");
  s2->setChecked(true);
  s2->setEnabled(false);
  statistic_layout->addWidget(s2);

  test_button_ = new QPushButton("Test against H0: Main model");
  test_button_->setDefault(true);
  // The dialog runs nothing itself; the click is only passed on as testRequested.
  connect(test_button_, &QPushButton::clicked, this, &TAlternateModelForm::testRequested);
  files_ = new QListWidget;
  files_->setToolTip("The files the last test wrote");

  auto* side = new QVBoxLayout;
  side->addWidget(method);
  side->addWidget(statistic);
  side->addWidget(test_button_);
  side->addWidget(new QLabel("Files written"));
  side->addWidget(files_, 1);

  panel_ = new QWidget;
  auto* layout = new QHBoxLayout(panel_);
  layout->addWidget(alternate, 3);
  layout->addLayout(side, 2);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel_);
  resize(1100, 560);
}

void TAlternateModelForm::Refresh() {
  program_.OpenTest();
  frame_->Refresh();
  // Group by belongs to the main model: the test's groups are the main model's.
  for (int row = 0; row < frame_->Grid()->rowCount(); ++row)
    if (QCheckBox* box = frame_->GroupByBox(row)) box->setEnabled(false);
  // A fresh copy has not been tested yet, so the files of the previous test are dropped.
  files_->clear();
  const std::string& name = program_.MainModel.ModelName;
  // A main model with an empty ModelName gives the title "Test of Untitled".
  setWindowTitle(QString::fromStdString("Test of " + (name.empty() ? "Untitled" : name)));
}

void TAlternateModelForm::ShowFiles(const QStringList& files) {
  files_->clear();
  files_->addItems(files);
}

// Only the inner panel is disabled, not the dialog, so the window can still be moved or closed
// during a test.
void TAlternateModelForm::SetRunning(bool running) { panel_->setEnabled(!running); }
