/*
 * Turns a TFigure into a Qt chart and writes it as PNG, SVG or PDF. MakeChart styles a QChart and
 * passes it to the builder for each filled optional of the figure. Each builder adds its axes
 * first, through AddAxis or a category axis, and then its series through Attach, which binds a
 * series to every axis present at that moment. ExportChart picks a paint device by the file suffix
 * and calls Render, which lends the chart to a temporary scene, lets pending events settle its
 * layout, paints it, and takes it back. WriteFigures repeats this for each figure and each of the
 * three suffixes.
 */
#include "plots/PlotCharts.h"

#include <QApplication>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "dmatrix/UserPort.h"

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

const QColor kBlue("#1f5f8b"), kOrange("#d9822b"), kGreen("#2e7d32"), kRed("#c62828"),
    kGrey("#6b6b6b"), kPurple("#6a3d9a");

// Makes a value axis and adds it to the chart; the caller's series must be attached afterwards to
// use it.
QValueAxis* AddAxis(QChart& chart, Qt::Alignment side, const QString& title, double low,
                    double high, bool nice = true) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  // Six significant digits: 10000 reads as such, not as 1e+04.
  axis->setLabelFormat("%.6g");
  // A range whose high end is not above its low end becomes one unit wide: 0 to 0 turns into 0 to
  // 1.
  if (!(high > low)) high = low + 1;
  axis->setRange(low, high);
  // With nice numbers on, Qt may widen the range to round tick values, so the axis can reach past
  // `high`.
  if (nice) axis->applyNiceNumbers();
  chart.addAxis(axis, side);
  return axis;
}

// Series are bound only to the axes already on the chart, so every chart builder adds all its axes
// before its first series; hiding the markers keeps per-unit bars out of the legend.
void Attach(QChart& chart, QAbstractSeries* series, bool in_legend = true) {
  chart.addSeries(series);
  for (QAbstractAxis* axis : chart.axes()) series->attachAxis(axis);
  if (!in_legend)
    for (QLegendMarker* marker : chart.legend()->markers(series)) marker->setVisible(false);
}

// The series is owned by the chart once Attach has added it.
QLineSeries* Line(const QString& name, const QColor& color, double width,
                  Qt::PenStyle style = Qt::SolidLine) {
  auto* series = new QLineSeries;
  series->setName(name);
  QPen pen(color, width);
  pen.setStyle(style);
  series->setPen(pen);
  return series;
}

QScatterSeries* Points(const QString& name, const QColor& color, double size) {
  auto* series = new QScatterSeries;
  series->setName(name);
  series->setColor(color);
  // The marker's border is a darker shade of its fill.
  series->setBorderColor(color.darker(130));
  series->setMarkerSize(size);
  return series;
}

// Reads front() and back() of bin_edges and curve_x, so both must be non-empty; MakeDistribution
// fills them whenever it has values. bin_density holds one entry per bin, one fewer than the
// edges.
void DistributionChart(QChart& chart, const TDistributionFigure& f) {
  double y_max = 0;
  for (double d : f.bin_density) y_max = std::max(y_max, d);
  for (double d : f.curve_density) y_max = std::max(y_max, d);
  const double x_low = std::min(f.bin_edges.front(), f.curve_x.front());
  const double x_high = std::max(f.bin_edges.back(), f.curve_x.back());
  AddAxis(chart, Qt::AlignBottom, Q(f.measure), x_low, x_high);
  // Ten percent of headroom above the tallest bar or curve point.
  AddAxis(chart, Qt::AlignLeft, "Density", 0, y_max * 1.1);
  auto* outline = Line("", kBlue, 1);
  auto* base = new QLineSeries;
  // The outline climbs in steps: each bin gives two points at its density, one at each edge. Edges
  // 0, 1, 2 with densities 0.3 and 0.7 give (0,0.3), (1,0.3), (1,0.7), (2,0.7), and the base runs
  // at zero beneath them.
  for (size_t b = 0; b + 1 < f.bin_edges.size(); ++b) {
    outline->append(f.bin_edges[b], f.bin_density[b]);
    outline->append(f.bin_edges[b + 1], f.bin_density[b]);
    base->append(f.bin_edges[b], 0);
    base->append(f.bin_edges[b + 1], 0);
  }
  auto* histogram = new QAreaSeries(outline, base);
  // The area does not own its boundary lines.
  outline->setParent(histogram);
  base->setParent(histogram);
  histogram->setName("Histogram of the " + QString::number(f.values.size()) + " units");
  // A translucent fill, so the curve and the rug stay visible through the bars.
  histogram->setColor(QColor(31, 95, 139, 110));
  histogram->setBorderColor(kBlue);
  Attach(chart, histogram);
  auto* curve = Line(f.bounded_by_one ? "Gaussian kernel density, reflected at 1"
                                      : "Gaussian kernel density",
                     kOrange, 2.5);
  for (size_t k = 0; k < f.curve_x.size(); ++k) curve->append(f.curve_x[k], f.curve_density[k]);
  Attach(chart, curve);
  // A rug of the units: each value is drawn as a point at zero density.
  auto* rug = Points("Units", kGrey, 7);
  for (double v : f.values) rug->append(v, 0);
  Attach(chart, rug);
}

