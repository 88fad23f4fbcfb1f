// The shipped examples' plots drawn by the command lines with --plots, checked for size and
// content: pictures of the right size that are not blank, the axis titles in the SVG text, PDF
// files, and the units' points where their data put them; and the windows' results pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plots/PlotCharts.h"
#include "plots/PlotData.h"
#include "shared/gui/ResultsPane.h"

namespace fs = std::filesystem;

namespace {

QApplication& App() {
  static int argc = 3;
  static char name[] = "plots_tests", option[] = "-platform", platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  static QApplication application(argc, argv);
  return application;
}

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` in `folder` with its output in `tag`.out and `tag`.err; returns its exit code.
int RunIn(const fs::path& folder, const std::string& tag, const std::string& command) {
  const std::string line =
      "cd '" + folder.string() + "' && " + command + " > " + tag + ".out 2> " + tag + ".err";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Non-white pixels of the picture.
int InkedPixels(const QImage& image) {
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).lightness() < 200) ++inked;
  return inked;
}

// Every picture of `stem` in `folder`: a PNG of the plot size with ink on it, an SVG naming the
// axis `titles`, a PDF.
void ExpectPictures(const fs::path& folder, const std::string& stem,
                    const std::vector<std::string>& titles) {
  const QImage png(QString::fromStdString((folder / (stem + ".png")).string()));
  ASSERT_FALSE(png.isNull()) << stem;
  EXPECT_EQ(png.size(), kPlotSize) << stem;
  EXPECT_GT(InkedPixels(png), 5000) << stem;
  const std::string svg = Text(folder / (stem + ".svg"));
  for (const std::string& title : titles)
    EXPECT_NE(svg.find(">" + title + "<"), std::string::npos) << stem << ": " << title;
  const std::string pdf = Text(folder / (stem + ".pdf"));
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u) << stem;
  EXPECT_GT(pdf.size(), 2000u) << stem;
}

// A marker of `series` drawn at each of `points`: the picture's pixel there is the marker's
// colour, not the white of an empty plot.
void ExpectMarkersAt(const TFigure& figure, const QString& series_name,
                     const std::vector<TPoint>& points) {
  std::unique_ptr<QChart> chart = MakeChart(figure);
  QGraphicsScene scene;
  scene.addItem(chart.get());
  chart->resize(kPlotSize);
  QApplication::processEvents();
  QImage image(kPlotSize, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(kPlotSize)),
                 QRectF(QPointF(0, 0), QSizeF(kPlotSize)));
  }
  QAbstractSeries* series = nullptr;
  for (QAbstractSeries* s : chart->series())
    if (s->name() == series_name) series = s;
  ASSERT_NE(series, nullptr) << series_name.toStdString();
  const QColor colour = static_cast<QScatterSeries*>(series)->color();
  for (const TPoint& p : points) {
    const QPoint at = chart->mapToPosition(QPointF(p.x, p.y), series).toPoint();
    ASSERT_TRUE(image.rect().contains(at));
    // The marker's own colour within two pixels of the point (its border and antialiasing aside).
    int nearest = 1000;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const QColor seen = image.pixelColor(at + QPoint(dx, dy));
        nearest = std::min(nearest, std::abs(seen.red() - colour.red()) +
                                        std::abs(seen.green() - colour.green()) +
                                        std::abs(seen.blue() - colour.blue()));
      }
    }
    EXPECT_LT(nearest, 40) << "(" << p.x << ", " << p.y << ") drawn at " << at.x() << ","
                           << at.y();
  }
  scene.removeItem(chart.get());
}

// The unit axis of an interval plot: a repeated name told apart by its place, and beyond 60
// units one name in k, each drawn under its bar.
TEST(IntervalPlot, NamesOnTheUnitAxis) {
  App();
  auto names_of = [](size_t units, const std::vector<std::string>& names) {
    TFigure figure;
    figure.intervals.emplace();
    for (size_t k = 0; k < units; ++k) {
      const double v = 0.5 + 0.001 * static_cast<double>(k);
      figure.intervals->rows.push_back(
          {k < names.size() ? names[k] : "u" + std::to_string(k + 1), v, v, v - 0.1, v + 0.1});
    }
    std::unique_ptr<QChart> chart = MakeChart(figure);
    auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    EXPECT_NE(axis, nullptr);
    int drawn = 0;
    for (QGraphicsItem* item : chart->childItems())
      if (dynamic_cast<QGraphicsSimpleTextItem*>(item) != nullptr) ++drawn;
    EXPECT_EQ(drawn, axis ? axis->categoriesLabels().size() : -1);
    return std::make_pair(axis ? axis->categoriesLabels() : QStringList(),
                          axis ? axis->titleText() : QString());
  };
  const auto [repeated, title] = names_of(3, {"a", "b", "a"});
  EXPECT_EQ(repeated, (QStringList{"a", "b", "a (3)"}));
  EXPECT_EQ(title, "Units sorted by the estimate");
  const auto [sixty, sixty_title] = names_of(60, {});
  EXPECT_EQ(sixty.size(), 60);
  const auto [many, many_title] = names_of(150, {});
  ASSERT_EQ(many.size(), 50);
  EXPECT_EQ(many[1], "u4");
  EXPECT_EQ(many_title, "Units sorted by the estimate (one name in 3 shown)");
}

class ExamplePlots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    App();
    // A folder of this process's own: ctest runs the tests side by side.
    folder_ = fs::temp_directory_path() / ("plots_examples_test_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "farms");
    fs::create_directories(folder_ / "farms without plots");
    fs::create_directories(folder_ / "tmp");
    const std::string examples = EXAMPLES_DIR;
    // As a batch job runs them: no runtime folder from a desktop session, and a temporary
    // folder of the test's own to see what the drawing leaves behind.
    const std::string batch = "env -u XDG_RUNTIME_DIR TMPDIR='" + (folder_ / "tmp").string() + "' ";
    // The hospitals with one input and one output, bootstrapped.
    effscope_code_ = RunIn(folder_, "effscope",
                           batch + "'" + EFFSCOPE_EXE + "' run '" + examples +
                               "/hospitals.csv' --input doctors- --output inpatients+ "
                               "--exclude nurses- --exclude beds- --exclude "
                               "outpatients+ --exclude region --measures E1,E3 "
                               "--bootstrap --iterations 100 --seed 2025 --plots plots");
    const std::string prodshift =
        batch + "'" + PRODSHIFT_EXE + "' run '" + examples + "/farms/farms2019.csv' '" + examples +
        "/farms/farms2020.csv' '" + examples +
        "/farms/farms2021.csv' --exclude region --decomposition main,scale";
    prodshift_code_ = RunIn(folder_ / "farms", "prodshift", prodshift + " --plots plots");
    RunIn(folder_ / "farms without plots", "prodshift", prodshift);
    effcompare_code_ =
        RunIn(folder_, "effcompare",
              batch + "'" + EFFCOMPARE_EXE + "' run '" + examples + "/scores.csv' --plots plots");
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  static std::vector<std::string> Listed(const fs::path& folder, const std::string& tag) {
    std::vector<std::string> files;
    std::istringstream lines(Text(folder / (tag + ".out")));
    for (std::string line; std::getline(lines, line);) files.push_back(line);
    return files;
  }

  static inline fs::path folder_;
  static inline int effscope_code_ = -1, prodshift_code_ = -1, effcompare_code_ = -1;
};

TEST_F(ExamplePlots, EffscopeDistributionsFrontiersAndIntervals) {
  ASSERT_EQ(effscope_code_, 0) << Text(folder_ / "effscope.err");
  const fs::path plots = folder_ / "plots";
  ExpectPictures(plots, "distribution E1", {"E1", "Density"});
  ExpectPictures(plots, "distribution E3", {"E3", "Density"});
  ExpectPictures(plots, "frontier", {"doctors- (input)", "inpatients+ (output)"});
  ExpectPictures(plots, "intervals E1", {"Units sorted by the estimate", "E1"});
  // The plots are listed with the files the run wrote.
  const std::vector<std::string> listed = Listed(folder_, "effscope");
  EXPECT_NE(std::find(listed.begin(), listed.end(), "plots/frontier.svg"), listed.end());

  // The units stand where their data put them: St Anne has 52.4 doctors and 2861 inpatients.
  const std::vector<TFigure> figures = EffscopeFigures(folder_.string(), listed);
  auto frontier = std::find_if(figures.begin(), figures.end(),
                               [](const TFigure& f) { return f.frontier.has_value(); });
  ASSERT_NE(frontier, figures.end());
  ASSERT_EQ(frontier->frontier->units.size(), 22u);
  EXPECT_DOUBLE_EQ(frontier->frontier->units[0].x, 52.4);
  EXPECT_DOUBLE_EQ(frontier->frontier->units[0].y, 2861);
  ExpectMarkersAt(*frontier, "Units", frontier->frontier->units);
  auto intervals = std::find_if(figures.begin(), figures.end(), [](const TFigure& f) {
    return f.intervals && f.intervals->quantity == "E1";
  });
  ASSERT_NE(intervals, figures.end());
  EXPECT_EQ(intervals->intervals->rows.size(), 22u);
  // Each bar is named on the unit axis, in the figure's order (by the estimate).
  std::unique_ptr<QChart> chart = MakeChart(*intervals);
  auto* units = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
  ASSERT_NE(units, nullptr);
  const QStringList labels = units->categoriesLabels();
  ASSERT_EQ(labels.size(), 22);
  for (int k = 0; k < 22; ++k) {
    EXPECT_EQ(labels[k].toStdString(), intervals->intervals->rows[k].unit);
    EXPECT_EQ(units->endValue(labels[k]), k + 1);
  }
  const std::string svg = Text(plots / "intervals E1.svg");
  EXPECT_NE(svg.find(">" + intervals->intervals->rows[0].unit + "<"), std::string::npos);
}

TEST_F(ExamplePlots, ProdshiftMalmquistComponents) {
  ASSERT_EQ(prodshift_code_, 0) << Text(folder_ / "farms" / "prodshift.err");
  ExpectPictures(folder_ / "farms" / "plots", "malmquist panel",
                 {"Pair of periods", "Geometric mean over the units", "19-20", "MC", "MS"});
  const std::vector<TFigure> figures =
      ProdshiftFigures((folder_ / "farms").string(), Listed(folder_ / "farms", "prodshift"));
  ASSERT_FALSE(figures.empty());
  const TMalmquistFigure& f = *figures[0].malmquist;
  ASSERT_EQ(f.components.size(), 5u);
  // M = MC x MF unit by unit, so their geometric means multiply too.
  for (size_t k = 0; k < f.pairs.size(); ++k)
    EXPECT_NEAR(f.components[0].geomean[k], f.components[1].geomean[k] * f.components[2].geomean[k],
                1e-9);
  std::vector<TPoint> points;
  for (size_t k = 0; k < f.pairs.size(); ++k)
    points.push_back({static_cast<double>(k) - 0.3, f.components[0].geomean[k]});
  ExpectMarkersAt(figures[0], "M", points);
}

TEST_F(ExamplePlots, EffcompareDistributionFunctions) {
  ASSERT_EQ(effcompare_code_, 0) << Text(folder_ / "effcompare.err");
  ExpectPictures(folder_ / "plots", "ecdf E1vrs E1crs",
                 {"Score", "Empirical distribution function", "KS distance D = 0.1818 at 0.8802"});
  // The probability axis ends just above 1, not at the next nice number.
  const std::vector<TFigure> figures = EffcompareFigures(EXAMPLES_DIR "/scores.csv");
  ASSERT_FALSE(figures.empty());
  std::unique_ptr<QChart> chart = MakeChart(figures[0]);
  const auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->min(), 0);
  EXPECT_GE(axis->max(), 1);
  EXPECT_LE(axis->max(), 1.1);
}

// Drawing the plots adds nothing to what a run says on stderr (no complaint of the window
// toolkit about its runtime folder) and leaves nothing in the temporary folder.
TEST_F(ExamplePlots, PlotsWriteNothingUnexpectedOnStderr) {
  ASSERT_EQ(effcompare_code_, 0);
  EXPECT_EQ(Text(folder_ / "effcompare.err"), "");
  ASSERT_EQ(prodshift_code_, 0);
  const std::string plain = Text(folder_ / "farms without plots" / "prodshift.err");
  EXPECT_NE(plain, "");
  EXPECT_EQ(Text(folder_ / "farms" / "prodshift.err"), plain);
  EXPECT_EQ(Text(folder_ / "effscope.err").find("XDG_RUNTIME_DIR"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(folder_ / "tmp"));
}

// The results pane: the files listed, the summary previewed as a table, the folder opened, the
// plots shown and exported.
TEST_F(ExamplePlots, ResultsPaneShowsFilesTablePlotsAndExports) {
  ASSERT_EQ(effscope_code_, 0);
  const QString folder = QString::fromStdString(folder_.string());
  QStringList written;
  std::vector<std::string> listed;
  for (const std::string& file : Listed(folder_, "effscope")) {
    if (file.rfind("plots/", 0) == 0) continue;
    listed.push_back(file);
    written << QString::fromStdString((folder_ / file).string());
  }
  TResultsPane pane;
  ShowRunResults(&pane, folder, written,
                 [&](const std::string& f) { return EffscopeFigures(f, listed); });
  EXPECT_EQ(pane.FilesList()->count(), written.size());
  EXPECT_TRUE(pane.PreviewCaption()->text().startsWith(
      "hospitals Summary vrs inputsaving results.csv: 22 units by 2 measures"));
  // The summary's measures table: units by the measures chosen, then its descriptive rows.
  ASSERT_GT(pane.Preview()->rowCount(), 22);
  ASSERT_EQ(pane.Preview()->columnCount(), 2);
  EXPECT_EQ(pane.Preview()->horizontalHeaderItem(0)->text(), "E1");
  EXPECT_EQ(pane.Preview()->horizontalHeaderItem(1)->text(), "E3");
  EXPECT_EQ(pane.Preview()->verticalHeaderItem(0)->text(), "St Anne");
  EXPECT_EQ(pane.Preview()->verticalHeaderItem(22)->text(), "Mean");
  EXPECT_EQ(pane.TableAndFiles()->currentIndex(), TResultsPane::kTableTab);
  EXPECT_EQ(pane.PlotChoice()->count(), static_cast<int>(pane.Figures().size()));
  EXPECT_GE(pane.PlotChoice()->count(), 5);
  ASSERT_NE(pane.ChartView()->chart(), nullptr);
  EXPECT_EQ(pane.ChartView()->chart()->title().toStdString(), pane.Figures()[0].title);

  QUrl opened;
  pane.SetFolderOpener([&](const QUrl& url) { opened = url; });
  pane.OpenFolderButton()->click();
  EXPECT_EQ(opened, QUrl::fromLocalFile(folder));

  pane.PlotChoice()->setCurrentIndex(pane.PlotChoice()->count() - 1);
  EXPECT_EQ(pane.ChartView()->chart()->title().toStdString(), pane.Figures().back().title);
  for (const char* suffix : {".png", ".svg", ".pdf"}) {
    const QString path = folder + "/exported" + suffix;
    pane.SetSaveChooser([&](const QString& suggested) {
      EXPECT_TRUE(suggested.startsWith(folder));
      return path;
    });
    pane.ExportButton()->click();
    EXPECT_GT(QFile(path).size(), 1000) << suffix;
  }
  // A name the export cannot draw is refused.
  EXPECT_FALSE(pane.ExportShown(folder + "/exported.bmp"));
}

}  // namespace
