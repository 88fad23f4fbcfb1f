// The plots of a command-line run, drawn without a display.
#pragma once

#include <string>
#include <vector>

enum class TPlotProgram { kEffscope, kProdshift, kEffcompare };

// Draws the figures of a finished run into `plot_folder` as PNG, SVG and PDF on Qt's offscreen
// platform (an application is made for the call when none runs) and returns the paths written.
// `files` are the files the run wrote, in the current folder; for effcompare the score file.
// Raises EInOutError when a file cannot be read or written.
std::vector<std::string> DrawRunPlots(TPlotProgram program, const std::vector<std::string>& files,
                                      const std::string& plot_folder);