// Both axes start at zero and end ten percent beyond the largest unit. The fronts from
// MakeFrontier reach exactly that far, and nice numbers may stretch the axes further.
void FrontierChart(QChart& chart, const TFrontierFigure& f) {
  AddAxis(chart, Qt::AlignBottom, Q(f.input) + " (input)", 0, f.x_max * 1.1);
  AddAxis(chart, Qt::AlignLeft, Q(f.output) + " (output)", 0, f.y_max * 1.1);
  struct TFront {
    const std::vector<TPoint>* points;
    const char* name;
    QColor color;
    Qt::PenStyle style;
  };
  // The three fronts are drawn in this order, with the CRS ray dashed, and the units come last so
  // that they lie on top. TFront points into `f`, which outlives the loop.
  for (const TFront& front : {TFront{&f.fdh, "FDH staircase", kGreen, Qt::SolidLine},
                              TFront{&f.vrs, "VRS hull", kBlue, Qt::SolidLine},
                              TFront{&f.crs, "CRS ray", kRed, Qt::DashLine}}) {
    auto* series = Line(front.name, front.color, 2, front.style);
    for (const TPoint& p : *front.points) series->append(p.x, p.y);
    Attach(chart, series);
  }
  auto* units = Points("Units", kGrey, 9);
  for (const TPoint& p : f.units) units->append(p.x, p.y);
  Attach(chart, units);
}

