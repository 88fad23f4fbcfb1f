// The frame every program's main window stands in: the window's message port (installed on the
// window's thread and handed to the program's runs), the status line it feeds, the Help menu with
// its About box, the worker a run goes on, and a close refused while a run is going. A program's
// window adds its own settings, files and run on top.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

#include "shared/gui/WindowRun.h"

class QAction;
class QCloseEvent;
class QDockWidget;
class TQtUserPort;
class TScopedUserPort;

class TProgramWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `program` names the help and the About box; `about` is the About box's text below the line
  // with the program's name and version (rich text).
  TProgramWindow(const QString& program, const QString& about, QWidget* parent = nullptr);
  // Waits for a run that is going.
  ~TProgramWindow() override;

  bool Running() const { return worker_.Running(); }
  TQtUserPort& Port() const { return *port_; }
  QString StatusText() const;

 public slots:
  // "About <program>": the name and version, then the program's text.
  void ShowAbout();

 protected:
  // The Help menu: "&Contents", "&Search for Help On...", "&How to Use Help" and "&About...";
  // returns the About action.
  QAction* AddHelpMenu();
  // The window's body: `settings` and `choices` side by side (`settings_width` and
  // `choices_width` pixels wide at first, 3 : 2 as the window grows), the results below them in a
  // dock whose height the user sets by dragging the line between them. Returns the dock.
  QDockWidget* LayOut(QWidget* settings, int settings_width, QWidget* choices, QWidget* results,
                      int choices_width = 560);
  // Opens the window at 1350 x 720 where the screen has room (smaller where it has not), with
  // `results` taking two fifths of the height.
  void FitToScreen(QDockWidget* results);
  // While a run is going the window stays open and the status line says why.
  void closeEvent(QCloseEvent* event) override;

  TWorkerRun worker_;

 private:
  QString program_;
  QString about_;
  TQtUserPort* port_ = nullptr;
  std::unique_ptr<TScopedUserPort> port_scope_;
};
