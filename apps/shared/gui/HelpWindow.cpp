#include "shared/gui/HelpWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace {

const char* const kCollectionName = "effsuite";
const char* const kNamespace = "org.effsuite.manual";

#ifndef EFF_VERSION
#define EFF_VERSION "unknown"
#endif

// The name of the collection folder of a manual: a digest of its path and its contents, so that
// another build tree's manual, or a rebuilt one, gets a collection of its own.
QString ManualKey(const QString& manual) {
  QCryptographicHash digest(QCryptographicHash::Sha256);
  digest.addData(manual.toUtf8());
  digest.addData(QByteArrayView("\0", 1));
  QFile file(manual);
  if (file.open(QIODevice::ReadOnly)) digest.addData(&file);
  return QString::fromLatin1(digest.result().toHex().left(24));
}

// Registers `manual` into a new collection `collection` and builds its search index; false with
// `problem` set when it fails.
bool MakeCollection(const QString& collection, const QString& manual, QString& problem) {
  QHelpEngine engine(collection);
  engine.setReadOnly(false);
  // Set up again after the registration, so that no setup is left to start an indexing of its
  // own once the search engine exists.
  if (!engine.setupData() || !engine.registerDocumentation(manual) || !engine.setupData()) {
    problem = "The manual " + manual + " could not be opened: " + engine.error();
    return false;
  }
  // The index is built on a thread of the search engine's; a collection without it is not put
  // in place. The engine may start an indexing of its own besides the one asked for: the index
  // is complete once every indexing started has finished and none follows for a moment.
  QHelpSearchEngine* search = engine.searchEngine();
  QEventLoop indexing;
  QTimer quiet;
  quiet.setSingleShot(true);
  QObject::connect(&quiet, &QTimer::timeout, &indexing, &QEventLoop::quit);
  int running = 0;
  bool indexed = false;
  QObject::connect(search, &QHelpSearchEngine::indexingStarted, &indexing, [&] {
    ++running;
    quiet.stop();
  });
  QObject::connect(search, &QHelpSearchEngine::indexingFinished, &indexing, [&] {
    indexed = true;
    if (--running <= 0) quiet.start(std::chrono::milliseconds(500));
  });
  QTimer::singleShot(std::chrono::minutes(2), &indexing, [&] {
    indexed = false;
    indexing.quit();
  });
  search->reindexDocumentation();
  indexing.exec();
  if (!indexed) problem = "The search index of the manual " + manual + " could not be built.";
  return indexed;
}

QStringList& AddedFolders() {
  static QStringList folders;
  return folders;
}

// A browser that reads the manual's pages, style sheet and pictures out of the help collection.
class THelpBrowser : public QTextBrowser {
 public:
  explicit THelpBrowser(QHelpEngine*& engine) : engine_(engine) { setOpenExternalLinks(true); }

  QVariant loadResource(int type, const QUrl& name) override {
    if (engine_ != nullptr && name.scheme() == "qthelp") return engine_->fileData(name);
    return QTextBrowser::loadResource(type, name);
  }

 private:
  QHelpEngine*& engine_;
};

}  // namespace

QStringList HelpFolders() {
  QStringList folders = AddedFolders();
  const QString program_dir = QCoreApplication::applicationDirPath();
  folders << QDir(program_dir).filePath("../../docs/manual")
          << QDir(program_dir).filePath("../share/effsuite/help");
  return folders;
}

void AddHelpFolder(const QString& folder) { AddedFolders().prepend(folder); }

QUrl THelpWindow::PageUrl(const QString& page) {
  return QUrl(QString("qthelp://%1/doc/%2").arg(kNamespace, page));
}

THelpWindow::THelpWindow(const QString& program, QWidget* parent)
    : QMainWindow(parent), program_(program) {
  setWindowTitle(program + " help");
  browser_ = new THelpBrowser(engine_);
  tabs_ = new QTabWidget;
  if (SetUpEngine()) {
    BuildPanes();
  } else {
    browser_->setPlainText(problem_);
  }
  auto* splitter = new QSplitter;
  splitter->addWidget(tabs_);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({300, 700});
  setCentralWidget(splitter);
  resize(1000, 700);
}

THelpWindow::~THelpWindow() = default;

// Registers the manual found into the window's own collection in the cache folder.
bool THelpWindow::SetUpEngine() {
  QString manual;
  for (const QString& folder : HelpFolders()) {
    const QString candidate = QDir(folder).filePath(QString(kCollectionName) + ".qch");
    if (QFileInfo::exists(candidate)) {
      manual = QFileInfo(candidate).canonicalFilePath();
      break;
    }
  }
  if (manual.isEmpty()) {
    problem_ = "The manual (" + QString(kCollectionName) + ".qch) was not found. Looked in:\n  " +
               HelpFolders().join("\n  ");
    return false;
  }
  const QString folder = CollectionFolder(manual);
  if (folder.isEmpty()) return false;
  auto* engine = new QHelpEngine(QDir(folder).filePath(QString(kCollectionName) + ".qhc"), this);
  // The collection is complete, with its search index: nothing is written to it any more.
  engine->setReadOnly(true);
  if (!engine->setupData() || engine->documentationFileName(kNamespace) != manual) {
    problem_ = "The manual " + manual + " could not be opened: " + engine->error();
    delete engine;
    return false;
  }
  engine_ = engine;
  return true;
}