// The unit axis of an interval figure and the units' names under their bars (every k-th name
// when there are many), written upwards so that long names fit. The axis keeps the names as its
// categories, which sets the room under the plot; its own labels are not shown, since it cuts a
// name short as soon as the names stand closer than the height of a line: the names are drawn
// by the chart instead, at their bars, in a size that fits the bars' spacing.
void AddUnitAxis(QChart& chart, const TIntervalFigure& f) {
  const size_t units = f.rows.size();
  // NamedUnitStep is 1 up to kNamedUnits units and the rounded-up ratio beyond that; for example,
  // 2·kNamedUnits+1 units give a step of 3.
  const size_t step = NamedUnitStep(units);
  auto* axis = new QCategoryAxis;
  axis->setTitleText(
      step == 1 ? QString("Units sorted by the estimate")
                : QString("Units sorted by the estimate (one name in %1 shown)").arg(step));
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  axis->setStartValue(0);
  // Units stand at 1..n, so a right edge of n+1 leaves one slot of room on either side.
  const double right = static_cast<double>(units) + 1;
  axis->setRange(0, right);
  axis->setLabelsAngle(-90);
  QFont font = axis->labelsFont();
  font.setPointSize(8);
  axis->setLabelsFont(font);
  // Transparent labels keep the axis's room under the plot but draw nothing; the text items below
  // are the names that can be seen.
  axis->setLabelsColor(Qt::transparent);
  axis->setGridLineVisible(false);
  std::vector<std::pair<double, QGraphicsSimpleTextItem*>> names;
  // A category axis keeps one label of a text: a repeated name is told apart by its place.
  QStringList used;
  for (size_t k = 0; k < units; k += step) {
    QString name = Q(f.rows[k].unit);
    // A repeated name gets its 1-based place appended: a second "A" at k = 4 becomes "A (5)".
    if (used.contains(name)) name += QString(" (%1)").arg(k + 1);
    used << name;
    axis->append(name, static_cast<double>(k + 1));
    // Each name is a child item of the chart, so it moves into the scene with the chart and is
    // deleted with it.
    auto* text = new QGraphicsSimpleTextItem(name, &chart);
    text->setRotation(-90);
    text->setBrush(QColor("#404040"));
    names.emplace_back(static_cast<double>(k + 1), text);
  }
  chart.addAxis(axis, Qt::AlignBottom);
  const QFont axis_font = font;
  // The plot area is only known after layout, so the names are placed whenever it changes; Render
  // processes events before painting so that this runs first. Using the chart as context drops the
  // connection when the chart is destroyed.
  QObject::connect(
      &chart, &QChart::plotAreaChanged, &chart,
      [names, right, step, axis_font](const QRectF& area) {
        // The names as large as the axis's, smaller where the bars stand close.
        const double spacing = area.width() / right * static_cast<double>(step);
        QFont font = axis_font;
        const QFontMetricsF full(axis_font);
        if (full.height() > 0.9 * spacing)
          font.setPointSizeF(std::max(4.0, axis_font.pointSizeF() * 0.9 * spacing / full.height()));
        const QFontMetricsF metrics(font);
        for (const auto& [x, text] : names) {
          text->setFont(font);
          // Turned upwards, the name ends just under the plot, centred on its bar.
          const double at = area.left() + x / right * area.width();
          const double length = metrics.horizontalAdvance(text->text());
          // Rotated by -90, the text runs upward from its position. Placing it at bottom + 4 +
          // length puts its end 4 pixels under the plot, and shifting by half a line height
          // centres it on the bar.
          text->setPos(at - metrics.height() / 2, area.bottom() + 4 + length);
        }
      });
}

void IntervalChart(QChart& chart, const TIntervalFigure& f) {
  // The value range covers every finite estimate, corrected value, interval end and statistic
  // value, with five percent of padding on each side.
  double low = INFINITY, high = -INFINITY;
  auto widen = [&](double v) {
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  };
  for (const auto& row : f.rows)
    for (double v : {row.estimate, row.corrected, row.low, row.high}) widen(v);
  if (f.statistic)
    for (double v : {f.statistic->estimate, f.statistic->low, f.statistic->high}) widen(v);
  const double pad = 0.05 * (high - low);
  const double right = static_cast<double>(f.rows.size()) + 1;
  // Both axes go on before any series so that Attach binds every series to both of them.
  AddUnitAxis(chart, f);
  AddAxis(chart, Qt::AlignLeft, Q(f.quantity), low - pad, high + pad);
  // The statistic over the units first, so that the units' bars and points lie on top of it.
  if (f.statistic) {
    const auto& stat = *f.statistic;
    // The band needs both ends finite; the estimate's line is drawn in any case.
    if (std::isfinite(stat.low) && std::isfinite(stat.high)) {
      auto* upper = new QLineSeries;
      auto* lower = new QLineSeries;
      upper->append(0, stat.high);
      upper->append(right, stat.high);
      lower->append(0, stat.low);
      lower->append(right, stat.low);
      auto* band = new QAreaSeries(upper, lower);
      upper->setParent(band);
      lower->setParent(band);
      // The numbers are written with four significant digits.
      band->setName(QString("%1 under H0: %2 interval %3 to %4")
                        .arg(Q(stat.label), Q(f.level))
                        .arg(stat.low, 0, 'g', 4)
                        .arg(stat.high, 0, 'g', 4));
      band->setColor(QColor(46, 125, 50, 45));
      band->setBorderColor(QColor(46, 125, 50, 120));
      Attach(chart, band);
    }
    auto* line =
        Line(QString("%1 on the data: %2").arg(Q(stat.label)).arg(stat.estimate, 0, 'g', 4), kGreen,
             2.5, Qt::DashLine);
    line->append(0, stat.estimate);
    line->append(right, stat.estimate);
    Attach(chart, line);
  }
  // Few units: one bar each; many: the band the bars would fill.
  if (f.rows.size() <= 300) {
    // Each bar is its own two-point series, hidden from the legend; rows with a non-finite end get
    // no bar.
    for (size_t k = 0; k < f.rows.size(); ++k) {
      if (!std::isfinite(f.rows[k].low) || !std::isfinite(f.rows[k].high)) continue;
      auto* bar = Line("", kBlue, 2);
      bar->append(static_cast<double>(k + 1), f.rows[k].low);
      bar->append(static_cast<double>(k + 1), f.rows[k].high);
      Attach(chart, bar, false);
    }
    // An empty series whose only use is one legend entry standing for all the bars.
    auto* key = Line(Q(f.level) + " interval", kBlue, 2);
    Attach(chart, key);
  } else {
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    for (size_t k = 0; k < f.rows.size(); ++k) {
      upper->append(static_cast<double>(k + 1), f.rows[k].high);
      lower->append(static_cast<double>(k + 1), f.rows[k].low);
    }
    auto* band = new QAreaSeries(upper, lower);
    upper->setParent(band);
    lower->setParent(band);
    band->setName(Q(f.level) + " intervals");
    band->setColor(QColor(31, 95, 139, 90));
    band->setBorderColor(kBlue);
    Attach(chart, band);
  }
  // Every row has a finite estimate, because MakeIntervals drops the others; corrected values are
  // plotted only where they are finite.
  auto* estimates = Points("Estimate", kGrey, 8);
  auto* corrected = Points(Q(f.corrected_label), kOrange, 8);
  for (size_t k = 0; k < f.rows.size(); ++k) {
    estimates->append(static_cast<double>(k + 1), f.rows[k].estimate);
    if (std::isfinite(f.rows[k].corrected))
      corrected->append(static_cast<double>(k + 1), f.rows[k].corrected);
  }
  Attach(chart, estimates);
  Attach(chart, corrected);
}

