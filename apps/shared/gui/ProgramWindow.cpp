/*
 * Builds the frame every program's main window shares. The constructor makes the message port and
 * sends its status text to the status line and its help requests to the program's help window. The
 * Help menu goes through the same port, so its commands and a core's requests take one path.
 * FitToScreen sizes the dock that LayOut returns. A close is refused while the worker runs, and
 * the destructor waits for it.
 */
#include "shared/gui/ProgramWindow.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>

#include "dmatrix/UserPort.h"
#include "shared/gui/HelpWindow.h"
#include "shared/gui/QtUserPort.h"

#ifndef EFF_VERSION
#define EFF_VERSION "unknown"
#endif

TProgramWindow::TProgramWindow(const QString& program, const QString& about, QWidget* parent)
    : QMainWindow(parent), program_(program), about_(about) {
  port_ = new TQtUserPort(this);
  // Kept in a member, so the scope ends with the window's members, before QObject deletes the port
  // as the window's child.
  port_scope_ = std::make_unique<TScopedUserPort>(port_);
  connect(port_, &TQtUserPort::statusChanged, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  connect(port_, &TQtUserPort::helpRequested, this,
          [this](const QString& topic) { ShowProgramHelp(this, program_, topic); });
}

// The run's thread ends before the port and widgets it reports to are destroyed.
TProgramWindow::~TProgramWindow() { worker_.Wait(); }

QString TProgramWindow::StatusText() const { return statusBar()->currentMessage(); }

void TProgramWindow::ShowAbout() {
  OpenInformation(this, "About " + program_,
                  QString("<b>%1</b> version %2<br><br>").arg(program_, EFF_VERSION) + about_);
}

QAction* TProgramWindow::AddHelpMenu() {
  QMenu* help = menuBar()->addMenu("&Help");
  // ShowHelp emits helpRequested, which the constructor connects to ShowProgramHelp; the empty
  // topic opens the contents.
  help->addAction("&Contents", this, [this] { port_->ShowHelp(""); });
  help->addAction("&Search for Help On...", this, [this] { port_->ShowHelp("search"); });
  help->addAction("&How to Use Help", this, [this] { port_->ShowHelp("help"); });
  help->addSeparator();
  return help->addAction("&About...", this, &TProgramWindow::ShowAbout);
}

QDockWidget* TProgramWindow::LayOut(QWidget* settings, int settings_width, QWidget* choices,
                                    QWidget* results, int choices_width) {
  auto* splitter = new QSplitter;
  splitter->addWidget(settings);
  splitter->addWidget(choices);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  // For example, widths of 790 and 560 open as given, and extra width is then shared 3 : 2.
  splitter->setSizes({settings_width, choices_width});
  splitter->setChildrenCollapsible(false);
  setCentralWidget(splitter);
  auto* dock = new QDockWidget("Results");
  dock->setObjectName("results");
  dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  dock->setWidget(results);
  addDockWidget(Qt::BottomDockWidgetArea, dock);
  return dock;
}

void TProgramWindow::FitToScreen(QDockWidget* results) {
  const QSize size = FittedWindowSize(this, QSize(1350, 720));
  resize(size);
  // The dock gets two fifths of the fitted height: 288 pixels when the height is 720.
  resizeDocks({results}, {size.height() * 2 / 5}, Qt::Vertical);
}

void TProgramWindow::closeEvent(QCloseEvent* event) {
  if (Running()) {
    statusBar()->showMessage("A run is going: wait for it to end, or cancel its bootstrap");
    // Ignoring the event keeps the window open, so a run's thread never loses its window.
    event->ignore();
    return;
  }
  event->accept();
}
