// The bootstrap of the Malmquist indices: the periods' (or the pooled set's) reference data are
// replaced by pseudo data many times, the fronts and cross-period efficiencies are recomputed each
// time, and every index of every unit, pair and iteration goes into a bootstrap report, which
// adds bias-corrected estimates, standard errors and percentile intervals.
//
// The iterations run side by side: each worker owns a workspace with its own pseudo reference
// data, fronts, efficiency tables and models, so the actual data of the sets are never touched
// and the workers share nothing but read-only program state.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "bootstrap/BootCluster.h"
#include "bootstrap/BootProgress.h"
#include "bootstrap/BootRecord.h"
#include "bootstrap/Random.h"
#include "prodshift/core/IndexFamilies.h"
#include "prodshift/core/mainmalm.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// A bootstrap worker's own data. Index s - 1 for a set s, o - 1 for a period file o.
class TBootWorkspace {
 public:
  // Per set: the bootstrap reference data, the constant-returns front and the own-technology
  // front (empty without the scale decomposition: Ref3 serves).
  std::vector<TDataset> Ref0, Ref3, Ref1;
  // Per period file: the efficiencies of its rows against every set (E3, E1).
  std::vector<TDoubleMatrix> E3, E1;
  // Per period file: the rows of Obs that are solved, the constant-returns model and the
  // own-technology model (built once, solved against each front in turn), and the cross prices
  // of the solved rows per reference set (cost models).
  std::vector<std::vector<int32_t>> rows;
  std::vector<std::unique_ptr<TEfficiencyModel>> crs_model, own_model;
  std::vector<std::vector<TDoubleMatrix>> cross;
  // One iteration's values of every report, kept from one iteration to the next.
  std::vector<double> values;
};