void MalmquistChart(QChart& chart, const TMalmquistFigure& f) {
  // The range starts at 1 so the no-change line is always in view. The padding of 10% plus 0.01
  // gives a set of exact ones the range 0.99 to 1.01.
  double low = 1, high = 1;
  for (const auto& c : f.components) {
    for (size_t k = 0; k < c.geomean.size(); ++k) {
      for (double v : {c.geomean[k], c.low[k], c.high[k]}) {
        if (std::isfinite(v)) {
          low = std::min(low, v);
          high = std::max(high, v);
        }
      }
    }
  }
  const double pad = 0.1 * (high - low) + 0.01;
  // Pair k is centred on x = k, with its category running from k-0.5 to k+0.5.
  auto* pairs = new QCategoryAxis;
  pairs->setTitleText("Pair of periods");
  pairs->setStartValue(-0.5);
  for (size_t k = 0; k < f.pairs.size(); ++k)
    pairs->append(Q(f.pairs[k]), static_cast<double>(k) + 0.5);
  pairs->setRange(-0.5, static_cast<double>(f.pairs.size()) - 0.5);
  chart.addAxis(pairs, Qt::AlignBottom);
  AddAxis(chart, Qt::AlignLeft, "Geometric mean over the units", low - pad, high + pad);
  auto* one = Line("No change", kGrey, 1, Qt::DashLine);
  one->append(-0.5, 1);
  one->append(static_cast<double>(f.pairs.size()) - 0.5, 1);
  Attach(chart, one);
  const QColor colors[] = {kBlue, kOrange, kGreen, kPurple, kRed};
  const size_t count = f.components.size();
  for (size_t c = 0; c < count; ++c) {
    const auto& component = f.components[c];
    // The five colours repeat from the sixth component on.
    const QColor color = colors[c % 5];
    // The components are spread over ±0.3 around each pair's centre; five components sit at -0.3,
    // -0.15, 0, 0.15 and 0.3, and a single one sits at the centre.
    const double offset = count > 1 ? -0.3 + 0.6 * static_cast<double>(c) / (count - 1) : 0;
    auto* points = Points(Q(component.family), color, 11);
    for (size_t k = 0; k < component.geomean.size(); ++k) {
      const double x = static_cast<double>(k) + offset;
      if (std::isfinite(component.geomean[k])) points->append(x, component.geomean[k]);
      if (std::isfinite(component.low[k]) && std::isfinite(component.high[k])) {
        auto* bar = Line("", color, 2);
        bar->append(x, component.low[k]);
        bar->append(x, component.high[k]);
        Attach(chart, bar, false);
      }
    }
    Attach(chart, points);
  }
  // A legend-only series for the interval bars, which are hidden from the legend.
  if (f.has_intervals) {
    auto* key = Line("95% bootstrap interval", kGrey, 2);
    Attach(chart, key);
  }
}

