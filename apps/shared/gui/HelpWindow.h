// The programs' help window: the suite's manual from its Qt help collection, with the contents,
// the keyword index and the full-text search of QHelpEngine beside a browser of the pages.
//
// The manual ("effsuite.qch") is looked for beside the program: in the build tree
// (BUILD/docs/manual, two folders above the program) and in an installation
// (PREFIX/share/effsuite/help, beside the bin folder). The window reads the manual through a
// collection of its own, with the search index, in the user's cache folder, so an installation
// may be read-only. Each version of the programs and each manual (by its place and contents) has
// a collection of its own there, made once, whole, in a scratch folder and then renamed into
// place: programs (and build trees) that open their help at the same moment never change a
// collection another one reads.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QUrl>

class QHelpEngine;
class QLabel;
class QTabWidget;
class QTextBrowser;

class THelpWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `program` names the window ("effscope help") and the page "Contents" opens (program.html).
  explicit THelpWindow(const QString& program, QWidget* parent = nullptr);
  ~THelpWindow() override;

  // False when no manual was found or it could not be registered; Problem() says why, and the
  // browser shows it.
  bool Ready() const { return engine_ != nullptr; }
  const QString& Problem() const { return problem_; }

  // The Help menu's commands: the contents with the program's page, the search field, and the
  // page on using the help.
  void ShowContents();
  void ShowSearch();
  void ShowHowToUse();

  // A full-text search for `words`, as typed into the search field; `searchFinished` follows.
  void Search(const QString& words);
  // The pages the last search found, best first.
  QList<QUrl> SearchHits() const;
  // The index's entries that start with `keyword`, with the page each opens.
  QList<QUrl> IndexLinks(const QString& keyword) const;

  void Open(const QUrl& url);
  QTextBrowser* Browser() const { return browser_; }
  QTabWidget* Tabs() const { return tabs_; }
  QHelpEngine* Engine() const { return engine_; }

  // The manual's address of a page of it ("measures.html").
  static QUrl PageUrl(const QString& page);

 signals:
  void searchFinished(int hits);

 private:
  bool SetUpEngine();
  // The folder of the collection for `manual`, made when it is missing; empty with problem_ set
  // when it cannot be made.
  QString CollectionFolder(const QString& manual);
  void BuildPanes();

  QString program_;
  QString problem_;
  QHelpEngine* engine_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  QTabWidget* tabs_ = nullptr;
};

// The folders looked in for the manual, first match wins: those added by AddHelpFolder, then the
// build tree's and the installation's beside the running program.
QStringList HelpFolders();
// Adds a folder to look in first (the tests' build tree). Call before any help window opens.
void AddHelpFolder(const QString& folder);

// The Help menu's command `topic` for the window `owner`: "" the contents, "search" the search,
// "help" how to use the help. Opens `owner`'s help window (made on first use) and returns it.
THelpWindow* ShowProgramHelp(QWidget* owner, const QString& program, const QString& topic);
