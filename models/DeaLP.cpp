/*
 * Gives the text forms of the scale types and orientations, the nesting test between scale types,
 * and the reads of TLambda's weight records. Each reader walks the records from MA() in stored
 * order and stops at the smaller of the written count fnuml and the capacity fPostN. It turns the
 * 0-based record indices into the 1-based indices of TDataset and TBooleanVector.
 */
#include "models/DeaLP.h"

std::string StypeString(TStype st) {
  switch (st) {
    case fdh:
      return "fdh";
    case vrs:
      return "vrs";
    case nirs:
      return "nirs";
    case crs:
      return "crs";
    case ndrs:
      return "ndrs";
  }
  return "";
}

bool TechnologyWithin(TStype inner, TStype outer) {
  // fdh lies within every technology, and every technology lies within crs; the pair (nirs, ndrs)
  // fails both here and on the next line, since nirs is not vrs.
  if (inner == outer || inner == fdh || outer == crs) return true;
  return inner == vrs && outer != fdh;
}

std::string SorientString(TSorient so) {
  switch (so) {
    case add:
      return "additive_pareto";
    case inp:
      return "inputsaving";
    case outp:
      return "outputincreasing";
    case cost:
      return "cost";
    case graph:
      return "graph";
    case directional:
      return "directional";
    case revenue:
      return "revenue";
    case sbm:
      return "sbm";
    case profit:
      return "profit";
  }
  return "";
}

void TLambda::Dim(int32_t i, int32_t j, int32_t PostN) {
  fnuml = PostN;
  TSparseDoubleArray::Dim(i, j, PostN);
}

double TLambda::GetE(int32_t i, int32_t j) const {
  const TSparseDoubleRecord* records = MA();
  for (int32_t s = 0; s < fnuml && s < fPostN; ++s) {
    // Records are sorted by evaluated unit, so the scan stops at the first record past unit i.
    if (records[s].k > i - 1) break;
    if (records[s].k == i - 1 && records[s].l == j - 1) return records[s].v;
  }
  return 0;
}

void TLambda::SetEfficient(TBooleanVector& Eff) const {
  const TSparseDoubleRecord* records = MA();
  // A unit referenced by several units is set once per record; flags are only set, so any flags
  // already in Eff stay.
  for (int32_t s = 0; s < fnuml && s < fPostN; ++s) Eff.SetE1(records[s].l + 1, true);
}

TDataset TLambda::Square() const {
  TDataset square(m(), n());
  const TSparseDoubleRecord* records = MA();
  for (int32_t s = 0; s < fnuml && s < fPostN; ++s)
    square.SetE(records[s].k + 1, records[s].l + 1, records[s].v);
  return square;
}

TDataset TLambda::TransformLambda(const TBooleanVector& Eff) const {
  // column_of maps a 1-based unit to its 1-based column, or 0 when the unit is unflagged: flags on
  // units 2 and 5 give columns 1 and 2.
  std::vector<int32_t> column_of(static_cast<size_t>(Eff.m()) + 1, 0);
  int32_t columns = 0;
  for (int32_t u = 1; u <= Eff.m(); ++u)
    if (Eff.E1(u)) column_of[u] = ++columns;
  TDataset weights(Eff.m(), columns);
  const TSparseDoubleRecord* records = MA();
  for (int32_t s = 0; s < fnuml && s < fPostN; ++s) {
    int32_t unit = records[s].l + 1;
    int32_t column = unit >= 1 && unit <= Eff.m() ? column_of[unit] : 0;
    // An unflagged reference unit has no column: the index check reports the broken invariant.
    weights.SetE(records[s].k + 1, column, records[s].v);
  }
  return weights;
}