QString THelpWindow::CollectionFolder(const QString& manual) {
  QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty()) cache = QDir::temp().filePath(program_ + "-cache");
  const QString versions = QDir(cache).filePath(QString("help/") + EFF_VERSION);
  const QString folder = QDir(versions).filePath(ManualKey(manual));
  if (QFileInfo::exists(QDir(folder).filePath(QString(kCollectionName) + ".qhc"))) return folder;
  if (!QDir().mkpath(versions)) {
    problem_ = "The help cannot keep its index in " + versions + ", which cannot be made.";
    return QString();
  }
  // Made whole in a scratch folder beside its place, then renamed into place in one step. When
  // another program put its own there first, that one is used and this one goes.
  QTemporaryDir scratch(QDir(versions).filePath("making-XXXXXX"));
  if (!scratch.isValid()) {
    problem_ = "The help cannot keep its index in " + versions + ": " + scratch.errorString();
    return QString();
  }
  if (!MakeCollection(QDir(scratch.path()).filePath(QString(kCollectionName) + ".qhc"), manual,
                      problem_))
    return QString();
  if (QDir().rename(scratch.path(), folder)) {
    scratch.setAutoRemove(false);
  } else if (!QFileInfo::exists(QDir(folder).filePath(QString(kCollectionName) + ".qhc"))) {
    problem_ = "The help cannot keep its index in " + folder + ", which cannot be made.";
    return QString();
  }
  return folder;
}

void THelpWindow::BuildPanes() {
  QHelpContentWidget* contents = engine_->contentWidget();
  connect(contents, &QHelpContentWidget::linkActivated, this, &THelpWindow::Open);
  tabs_->addTab(contents, "Contents");

  // The index: a field that narrows the list to the entries starting with what is typed.
  auto* index_pane = new QWidget;
  auto* index_layout = new QVBoxLayout(index_pane);
  auto* index_filter = new QLineEdit;
  index_filter->setPlaceholderText("Look for (E4, MF, Slacks, ...)");
  index_filter->setObjectName("indexFilter");
  QHelpIndexWidget* index = engine_->indexWidget();
  connect(index_filter, &QLineEdit::textChanged, index,
          [index](const QString& text) { index->filterIndices(text); });
  connect(index_filter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
  connect(index, &QHelpIndexWidget::documentActivated, this,
          [this](const QHelpLink& link, const QString&) { Open(link.url); });
  connect(index, &QHelpIndexWidget::documentsActivated, this,
          [this](const QList<QHelpLink>& links, const QString&) {
            if (!links.isEmpty()) Open(links.first().url);
          });
  index_layout->addWidget(index_filter);
  index_layout->addWidget(index);
  tabs_->addTab(index_pane, "Index");

  // The full-text search over every page, with the index the collection was made with.
  QHelpSearchEngine* search = engine_->searchEngine();
  auto* search_pane = new QWidget;
  auto* search_layout = new QVBoxLayout(search_pane);
  search_layout->addWidget(search->queryWidget());
  search_layout->addWidget(search->resultWidget(), 1);
  tabs_->addTab(search_pane, "Search");
  connect(search->queryWidget(), &QHelpSearchQueryWidget::search, this,
          [this, search] { Search(search->queryWidget()->searchInput()); });
  connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
          &THelpWindow::Open);
  connect(search, &QHelpSearchEngine::searchingFinished, this, &THelpWindow::searchFinished);
}

void THelpWindow::Open(const QUrl& url) { browser_->setSource(url); }

void THelpWindow::ShowContents() {
  if (engine_ != nullptr) {
    tabs_->setCurrentIndex(0);
    Open(PageUrl(program_ + ".html"));
  }
  show();
  raise();
  activateWindow();
}

void THelpWindow::ShowSearch() {
  if (engine_ != nullptr) {
    tabs_->setCurrentIndex(2);
    if (browser_->source().isEmpty()) Open(PageUrl(program_ + ".html"));
    engine_->searchEngine()->queryWidget()->setFocus();
  }
  show();
  raise();
  activateWindow();
}

void THelpWindow::ShowHowToUse() {
  if (engine_ != nullptr) Open(PageUrl("help.html"));
  show();
  raise();
  activateWindow();
}

void THelpWindow::Search(const QString& words) {
  if (engine_ == nullptr) return;
  engine_->searchEngine()->queryWidget()->setSearchInput(words);
  engine_->searchEngine()->search(words);
}

QList<QUrl> THelpWindow::SearchHits() const {
  QList<QUrl> hits;
  if (engine_ == nullptr) return hits;
  const QHelpSearchEngine* search = engine_->searchEngine();
  for (const QHelpSearchResult& result : search->searchResults(0, search->searchResultCount()))
    hits << result.url();
  return hits;
}

QList<QUrl> THelpWindow::IndexLinks(const QString& keyword) const {
  QList<QUrl> links;
  if (engine_ == nullptr) return links;
  for (const QHelpLink& link : engine_->documentsForKeyword(keyword)) links << link.url;
  return links;
}

THelpWindow* ShowProgramHelp(QWidget* owner, const QString& program, const QString& topic) {
  auto* window = owner->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (window == nullptr) {
    window = new THelpWindow(program, owner);
    window->setWindowFlag(Qt::Window);
  }
  if (topic == "search") {
    window->ShowSearch();
  } else if (topic == "help") {
    window->ShowHowToUse();
  } else {
    window->ShowContents();
  }
  return window;
}