void EcdfChart(QChart& chart, const TEcdfFigure& f) {
  double low = INFINITY, high = -INFINITY;
  // Both vectors are sorted, so their front and back are the smallest and largest scores.
  for (const auto* values : {&f.x, &f.y}) {
    if (values->empty()) continue;
    low = std::min(low, values->front());
    high = std::max(high, values->back());
  }
  // The extra 1e-3 gives the axis some width even when every score is the same.
  const double pad = 0.05 * (high - low) + 1e-3;
  AddAxis(chart, Qt::AlignBottom, "Score", low - pad, high + pad);
  // A distribution function ends at 1: the axis stops just above it with ticks every 0.2 (nice
  // numbers would stretch it to 1.5).
  QValueAxis* probability =
      AddAxis(chart, Qt::AlignLeft, "Empirical distribution function", 0, 1.05, false);
  probability->setTickType(QValueAxis::TicksDynamic);
  probability->setTickAnchor(0);
  probability->setTickInterval(0.2);
  // Draws a right-continuous step function from 0 at the left edge to 1 at the right edge. Values
  // 2 and 3 give (lo,0), (2,0), (2,0.5), (3,0.5), (3,1), (hi,1), and tied values add steps of zero
  // length.
  auto steps = [&](const std::vector<double>& values, const QString& name, const QColor& color) {
    auto* series = Line(name, color, 2);
    double level = 0;
    series->append(low - pad, 0);
    for (size_t k = 0; k < values.size(); ++k) {
      series->append(values[k], level);
      level = static_cast<double>(k + 1) / static_cast<double>(values.size());
      series->append(values[k], level);
    }
    series->append(high + pad, level);
    Attach(chart, series);
  };
  steps(f.x, Q(f.x_name) + " (H0)", kBlue);
  steps(f.y, Q(f.y_name), kOrange);
  // A thick vertical segment at `at`, joining the two functions' values where their gap is
  // largest.
  auto* distance = Line(QString("KS distance D = %1 at %2")
                            .arg(f.distance, 0, 'g', 4)
                            .arg(f.at, 0, 'g', 4),
                        kRed, 3.5);
  distance->append(f.at, f.fx_at);
  distance->append(f.at, f.fy_at);
  Attach(chart, distance);
}

// The share of units beyond the order-m frontier by m (one point per m, evenly spaced).
void OutlierChart(QChart& chart, const TOutlierFigure& f) {
  // Points sit at indices 0..n-1 rather than at the m values, so uneven m come out evenly spaced;
  // the range leaves 0.3 of room on each side.
  auto* axis = new QCategoryAxis;
  axis->setTitleText("m (order of the frontier)");
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (size_t k = 0; k < f.ms.size(); ++k)
    axis->append(QString::number(f.ms[k]), static_cast<double>(k));
  axis->setRange(-0.3, static_cast<double>(f.ms.size()) - 0.7);
  chart.addAxis(axis, Qt::AlignBottom);
  // Shares are fractions, drawn as percentages on a fixed 0 to 100 axis without nice numbers.
  AddAxis(chart, Qt::AlignLeft, "Units beyond (%)", 0, 100, false);
  auto* line = Line("Score above 1", kBlue, 2);
  line->setPointsVisible(true);
  for (size_t k = 0; k < f.ms.size(); ++k) line->append(static_cast<double>(k), 100 * f.share[k]);
  Attach(chart, line);
  // The units that stay beyond at the largest m, named beside its point.
  if (!f.staying.empty() && !f.ms.empty()) {
    QString names;
    // At most three names are shown, then a count: five staying units read "A, B, C and 2 more".
    const size_t shown = std::min<size_t>(f.staying.size(), 3);
    for (size_t k = 0; k < shown; ++k) names += (k > 0 ? ", " : "") + Q(f.staying[k]);
    if (f.staying.size() > shown) names += QString(" and %1 more").arg(f.staying.size() - shown);
    // The legend entry of this single marker carries the m and the names.
    auto* last = new QScatterSeries;
    last->setName(QString("At m = %1: ").arg(f.ms.back()) + names);
    last->setColor(kRed);
    last->setMarkerSize(12);
    last->append(static_cast<double>(f.ms.size() - 1), 100 * f.share.back());
    Attach(chart, last);
  }
}

