/*
 * Moves hint rows between row spaces. Take stores each unit's optimum as reference-data rows, and
 * FrontOrigin gives the origin of an iteration's pseudo set. Apply turns stored rows into that
 * set's own row numbers. Save and Restore use one fixed field order, so they must change together.
 */
#include "bootstrap/BootHints.h"

#include <algorithm>

#include "bootstrap/bootfront.h"

TRowOrigin ScreenedOrigin(const TParetoModel& screened, const TRowOrigin& origin) {
  TRowOrigin rows;
  rows.reserve(static_cast<size_t>(std::max(screened.n_refp, 0)));
  // The loop stops at the smaller of n_refp and punits.m(). A listed row outside origin becomes
  // -1, for example row 7 when origin has 5 entries.
  for (int32_t k = 1; k <= screened.n_refp && k <= screened.punits.m(); ++k) {
    const int32_t row = screened.punits.E1(k);
    rows.push_back(row >= 0 && static_cast<size_t>(row) < origin.size() ? origin[row] : -1);
  }
  return rows;
}

void TBootHints::Take(TStype s, TSorient o, const TEfficiencyModel& model,
                      const TRowOrigin& origin) {
  TTable table;
  table.slot = Slot(s, o);
  table.width = model.BasisWidth();
  table.rows = model.OptimumUnits;
  // Reference units are followed to their rows; the codes of logicals (-2 - row) stay.
  for (int32_t& row : table.rows)
    if (row >= 0) row = static_cast<size_t>(row) < origin.size() ? origin[row] : -1;
  // Dropping any earlier table of the same slot keeps at most one per slot, so Find returns the
  // latest Take.
  tables_.erase(std::remove_if(tables_.begin(), tables_.end(),
                               [&](const TTable& t) { return t.slot == table.slot; }),
                tables_.end());
  tables_.push_back(std::move(table));
}

const TBootHints::TTable* TBootHints::Find(TStype s, TSorient o) const {
  for (const TTable& table : tables_)
    if (table.slot == Slot(s, o)) return &table;
  return nullptr;
}

void TBootHints::FrontOrigin(const TBootFront& front, int32_t k, TRowOrigin& origin) const {
  origin.clear();
  // Every smoothed pseudo set comes from the same kept rows, so k matters only for a subsample,
  // which yields j-1 for each column j where samples.E(k, j) holds.
  if (front.Par.Homogenous) {
    origin = smoothed_rows_;
    return;
  }
  // A subsample lists its units in reference order.
  const TBooleanMatrix& samples = front.Samples();
  for (int32_t j = 1; j <= samples.n(); ++j)
    if (samples.E(k, j)) origin.push_back(j - 1);
}

void TBootHints::Apply(TEfficiencyModel& model, const TRowOrigin& origin,
                       int32_t references) const {
  const TTable* table = Find(model.StypeValue(), model.SorientValue());
  const size_t units = static_cast<size_t>(model.n_obs());
  // A missing table, a changed basis width or a row count other than units × width gives no hints,
  // so misaligned rows never reach StartUnits.
  if (table == nullptr || table->width != model.BasisWidth() ||
      table->rows.size() != units * static_cast<size_t>(table->width)) {
    model.StartUnits.clear();
    return;
  }
  // The row of the solved set that comes from each reference row.
  std::vector<int32_t> row_of(static_cast<size_t>(std::max(references, 0)), -1);
  for (size_t r = 0; r < origin.size(); ++r)
    if (origin[r] >= 0 && origin[r] < references) row_of[origin[r]] = static_cast<int32_t>(r);
  model.StartUnits.resize(table->rows.size());
  for (size_t k = 0; k < table->rows.size(); ++k) {
    const int32_t reference = table->rows[k];
    // Negative entries, -1 or the -2 - row codes of logicals, pass through unchanged.
    model.StartUnits[k] = reference < 0            ? reference
                          : reference < references ? row_of[reference]
                                                   : -1;
  }
}

std::string TBootHints::Save() const {
  TByteWriter out;
  out.Put(static_cast<int32_t>(tables_.size()));
  for (const TTable& table : tables_) {
    out.Put(table.slot);
    out.Put(table.width);
    out.PutArray(table.rows.data(), table.rows.size());
  }
  out.PutArray(smoothed_rows_.data(), smoothed_rows_.size());
  return std::move(out.Bytes());
}

void TBootHints::Restore(const std::string& bytes) {
  TByteReader in(bytes);
  tables_.clear();
  const int32_t count = in.Get<int32_t>();
  for (int32_t t = 0; t < count; ++t) {
    TTable table;
    table.slot = in.Get<int32_t>();
    table.width = in.Get<int32_t>();
    in.GetArray(table.rows);
    tables_.push_back(std::move(table));
  }
  in.GetArray(smoothed_rows_);
}
