/*
 * Shows the program's manual from a Qt compressed help file in a window with contents, index and
 * full-text search tabs beside a page browser. The constructor looks for effsuite.qch through
 * HelpFolders and registers it in a collection kept in the cache folder. Only if that succeeds
 * does it build the panes; otherwise the browser shows the reason. Pages load through the help
 * engine from the qthelp URLs that PageUrl makes. ShowProgramHelp keeps one window per owner and
 * picks the page or tab by topic, and Search holds back a query until the search index is built.
 */
#include "HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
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
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const char* const kCollectionName = "effsuite";
const char* const kNamespace = "org.effsuite.manual";

// A function-local static list, made on first use, of the folders given to AddHelpFolder, newest
// first.
QStringList& AddedFolders() {
  static QStringList folders;
  return folders;
}

// A browser that reads the manual's pages, style sheet and pictures out of the help collection.
class THelpBrowser : public QTextBrowser {
 public:
  // Keeps a reference to the window's engine pointer rather than its value, because the browser is
  // made before SetUpEngine sets that pointer. Links to outside pages are opened outside the
  // window.
  explicit THelpBrowser(QHelpEngine*& engine) : engine_(engine) { setOpenExternalLinks(true); }

  // The manual's pages, style sheets and pictures come as qthelp URLs and are read from the
  // collection. While no engine is set, or for any other scheme, the text browser's own loading is
  // used.
  QVariant loadResource(int type, const QUrl& name) override {
    if (engine_ != nullptr && name.scheme() == "qthelp") return engine_->fileData(name);
    return QTextBrowser::loadResource(type, name);
  }

 private:
  QHelpEngine*& engine_;
};

}  // namespace

// Searched in order: folders added at run time, latest first, then docs/manual two levels above
// the executable's folder, then share/effsuite/help one level above it.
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
  // On failure the tabs stay empty and problem_, set by SetUpEngine, is shown as plain text in the
  // browser.
  if (SetUpEngine()) {
    BuildPanes();
  } else {
    browser_->setPlainText(problem_);
  }
  auto* splitter = new QSplitter;
  splitter->addWidget(tabs_);
  splitter->addWidget(browser_);
  // The browser is the splitter's second widget and takes three parts of any extra width to the
  // tabs' one. 300 and 700 are the starting widths within the 1000-wide window.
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
      // The canonical path is what gets registered. Comparing it with the registered file name
      // below therefore treats the same manual reached through different relative paths as one
      // file.
      manual = QFileInfo(candidate).canonicalFilePath();
      break;
    }
  }
  if (manual.isEmpty()) {
    problem_ = "The manual (" + QString(kCollectionName) +
               ".qch) was not found. Looked in:\n  " + HelpFolders().join("\n  ");
    return false;
  }
  // The collection file is written, so it is kept in a writable cache folder. When the platform
  // gives none, a per-program folder in the temp folder is used instead.
  QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty()) cache = QDir::temp().filePath(program_ + "-cache");
  const QString folder = QDir(cache).filePath("help");
  if (!QDir().mkpath(folder)) {
    problem_ = "The help cannot keep its index in " + folder + ", which cannot be made.";
    return false;
  }
  // The window owns the engine as its QObject parent. The collection is made writable so that
  // registering can change it.
  auto* engine = new QHelpEngine(QDir(folder).filePath(QString(kCollectionName) + ".qhc"), this);
  engine->setReadOnly(false);
  bool ok = engine->setupData();
  // A collection that still points at another manual file (for example one found in a different
  // folder earlier) drops it and registers the one found now. An up-to-date collection is left as
  // it is.
  if (ok && engine->documentationFileName(kNamespace) != manual) {
    if (engine->registeredDocumentations().contains(kNamespace))
      engine->unregisterDocumentation(kNamespace);
    ok = engine->registerDocumentation(manual);
  }
  if (!ok) {
    problem_ = "The manual " + manual + " could not be opened: " + engine->error();
    // engine_ is assigned only on success, so the Show and Search methods, which test it for null,
    // leave the help alone when setup failed.
    delete engine;
    return false;
  }
  engine_ = engine;
  return true;
}

// The tabs are added in the order contents, index, search, which ShowContents (tab 0) and
// ShowSearch (tab 2) rely on.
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
  // An index entry with one page opens it; one with several pages opens the first.
  connect(index, &QHelpIndexWidget::documentActivated, this,
          [this](const QHelpLink& link, const QString&) { Open(link.url); });
  connect(index, &QHelpIndexWidget::documentsActivated, this,
          [this](const QList<QHelpLink>& links, const QString&) {
            if (!links.isEmpty()) Open(links.first().url);
          });
  index_layout->addWidget(index_filter);
  index_layout->addWidget(index);
  tabs_->addTab(index_pane, "Index");

  // The full-text search over every page; the index is built when the window opens.
  QHelpSearchEngine* search = engine_->searchEngine();
  auto* search_pane = new QWidget;
  auto* search_layout = new QVBoxLayout(search_pane);
  search_layout->addWidget(search->queryWidget());
  search_layout->addWidget(search->resultWidget(), 1);
  tabs_->addTab(search_pane, "Search");
  // A query from the query widget goes through Search, so a query typed before the index exists
  // waits in pending_search_.
  connect(search->queryWidget(), &QHelpSearchQueryWidget::search, this,
          [this, search] { Search(search->queryWidget()->searchInput()); });
  connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
          &THelpWindow::Open);
  connect(search, &QHelpSearchEngine::searchingFinished, this, &THelpWindow::searchFinished);
  // When indexing ends, the waiting query, if any, is run once. std::exchange empties
  // pending_search_, so a later indexing run does not repeat it.
  connect(search, &QHelpSearchEngine::indexingFinished, this, [this, search] {
    indexed_ = true;
    if (!pending_search_.isEmpty()) search->search(std::exchange(pending_search_, QString()));
  });
  // Starts building the full-text index. Its finishing signal is connected above, before this
  // call, so the signal cannot be missed.
  search->reindexDocumentation();
}

void THelpWindow::Open(const QUrl& url) { browser_->setSource(url); }

void THelpWindow::ShowContents() {
  if (engine_ != nullptr) {
    tabs_->setCurrentIndex(0);
    Open(PageUrl(program_ + ".html"));
  }
  // The window is shown even without an engine, so the reason set in the constructor can be read.
  show();
  raise();
  activateWindow();
}

void THelpWindow::ShowSearch() {
  if (engine_ != nullptr) {
    tabs_->setCurrentIndex(2);
    // The start page opens only when nothing is shown yet, so a page the reader was on stays open.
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

// The query is also put in the query widget so the search tab shows it. Before indexing finishes,
// only the latest query is kept, and any earlier waiting one is replaced.
void THelpWindow::Search(const QString& words) {
  if (engine_ == nullptr) return;
  engine_->searchEngine()->queryWidget()->setSearchInput(words);
  if (indexed_) {
    engine_->searchEngine()->search(words);
  } else {
    pending_search_ = words;
  }
}

// Returns the URLs of the last finished search, every result from 0 to the engine's result count;
// empty without an engine.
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

// Only a direct child THelpWindow of owner is reused, so each owner has at most one help window,
// parented to it and kept between calls. The Qt::Window flag makes that child a separate top-level
// window. The topics "search" and "help" pick those views; any other value, the empty one
// included, opens the contents.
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