// Renders `chart` into `painter`'s whole device.
void Render(QChart& chart, QPainter& painter, QSize size) {
  // A QChart has to be in a scene to be laid out and painted, so it is lent to a temporary one.
  QGraphicsScene scene;
  scene.addItem(&chart);
  chart.resize(size);
  // Posted layout events and the plot-area handlers, such as the unit names', run here before
  // painting.
  QApplication::sendPostedEvents();
  QApplication::processEvents();
  // The scene area of `size` is stretched over the whole device, so a device with more pixels than
  // `size`, such as the PDF writer's, is drawn at a larger scale.
  const QRect target(0, 0, painter.device()->width(), painter.device()->height());
  scene.render(&painter, target, QRectF(QPointF(0, 0), QSizeF(size)));
  // Taking the chart back keeps the scene's destructor from deleting it; the caller still owns it.
  scene.removeItem(&chart);
}

}  // namespace

std::unique_ptr<QChart> MakeChart(const TFigure& figure) {
  auto chart = std::make_unique<QChart>();
  chart->setTitle(Q(figure.title));
  QFont title = chart->titleFont();
  title.setPointSize(12);
  title.setBold(true);
  chart->setTitleFont(title);
  // With animation off, the single paint shows the final state.
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setBackgroundBrush(Qt::white);
  // Every optional that is set adds its axes and series to the same chart.
  if (figure.distribution) DistributionChart(*chart, *figure.distribution);
  if (figure.frontier) FrontierChart(*chart, *figure.frontier);
  if (figure.intervals) IntervalChart(*chart, *figure.intervals);
  if (figure.malmquist) MalmquistChart(*chart, *figure.malmquist);
  if (figure.ecdf) EcdfChart(*chart, *figure.ecdf);
  if (figure.outliers) OutlierChart(*chart, *figure.outliers);
  return chart;
}

bool ExportChart(QChart& chart, const QString& path, QSize size) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "png") {
    // A white fill under the chart's own background, so no pixel stays transparent.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
      // The painter closes at the end of this block, so the painting is finished before the image
      // is saved.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      Render(chart, painter, size);
    }
    return image.save(path, "PNG");
  }
  if (suffix == "svg") {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    // A view box equal to the size maps scene units one to one.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(chart.title());
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    Render(chart, painter, size);
    // Success also needs the written file to be non-empty.
    return painter.end() && QFileInfo(path).size() > 0;
  }
  if (suffix == "pdf") {
    QPdfWriter pdf(path);
    // The page is as many points as the picture has pixels, 960 by 640 at the default size, with
    // no margins.
    pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(chart.title());
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    Render(chart, painter, size);
    return painter.end() && QFileInfo(path).size() > 0;
  }
  return false;
}

std::vector<std::string> WriteFigures(const std::vector<TFigure>& figures,
                                      const std::string& folder) {
  // The folder is made with any missing parents; a failure throws before anything is drawn.
  QDir dir(Q(folder));
  if (!QDir().mkpath(dir.absolutePath()))
    throw EInOutError("cannot make the plot folder " + folder);
  std::vector<std::string> written;
  for (const TFigure& figure : figures) {
    // One chart per figure, drawn three times.
    std::unique_ptr<QChart> chart = MakeChart(figure);
    for (const char* suffix : {".png", ".svg", ".pdf"}) {
      QString stem = Q(figure.stem);
      // A slash in a stem becomes a dash so that the file stays in the folder: "intervals a/b"
      // becomes "intervals a-b".
      stem.replace('/', '-');
      const QString path = dir.filePath(stem + suffix);
      // A failure throws at once; files written before it stay on disk but are not returned.
      if (!ExportChart(*chart, path)) throw EInOutError("cannot write " + path.toStdString());
      written.push_back(path.toStdString());
    }
  }
  return written;
}
