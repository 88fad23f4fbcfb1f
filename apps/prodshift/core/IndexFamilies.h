// The Malmquist index families: their codes, titles, column headings, loops and formulas, shared
// by the index summaries and the bootstrap of the indices.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "prodshift/core/mainmalm.h"

// The cross-period efficiencies of one unit, E3(r, o) and E1(r, o) for every set r and period o
// (not-a-number where the unit is absent from period o). With `reads` set, every cell a formula
// reads is marked there (E3 cells first, then E1 cells), so that a caller can learn which
// efficiencies a family needs.
struct TUnitEfficiencies {
  static constexpr size_t kCells = kMaxSets * kMaxSets;
  int32_t files = 0;
  std::array<double, kCells> e3{};
  std::array<double, kCells> e1{};
  std::array<bool, 2 * kCells>* reads = nullptr;
  double E3(int32_t r, int32_t o) const { return Read(0, e3, r, o); }
  double E1(int32_t r, int32_t o) const { return Read(kCells, e1, r, o); }

 private:
  double Read(size_t first, const std::array<double, kCells>& table, int32_t r, int32_t o) const {
    const size_t at = static_cast<size_t>((r - 1) * files + o - 1);
    if (reads) (*reads)[first + at] = true;
    return table[at];
  }
};

// An index family's value for one unit: b the base set, a and c the outer and inner loop values.
using TIndexValue = double (*)(const TUnitEfficiencies& e, int32_t b, int32_t a, int32_t c);

// Which label a bootstrap report's title ends with.
enum class TTitleLabel { kNone, kOuter, kInner };

struct TIndexFamily {
  const char* code;     // the file code: "E3", "M", ...
  const char* title;    // the summary's title
  const char* heading;  // the summary's column heading prefix
  bool outer_all;       // the outer loop runs over all sets (else over the period files)
  bool inner_all;       // the inner loop runs over all sets
  bool with_base;       // the base label leads the summary's headings
  TIndexValue value;
  // The bootstrap report of the family: its title after "Panel " or "Sample ", the label that
  // ends the title, whether the base label leads its short name.
  const char* boot_title;
  TTitleLabel boot_title_label;
  bool boot_base;
};

// The families the choices ask for, in the order the summaries write them.
std::vector<const TIndexFamily*> SummaryFamilies(const TMalmquistSettings& settings);
// The families the bootstrap keeps reports of, in the order it stores and writes them.
std::vector<const TIndexFamily*> BootFamilies(const TMalmquistSettings& settings);
