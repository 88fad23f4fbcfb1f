// The charts of the figures (Qt Charts) and their export as PNG, SVG and PDF.
#pragma once

#include <QSize>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "plots/PlotData.h"

class QChart;

// The chart of one figure, titled and with named axes.
std::unique_ptr<QChart> MakeChart(const TFigure& figure);

// The size pictures are drawn at.
inline constexpr QSize kPlotSize{960, 640};

// Draws `chart` into `path`, as PNG, SVG or PDF by the name's suffix (any case). Returns false
// when the suffix is none of these or the file could not be written.
bool ExportChart(QChart& chart, const QString& path, QSize size = kPlotSize);

// Draws every figure into `folder` (made when missing) as "<stem>.png", "<stem>.svg" and
// "<stem>.pdf"; returns the paths written. Needs a running QApplication. Raises EInOutError
// naming the file when one cannot be written.
std::vector<std::string> WriteFigures(const std::vector<TFigure>& figures,
                                      const std::string& folder);
