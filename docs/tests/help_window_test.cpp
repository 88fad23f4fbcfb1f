// The help window as the user reaches it, on the offscreen platform: effscope's Help menu opens
// the manual at the program's chapter, the search and the page on the help; the full-text search
// and the index of the built help collection find the measures and indices by their labels.
#include <QAction>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

#include "effscope/gui/MainWindow.h"
#include "shared/gui/HelpWindow.h"

namespace {

QAction* MenuAction(QMainWindow& window, const QString& text) {
  for (QAction* menu : window.menuBar()->actions()) {
    if (menu->menu() == nullptr) continue;
    for (QAction* action : menu->menu()->actions())
      if (action->text() == text) return action;
  }
  return nullptr;
}

bool HasPage(const QList<QUrl>& urls, const QString& page) {
  for (const QUrl& url : urls)
    if (url.path().endsWith("/" + page)) return true;
  return false;
}

}  // namespace

class HelpWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void menuOpensManual();
  void searchFindsLabels_data();
  void searchFindsLabels();
};

void HelpWindowTest::initTestCase() {
  QStandardPaths::setTestModeEnabled(true);
  AddHelpFolder(EFF_MANUAL_DIR);
}

// Each of the three commands opens the one help window where it should; a help window that found
// no manual would show its message instead of the pages.
void HelpWindowTest::menuOpensManual() {
  TMainWindow window;
  window.show();
  for (const char* caption : {"&Contents", "&Search for Help On...", "&How to Use Help"})
    QVERIFY2(MenuAction(window, caption) != nullptr, caption);

  MenuAction(window, "&Contents")->trigger();
  auto* help = window.findChild<THelpWindow*>();
  QVERIFY(help != nullptr);
  QVERIFY2(help->Ready(), qPrintable(help->Problem()));
  QVERIFY(help->isVisible());
  QCOMPARE(help->Tabs()->currentIndex(), 0);
  QCOMPARE(help->Browser()->source(), THelpWindow::PageUrl("effscope.html"));
  QVERIFY(help->Browser()->toPlainText().contains("E4 Input scale efficiency"));

  MenuAction(window, "&How to Use Help")->trigger();
  QCOMPARE(help->Browser()->source(), THelpWindow::PageUrl("help.html"));
  MenuAction(window, "&Search for Help On...")->trigger();
  QCOMPARE(help->Tabs()->tabText(help->Tabs()->currentIndex()), QString("Search"));
  QCOMPARE(window.findChildren<THelpWindow*>().size(), 1);
}

void HelpWindowTest::searchFindsLabels_data() {
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("page");
  QTest::newRow("E4") << "E4" << "measures.html";
  QTest::newRow("Eps3") << "Eps3" << "measures.html";
  QTest::newRow("MF") << "MF" << "prodshift.html";
  QTest::newRow("CorrEst") << "CorrEst" << "bootstrap.html";
  QTest::newRow("P(FH)") << "FH" << "effcompare.html";
}

// The search over the pages and the keyword index both lead to the page that defines the label.
void HelpWindowTest::searchFindsLabels() {
  QFETCH(QString, label);
  QFETCH(QString, page);
  THelpWindow help("effscope");
  QVERIFY2(help.Ready(), qPrintable(help.Problem()));
  QSignalSpy finished(&help, &THelpWindow::searchFinished);
  help.Search(label);
  QVERIFY(finished.wait(60000) || finished.count() > 0);
  QVERIFY2(HasPage(help.SearchHits(), page), qPrintable(label + " not found on " + page));
  QVERIFY2(HasPage(help.IndexLinks(label), page), qPrintable(label + " not in the index"));
}

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