namespace {

// The Pareto-efficient units of `data` under scale type st, solved on the calling thread.
TDataset Front(TStype st, int32_t n_inp, const TDataset& data, int32_t& code) {
  auto pareto = TSolveModel::Setup<TParetoModel>(st, add, n_inp, data, nullptr, false);
  pareto->SetThreads(1);
  code = pareto->Solve();
  return pareto->ParetoSet();
}

bool IsMainPair(const TIndexFamily& family) {
  const std::string code = family.code;
  return code == "M" || code == "MF" || code == "MC";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reports

void TMalmquistProgram::PrepareBootReports() {
  BootReports = MakeBootReports(BootIterations);
  FindBootCells();
}

std::vector<TBootFamilyReports> TMalmquistProgram::MakeBootReports(int32_t iterations) const {
  std::vector<TBootFamilyReports> blocks;
  TBootParameters params = BootParams;
  params.Iterations = iterations;
  for (bool panel : {true, false}) {
    if (panel ? !Settings.Summaries : !Settings.Pairwise) continue;
    const TNameList& cases = panel ? PanelCases : SampleCases;
    const TLongVector& group_of = panel ? PanelGroupOf : SampleGroupOf;
    const int32_t n_obs = cases.Count() - n_AU;
    for (const TIndexFamily* family : BootFamilies(Settings)) {
      TBootFamilyReports block;
      block.family = family;
      block.panel = panel;
      block.outer = family->outer_all ? NumberOfSets : NumberOfFiles;
      block.inner = family->inner_all ? NumberOfSets : NumberOfFiles;
      const std::string code = family->code;
      for (int32_t a = 1; a <= block.outer; ++a) {
        for (int32_t c = 1; c <= block.inner; ++c) {
          // Which reports are written: the cross productivities with "Efficiencies"; M, MF and
          // MC for the pairs o1 < o2 only, MF and MC with "Main Frontier Decomposition"; all
          // others always. A report that is never written is not kept.
          bool written = true;
          if (code == "E3") written = Settings.Efficiencies;
          if (IsMainPair(*family)) written = a < c && (code == "M" || Settings.Decomp);
          if (!written) {
            block.reports.push_back(nullptr);
            continue;
          }
          std::string title = std::string(panel ? "Panel " : "Sample ") + family->boot_title;
          if (family->boot_title_label == TTitleLabel::kOuter) title += Set(a).Name;
          if (family->boot_title_label == TTitleLabel::kInner) title += Set(c).Name;
          std::string shortname = std::string(panel ? "P " : "S ") + code + "_";
          if (family->boot_base) shortname += Set(BaseSet).Name + "_";
          shortname += Set(a).Name + "_" + Set(c).Name;
          auto report = std::make_unique<TBootReport>(n_obs, n_AU, params, cases, GroupNames,
                                                      group_of, FilePrefix + title, shortname);
          // The group frontier comparison is a plain ratio of efficiencies: reported without
          // bias correction.
          report->Adjust = code != "S1or2";
          // The cross-period radial efficiencies may take their intervals on the distance
          // scale 1/E; the indices and ratios keep the scale they are written on.
          report->Reciprocal = params.IntervalScale == TIntervalScale::Reciprocal &&
                               (code == "E3" || code == "E1or2");
          block.reports.push_back(std::move(report));
        }
      }
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

void TMalmquistProgram::FindBootCells() {
  std::array<bool, 2 * TUnitEfficiencies::kCells> reads{};
  TUnitEfficiencies probe;
  probe.files = NumberOfFiles;
  probe.e3.fill(1.0);
  probe.e1.fill(1.0);
  probe.reads = &reads;
  for (const TBootFamilyReports& block : BootReports)
    for (int32_t a = 1; a <= block.outer; ++a)
      for (int32_t c = 1; c <= block.inner; ++c)
        if (block.reports[static_cast<size_t>((a - 1) * block.inner + c - 1)])
          block.family->value(probe, BaseSet, a, c);
  BootCells.assign(reads.begin(), reads.end());
}

std::vector<const TDoubleMatrix*> TMalmquistProgram::Tables(bool e1) const {
  std::vector<const TDoubleMatrix*> tables;
  for (int32_t o = 1; o <= NumberOfFiles; ++o) tables.push_back(e1 ? &Set(o).E1 : &Set(o).E3);
  return tables;
}

TUnitEfficiencies TMalmquistProgram::UnitEfficiencies(
    bool panel, int32_t u, const std::vector<const TDoubleMatrix*>& e3,
    const std::vector<const TDoubleMatrix*>& e1) const {
  TUnitEfficiencies e;
  e.files = NumberOfFiles;
  for (int32_t o = 1; o <= NumberOfFiles; ++o) {
    const int32_t row = panel ? PanelIndex.E(u, o) : SampleIndex.E(u, o);
    for (int32_t r = 1; r <= NumberOfSets; ++r) {
      const size_t at = static_cast<size_t>((r - 1) * NumberOfFiles + o - 1);
      e.e3[at] = row > 0 ? e3[static_cast<size_t>(o - 1)]->E(row, r) : kNaN;
      e.e1[at] = row > 0 ? e1[static_cast<size_t>(o - 1)]->E(row, r) : kNaN;
    }
  }
  return e;
}

void TMalmquistProgram::BootValues(const std::vector<const TDoubleMatrix*>& e3,
                                   const std::vector<const TDoubleMatrix*>& e1,
                                   std::vector<double>& values) const {
  // Where each kept report's values start; the values of a report are its rows in order.
  struct TSlot {
    const TIndexFamily* family;
    int32_t a, c;
    size_t first;
  };
  std::vector<TSlot> slots[2];
  size_t count = 0;
  for (const TBootFamilyReports& block : BootReports) {
    const int32_t rows = (block.panel ? PanelCases : SampleCases).Count();
    for (int32_t a = 1; a <= block.outer; ++a)
      for (int32_t c = 1; c <= block.inner; ++c) {
        if (!block.reports[static_cast<size_t>((a - 1) * block.inner + c - 1)]) continue;
        slots[block.panel ? 0 : 1].push_back({block.family, a, c, count});
        count += static_cast<size_t>(rows);
      }
  }
  values.resize(count);
  // Unit by unit: one unit's efficiencies serve all its reports while they are at hand.
  for (const bool panel : {true, false}) {
    const std::vector<TSlot>& flavour = slots[panel ? 0 : 1];
    if (flavour.empty()) continue;
    const int32_t rows = (panel ? PanelCases : SampleCases).Count();
    for (int32_t u = 1; u <= rows; ++u) {
      const TUnitEfficiencies unit = UnitEfficiencies(panel, u, e3, e1);
      for (const TSlot& slot : flavour)
        values[slot.first + static_cast<size_t>(u - 1)] =
            slot.family->value(unit, BaseSet, slot.a, slot.c);
    }
  }
}

namespace {

// Which flavour's reports take their values.
enum class TFlavours { kBoth, kPanel, kSample };

// Stores `values` (one per row of every kept report, the reports in order, as BootValues lays
// them out) as iteration `k` of the reports of the flavours asked for.
void StoreBootValues(std::vector<TBootFamilyReports>& families, const TNameList& panel_cases,
                     const TNameList& sample_cases, int32_t k, const std::vector<double>& values,
                     TFlavours flavours) {
  size_t next = 0;
  for (TBootFamilyReports& block : families) {
    const int32_t rows = (block.panel ? panel_cases : sample_cases).Count();
    const bool take =
        flavours == TFlavours::kBoth || block.panel == (flavours == TFlavours::kPanel);
    for (const auto& report : block.reports) {
      if (!report) continue;
      for (int32_t u = 1; u <= rows; ++u, ++next)
        if (take) report->PutValue(k, u, values[next]);
    }
  }
}

}  // namespace

void TMalmquistProgram::PutBootValues(int32_t k, const std::vector<double>& values) {
  StoreBootValues(BootReports, PanelCases, SampleCases, k, values, TFlavours::kBoth);
}

// BootValues computes the panel's and the sample's values of the same tables together; each
// flavour stores its own.
void TMalmquistProgram::BootPanelSummarize(TStype, TSorient, int32_t b) {
  std::vector<double> values;
  BootValues(Tables(false), Tables(true), values);
  StoreBootValues(BootReports, PanelCases, SampleCases, b, values, TFlavours::kPanel);
}

void TMalmquistProgram::BootSampleSummarize(TStype, TSorient, int32_t b) {
  std::vector<double> values;
  BootValues(Tables(false), Tables(true), values);
  StoreBootValues(BootReports, PanelCases, SampleCases, b, values, TFlavours::kSample);
}

void TMalmquistProgram::ReportBootResults() {
  // The reports' tables are computed side by side (each report on its own), then written in
  // order.
  std::vector<TBootReport*> reports;
  for (TBootFamilyReports& block : BootReports)
    for (const auto& report : block.reports)
      if (report) reports.push_back(report.get());
  const int32_t cores = Run.ThreadCount();
  const size_t workers = std::min(static_cast<size_t>(cores), reports.size());
  std::atomic<size_t> next{0};
  // An error of one report (a programming error raised by the arrays) stops the others and is
  // raised again here once every thread has stopped.
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto summarise = [&] {
    try {
      for (size_t k = next.fetch_add(1); k < reports.size(); k = next.fetch_add(1))
        reports[k]->CalcBootDescriptives();
    } catch (...) {
      next.store(reports.size());
      const std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  for (size_t w = 1; w < workers; ++w) pool.emplace_back(summarise);
  summarise();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
  // The rows without a value in some iterations (the unit lay outside that iteration's
  // technology, or a solve failed) are named, each by its report's short name.
  std::vector<std::pair<std::string, const TBootReport*>> labelled;
  for (const TBootReport* report : reports) labelled.emplace_back(report->FileName, report);
  BootRowsWithGaps = WarnBootGaps(labelled);
  for (TBootFamilyReports& block : BootReports) {
    for (const auto& report : block.reports) {
      if (!report) continue;
      report->WriteCalculated();
      for (const std::string& file : report->FileNames()) files_written_.push_back(file);
    }
  }
}

void TMalmquistProgram::AddTidyBootstrap(TStype i, TSorient j) {
  const std::string assumptions = StrAssumptions(i, j);
  for (const TBootFamilyReports& block : BootReports) {
    const int32_t rows = (block.panel ? PanelCases : SampleCases).Count();
    const std::string model =
        std::string("Bootstrap ") + (block.panel ? "Panel " : "Sample ") + assumptions;
    for (const auto& report : block.reports) {
      if (!report) continue;
      TDataset table(rows, report->n());
      table.VarNames = report->VarNames;
      table.CaseNames = report->CaseNames;
      table.CaseNames.resize(static_cast<size_t>(rows));
      for (int32_t u = 1; u <= rows; ++u)
        for (int32_t c = 1; c <= report->n(); ++c) table.SetE(u, c, report->E(u, c));
      // The quantity: the short name without its "P " or "S ".
      tidy_.Add(model, report->FileName.substr(2), table);
    }
  }
  std::vector<std::pair<std::string, double>> bandwidths = BootBandwidths;
  if (!std::isnan(JointBandwidth)) bandwidths.emplace_back("joint", JointBandwidth);
  AddBootstrapSettings(tidy_, BootParams, bandwidths, "Bootstrap settings " + assumptions);
}

// ---------------------------------------------------------------------------------------------
// Checks

std::vector<int32_t> TMalmquistProgram::BootGeneratorSets() const {
  std::vector<int32_t> sets;
  if (Settings.Profile == TProfile::Common) return {NumberOfSets};
  for (int32_t f = 1; f <= NumberOfFiles; ++f) sets.push_back(f);
  return sets;
}

uint64_t TMalmquistProgram::BootstrapMemoryNeed() const {
  const uint64_t iterations = static_cast<uint64_t>(std::max(BootParams.Iterations, 0));
  const uint64_t groups = static_cast<uint64_t>(GroupNames.Count());
  // The reports kept: (units + average units + 7 summary rows + groups) floats per iteration.
  uint64_t report_floats = 0;
  uint64_t largest_report = 0;
  uint64_t value_count = 0;
  for (bool panel : {true, false}) {
    if (panel ? !Settings.Summaries : !Settings.Pairwise) continue;
    const uint64_t units = static_cast<uint64_t>((panel ? PanelCases : SampleCases).Count());
    const uint64_t rows = units + TBootReport::kSummaryRows + groups;
    largest_report = std::max(largest_report, rows);
    for (const TIndexFamily* family : BootFamilies(Settings)) {
      const int32_t outer = family->outer_all ? NumberOfSets : NumberOfFiles;
      const int32_t inner = family->inner_all ? NumberOfSets : NumberOfFiles;
      const std::string code = family->code;
      uint64_t count = 0;
      for (int32_t a = 1; a <= outer; ++a)
        for (int32_t c = 1; c <= inner; ++c) {
          bool written = true;
          if (code == "E3") written = Settings.Efficiencies;
          if (IsMainPair(*family)) written = a < c && (code == "M" || Settings.Decomp);
          count += written ? 1 : 0;
        }
      report_floats += count * rows * iterations;
      value_count += count * units;
    }
  }
  uint64_t need = report_floats * sizeof(float);
  // The draws of each generator: a double per reference unit and iteration, or a flag.
  for (int32_t s : BootGeneratorSets()) {
    const uint64_t units =
        static_cast<uint64_t>(s == NumberOfSets && Pooled ? TotalCases : Set(s).Obs->mNet);
    need += iterations * units * (BootParams.Homogenous ? sizeof(double) : 1);
  }
  // A per-iteration file is written from a double copy of one report's values.
  if (BootParams.FullReport) need += largest_report * iterations * sizeof(double);
  // Each worker: its values of one iteration, and its data, fronts, tables and models, a few
  // doubles per unit and variable of every set.
  const uint64_t workers = static_cast<uint64_t>(Run.ThreadCount());
  const uint64_t n_var = static_cast<uint64_t>(NumberOfInputs + NumberOfOutputs);
  const uint64_t all_rows = static_cast<uint64_t>(TotalCases) * 2 +
                            static_cast<uint64_t>(NumberOfFiles) * static_cast<uint64_t>(n_AU);
  need += workers *
          (value_count * sizeof(double) +
           16 * all_rows * (n_var + 2 + static_cast<uint64_t>(NumberOfSets)) * sizeof(double));
  return need;
}

bool TMalmquistProgram::CheckBootstrap() {
  bool ok = true;
  if (BootParams.SubSample && !BootParams.Homogenous) {
    for (int32_t s : BootGeneratorSets()) {
      const int32_t units = s == NumberOfSets && Pooled ? TotalCases : Set(s).Obs->mNet;
      const std::string problem = TBootFront::SampleShareProblem(units, BootParams.SampleShare,
                                                                 NumberOfInputs + NumberOfOutputs);
      if (!problem.empty())
        ok = ShowWarning("Period " +
                         (s == NumberOfSets && Pooled ? std::string("Pool") : Set(s).Name) + ": " +
                         problem);
    }
  }
  const uint64_t available = AvailableMemory ? AvailableMemory() : SystemAvailableMemory();
  const uint64_t need = BootstrapMemoryNeed();
  if (available > 0 && need > available) {
    ok = ShowWarning("The bootstrap of the indices needs about " + MegabytesText(need) +
                     " of memory for " + std::to_string(BootParams.Iterations) +
                     " iterations, but only " + MegabytesText(available) +
                     " are available: choose fewer iterations, fewer decompositions or "
                     "summaries, or fewer periods");
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The iterations

TDoubleVector TMalmquistProgram::PooledOwnEfficiencies(TStype i, TSorient j) {
  // The pooled rows against the pooled set's own front, each row of a period priced as that
  // period's units are priced against the pooled front.
  const TSet& pool = Set(NumberOfSets);
  const TStype st = OwnTechnology() ? i : crs;
  std::unique_ptr<TEfficiencyModel> model;
  if (j == cost) {
    TDataset prices(TotalCases, NumberOfInputs);
    prices.VarNames = Set(1).Price->VarNames;
    int32_t row = 0;
    for (int32_t f = 1; f <= NumberOfFiles; ++f) {
      const TSet& S = Set(f);
      for (int32_t r = 1; r <= S.Obs->mNet; ++r)
        prices.AssignRow(++row, S.CrossPrice[static_cast<size_t>(NumberOfSets) - 1], r);
    }
    model = TSolveModel::Setup<TCostModel>(st, cost, NumberOfInputs, *pool.Obs, &prices, false);
  } else {
    model = TSolveModel::Setup<TQuantityModel>(st, j, NumberOfInputs, *pool.Obs, nullptr, false);
  }
  model->Ref_Data.Assign(pool.Ref1());
  model->fixed = FixedColumns;
  model->SetThreads(Run.ThreadCount());
  SolverCode = model->Solve();
  return model->E;
}

void TMalmquistProgram::CreateBootPooledSet(TBootWorkspace& ws) const {
  int32_t rows = 0;
  for (int32_t f = 1; f <= NumberOfFiles; ++f) rows += ws.Ref0[static_cast<size_t>(f) - 1].m();
  TDataset& pool = ws.Ref0[static_cast<size_t>(NumberOfSets) - 1];
  if (pool.m() != rows || pool.n() != NumberOfInputs + NumberOfOutputs) {
    pool = TDataset(rows, NumberOfInputs + NumberOfOutputs);
    pool.Name = "pooled data";
    pool.VarNames = Set(1).Obs->VarNames;
  }
  pool.CaseNames.clear();
  int32_t row = 0;
  for (int32_t f = 1; f <= NumberOfFiles; ++f) {
    const TDataset& data = ws.Ref0[static_cast<size_t>(f) - 1];
    for (int32_t k = 1; k <= data.m(); ++k) {
      pool.AssignRow(++row, data, k);
      pool.CaseNames.Add(data.CaseNames[k - 1] + "_" + Set(f).Name);
    }
  }
}

void TMalmquistProgram::BootParetos(TStype i, int32_t r, TBootWorkspace& ws) const {
  const bool common = Settings.Profile == TProfile::Common;
  if (common && r > 1) return;
  const int32_t target = common ? NumberOfSets : r;
  std::unique_ptr<TDataset> accumulated;
  const TDataset* data = &ws.Ref0[static_cast<size_t>(target) - 1];
  if (Settings.Profile == TProfile::Accumulated && r > 1 && r <= NumberOfFiles) {
    accumulated = Accumulated(ws.Ref3[static_cast<size_t>(r) - 2], *data);
    data = accumulated.get();
  }
  int32_t code = 0;
  if (Settings.Profile == TProfile::Annual && r == NumberOfSets && Pooled) {
    // The pooled front of the annual profile: a unit dominated within its own period's
    // technology is dominated within the larger pooled technology too, so the pooled front is
    // the front of the periods' fronts (in the same order). Screening those few units instead of
    // every pooled unit gives the same front.
    auto union_of = [&](const std::vector<TDataset>& fronts) {
      int32_t rows = 0;
      for (int32_t f = 1; f <= NumberOfFiles; ++f) rows += fronts[static_cast<size_t>(f) - 1].m();
      TDataset all(rows, data->n());
      all.Name = data->Name;
      all.VarNames = data->VarNames;
      int32_t row = 0;
      for (int32_t f = 1; f <= NumberOfFiles; ++f) {
        const TDataset& front = fronts[static_cast<size_t>(f) - 1];
        for (int32_t k = 1; k <= front.m(); ++k) {
          all.AssignRow(++row, front, k);
          all.CaseNames.Add(front.CaseNames[k - 1] + "_" + Set(f).Name);
        }
      }
      return all;
    };
    ws.Ref3[static_cast<size_t>(target) - 1] = Front(crs, NumberOfInputs, union_of(ws.Ref3), code);
    if (OwnTechnology())
      ws.Ref1[static_cast<size_t>(target) - 1] = Front(i, NumberOfInputs, union_of(ws.Ref1), code);
    return;
  }
  ws.Ref3[static_cast<size_t>(target) - 1] = Front(crs, NumberOfInputs, *data, code);
  if (OwnTechnology())
    ws.Ref1[static_cast<size_t>(target) - 1] = Front(i, NumberOfInputs, *data, code);
}

void TMalmquistProgram::BootEfficiencies(TStype, TSorient j, int32_t o, TBootWorkspace& ws) const {
  const size_t at = static_cast<size_t>(o) - 1;
  const bool common = Settings.Profile == TProfile::Common;
  const int32_t first = common ? NumberOfSets : 1;
  const std::vector<int32_t>& rows = ws.rows[at];
  TDoubleMatrix& E3 = ws.E3[at];
  TDoubleMatrix& E1 = ws.E1[at];
  auto solve = [&](TEfficiencyModel& x, const TDataset& ref, TDoubleMatrix& table, int32_t r) {
    x.Ref_Data.Assign(ref);
    x.Solve();
    for (int32_t k = 1; k <= static_cast<int32_t>(rows.size()); ++k)
      table.SetE(rows[static_cast<size_t>(k) - 1], r, x.E.E1(k));
  };
  // Only the cells the reports read are solved; under the common profile every column is the
  // pooled set's.
  auto needed = [&](int32_t r, bool e1) {
    const size_t offset = e1 ? TUnitEfficiencies::kCells : 0;
    if (!common)
      return static_cast<bool>(
          BootCells[offset + static_cast<size_t>((r - 1) * NumberOfFiles + o - 1)]);
    for (int32_t s = 1; s <= NumberOfSets; ++s)
      if (BootCells[offset + static_cast<size_t>((s - 1) * NumberOfFiles + o - 1)]) return true;
    return false;
  };
  for (int32_t r = first; r <= NumberOfSets; ++r) {
    const size_t ref = static_cast<size_t>(r) - 1;
    // E1 equals E3 without the own technology, so an E1 cell needs the E3 cell then.
    const bool need3 = needed(r, false) || (!OwnTechnology() && needed(r, true));
    const bool need1 = OwnTechnology() && needed(r, true);
    if (!need3 && !need1) continue;
    TEfficiencyModel& x = *ws.crs_model[at];
    if (j == cost && need3) static_cast<TCostModel&>(x).Prices.Assign(ws.cross[at][ref]);
    if (need3) solve(x, ws.Ref3[ref], E3, r);
    if (need1) {
      const size_t own_ref = common ? static_cast<size_t>(NumberOfSets) - 1 : ref;
      solve(*ws.own_model[at], ws.Ref1[own_ref], E1, r);
    } else if (!OwnTechnology()) {
      for (int32_t row : rows) E1.SetE(row, r, E3.E(row, r));
    }
  }
  if (common) {
    for (int32_t r = 1; r < NumberOfSets; ++r)
      for (int32_t row : rows) {
        E3.SetE(row, r, E3.E(row, NumberOfSets));
        E1.SetE(row, r, E1.E(row, NumberOfSets));
      }
  }
}

std::string TMalmquistProgram::BootFrontCopyName() const {
  return SafeFileName("DEBUG " + FilePrefix + " bootstrap front " + Set(NumberOfSets).Name +
                      " iteration 1.csv");
}

int32_t TMalmquistProgram::BootIteration(TStype i, TSorient j, int32_t k,
                                         TBootWorkspace& ws) const {
  // The bootstrap reference data.
  if (Settings.Profile == TProfile::Common) {
    BootFronts[static_cast<size_t>(NumberOfSets) - 1]->GetFrontSet(
        k, ws.Ref0[static_cast<size_t>(NumberOfSets) - 1]);
  } else {
    for (int32_t f = 1; f <= NumberOfFiles; ++f)
      BootFronts[static_cast<size_t>(f) - 1]->GetFrontSet(k, ws.Ref0[static_cast<size_t>(f) - 1]);
    if (Pooled) CreateBootPooledSet(ws);
  }
  for (int32_t r = 1; r <= NumberOfSets; ++r) BootParetos(i, r, ws);
  // With "Debug files", a copy of the last set's front of the first iteration, for checking the
  // pseudo data; one copy only, so the workers never write it side by side.
  if (k == 1 && Settings.DebugFiles) {
    TDataset copy = ws.Ref3[static_cast<size_t>(NumberOfSets) - 1];
    copy.WriteCSV(BootFrontCopyName());
  }
  for (int32_t o = 1; o <= NumberOfFiles; ++o) BootEfficiencies(i, j, o, ws);
  const TEfficiencyModel& last = *ws.crs_model[static_cast<size_t>(NumberOfFiles) - 1];
  return last.ResultCode;
}

TIterationsDone TMalmquistProgram::RunBootMalmIterations(
    TStype i, TSorient j, int32_t first, int32_t last,
    const std::function<void(int32_t k, const std::vector<double>& values)>& take) {
  const int32_t count = std::max(0, last - first + 1);
  const std::string model = StypeString(i) + "/" + SorientString(j);
  TIterationsDone done = RunBootIterations(
      BootStatus(), count, Run.Threads,
      [&, this]() -> TIterationWork {
        // The worker's workspace: its models are built once and solved on its own thread.
        auto ws = std::make_shared<TBootWorkspace>();
        const size_t sets = static_cast<size_t>(NumberOfSets);
        ws->Ref0.resize(sets);
        ws->Ref3.resize(sets);
        ws->Ref1.resize(sets);
        for (int32_t o = 1; o <= NumberOfFiles; ++o) {
          const TSet& S = Set(o);
          const TSolvedRows solved_rows(S);
          const TDataset& obs = solved_rows.obs;
          const std::unique_ptr<TDataset>& own_prices = solved_rows.prices;
          auto make = [&](TStype st) -> std::unique_ptr<TEfficiencyModel> {
            std::unique_ptr<TEfficiencyModel> x;
            if (j == cost)
              x = TSolveModel::Setup<TCostModel>(st, cost, NumberOfInputs, obs, own_prices.get(),
                                                 false);
            else
              x = TSolveModel::Setup<TQuantityModel>(st, j, NumberOfInputs, obs, nullptr, false);
            x->fixed = FixedColumns;
            x->SetThreads(1);
            return x;
          };
          ws->crs_model.push_back(make(crs));
          ws->own_model.push_back(OwnTechnology() ? make(i) : nullptr);
          std::vector<TDoubleMatrix> cross;
          if (j == cost) {
            for (const TDoubleMatrix& prices : S.CrossPrice)
              cross.push_back(solved_rows.Subset(prices));
          }
          ws->cross.push_back(std::move(cross));
          TDoubleMatrix table;
          table.ReDim(S.Obs->m(), NumberOfSets);
          for (int64_t k = 1; k <= table.Length(); ++k) table.SetE1(k, kNaN);
          ws->E3.push_back(table);
          ws->E1.push_back(table);
          ws->rows.push_back(solved_rows.rows);
        }
        return [&, this, ws, model](int32_t n, std::string& last_model) {
          const int32_t k = first + n - 1;
          const int32_t code = BootIteration(i, j, k, *ws);
          std::vector<const TDoubleMatrix*> e3, e1;
          for (size_t o = 0; o < ws->E3.size(); ++o) {
            e3.push_back(&ws->E3[o]);
            e1.push_back(&ws->E1[o]);
          }
          BootValues(e3, e1, ws->values);
          take(k, ws->values);
          last_model = model;
          return code;
        };
      },
      SolverCode, *Cluster, first == 1 ? BootReportList() : std::vector<TBootReport*>{});
  SolverCode = done.LastCode;
  return done;
}

std::vector<TBootReport*> TMalmquistProgram::BootReportList() const {
  std::vector<TBootReport*> reports;
  for (const TBootFamilyReports& block : BootReports)
    for (const auto& report : block.reports)
      if (report) reports.push_back(report.get());
  return reports;
}

void TMalmquistProgram::ShareBootFronts(const TBootParameters& params, bool complete) {
  TBootCluster& cluster = *Cluster;
  if (cluster.Ranks() == 1) return;
  TByteWriter prepared;
  if (cluster.Root() && complete)
    for (int32_t s : BootGeneratorSets())
      prepared.PutString(BootFronts[static_cast<size_t>(s) - 1]->SavePrepared());
  cluster.Broadcast(prepared.Bytes());
  if (cluster.Root()) return;
  // Nothing comes when the preparation was cancelled on rank 0: so is the bootstrap here.
  if (prepared.Bytes().empty()) {
    BootStatus().Cancel();
    return;
  }
  TByteReader in(prepared.Bytes());
  for (int32_t s : BootGeneratorSets()) {
    auto front = std::make_unique<TBootFront>(params);
    front->RestorePrepared(in.GetString());
    BootFronts[static_cast<size_t>(s) - 1] = std::move(front);
  }
}

void TMalmquistProgram::DrawJointly(const TBootParameters& params, TRandomGenerator& random) {
  // The periods' own generators; the common profile has one generator only.
  std::vector<int32_t> sets;
  for (int32_t s : BootGeneratorSets())
    if (!Set(s).IsPooled()) sets.push_back(s);
  if (sets.size() < 2) return;
  // The units every period's generator smooths (those with an efficiency in every period), by
  // name, with their column in each generator's draws.
  std::vector<std::string> names;
  std::vector<std::vector<int32_t>> columns;
  const TBootFront& first = *BootFronts[static_cast<size_t>(sets[0]) - 1];
  for (int32_t j = 1; j <= first.RadialSet().m(); ++j) {
    const std::string& name = first.RadialSet().CaseNames[static_cast<size_t>(j) - 1];
    std::vector<int32_t> at = {j};
    for (size_t p = 1; p < sets.size(); ++p) {
      const TNameList& others = BootFronts[static_cast<size_t>(sets[p]) - 1]->RadialSet().CaseNames;
      const auto found = std::find(others.begin(), others.end(), name);
      if (found == others.end()) break;
      at.push_back(static_cast<int32_t>(found - others.begin()) + 1);
    }
    if (at.size() == sets.size()) {
      names.push_back(name);
      columns.push_back(at);
    }
  }
  if (names.size() < 2) return;
  // Each unit's efficiencies in the periods, as the generators smoothed them.
  std::vector<std::vector<double>> scores(names.size(), std::vector<double>(sets.size()));
  for (size_t u = 0; u < names.size(); ++u)
    for (size_t p = 0; p < sets.size(); ++p) {
      const TBootFront& front = *BootFronts[static_cast<size_t>(sets[p]) - 1];
      scores[u][p] = front.Original_Ref_Data().n() > 0 ? front.UnitEfficiency(columns[u][p])
                                                       : std::numeric_limits<double>::quiet_NaN();
    }
  const TJointReflectedKernel kernel(scores, params.Smoothing, params.Bandwidth,
                                     params.GivenBandwidth);
  JointBandwidth = kernel.Bandwidth();
  const size_t iterations = static_cast<size_t>(std::max(params.Iterations, 0));
  std::vector<std::vector<std::vector<double>>> draws(sets.size());
  std::vector<std::vector<bool>> use(sets.size());
  for (size_t p = 0; p < sets.size(); ++p) {
    const size_t units =
        static_cast<size_t>(BootFronts[static_cast<size_t>(sets[p]) - 1]->RadialSet().m());
    draws[p].assign(iterations, std::vector<double>(units, 0.0));
    use[p].assign(units, false);
    for (size_t u = 0; u < names.size(); ++u) use[p][static_cast<size_t>(columns[u][p]) - 1] = true;
  }
  std::vector<std::vector<double>> drawn;
  for (size_t k = 0; k < iterations; ++k) {
    kernel.DrawRandom(drawn, random);
    for (size_t u = 0; u < names.size(); ++u)
      for (size_t p = 0; p < sets.size(); ++p)
        draws[p][k][static_cast<size_t>(columns[u][p]) - 1] = drawn[u][p];
  }
  for (size_t p = 0; p < sets.size(); ++p)
    BootFronts[static_cast<size_t>(sets[p]) - 1]->ReplaceDraws(draws[p], use[p], Set(sets[p]).Name);
}

void TMalmquistProgram::RunBootMalm(TStype i) {
  const TSorient j = Settings.ModelOrient;
  Status("Bootstrapping");
  BootIterations = BootParams.Iterations;
  BootCompleted = 0;
  BootCancelled = false;
  {
    // The progress display goes away however the bootstrap ends.
    const TBootProgressScope progress(BootStatus(), BootIterations);

    // One seeding per bootstrap: every draw of every generator follows from it, drawn here in
    // set order before any iteration runs.
    BootSeed = Run.Seed != 0 ? Run.Seed : ClockSeed();
    TRandomGenerator& random = Run.Random;
    random.Seed(BootSeed);
    BootFronts.clear();
    BootFronts.resize(static_cast<size_t>(NumberOfSets));
    BootBandwidths.clear();
    JointBandwidth = std::nan("");
    TBootParameters params = BootParams;
    params.Iterations = BootIterations;
    const TStype own = OwnTechnology() ? i : crs;
    bool complete = true;
    for (int32_t s : BootGeneratorSets()) {
      if (!Cluster->Root() || !complete) break;  // the other ranks take rank 0's generators
      const TSet& S = Set(s);
      // The generator smooths the set's efficiencies against its own front (average units
      // included) and resamples its own units.
      TDoubleVector eff;
      if (S.IsPooled()) {
        eff = PooledOwnEfficiencies(i, j);
      } else {
        eff.ReDim1(S.Obs->m());
        for (int32_t row = 1; row <= S.Obs->m(); ++row) eff.SetE1(row, S.E1.E(row, s));
      }
      auto front = std::make_unique<TBootFront>(params);
      // A cancel stops the preparation; the iterations then see the cancel and run none.
      complete = front->Prepare(eff, *S.Obs, NumberOfInputs, FixedColumns, own, j, random, S.Name,
                                PreparationProgress(BootStatus(), "Period " + S.Name + ": "));
      for (const std::string& file : front->FilesWritten()) files_written_.push_back(file);
      if (params.Homogenous) BootBandwidths.emplace_back(S.Name, front->SmootherBandwidth());
      BootFronts[static_cast<size_t>(s) - 1] = std::move(front);
    }

    if (complete && Cluster->Root() && params.Homogenous &&
        params.Smoother == TSmoother::SimarWilson)
      DrawJointly(params, random);
    ShareBootFronts(params, complete);

    PrepareBootReports();
    // The estimates from the actual data: rank 0 reports them.
    if (Cluster->Root() && Settings.Summaries) BootPanelSummarize(i, j, 0);
    if (Cluster->Root() && Settings.Pairwise) BootSampleSummarize(i, j, 0);

    const TIterationsDone done = RunBootMalmIterations(
        i, j, 1, BootIterations,
        [this](int32_t k, const std::vector<double>& v) { PutBootValues(k, v); });
    BootCompleted = done.Completed;
    BootCancelled = done.Cancelled;
  }
  // The other ranks of a job are done: rank 0 writes the reports.
  if (!Cluster->Root()) {
    BootFronts.clear();
    return;
  }
  UserPort().ShowProgress(false);
  if (BootCompleted > 0 && Settings.DebugFiles) {
    files_written_.push_back(BootFrontCopyName());
  }
  if (BootCancelled)
    for (TBootFamilyReports& block : BootReports)
      for (const auto& report : block.reports)
        if (report) report->KeepIterations(BootCompleted, true);
  if (BootCompleted > 0) ReportBootResults();
  BootFronts.clear();
}
