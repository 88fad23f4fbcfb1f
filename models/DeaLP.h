// Scale types and orientations of the efficiency models with their text forms, and the sparse
// matrix of reference weights in the record form that the solver library writes.
#pragma once

#include <cstdint>
#include <string>

#include "dmatrix/Dmatrix.h"

// Free disposal hull; variable, non-increasing, constant and non-decreasing returns to scale.
enum TStype : uint8_t { fdh, vrs, nirs, crs, ndrs };
inline constexpr int kStypeCount = 5;
// Additive (Pareto), input, output and cost orientation, and the programmes that are no radial
// orientation: the hyperbolic graph measure, the directional distance, revenue, the slacks-based
// measure and profit.
enum TSorient : uint8_t { add, inp, outp, cost, graph, directional, revenue, sbm, profit };
inline constexpr int kSorientCount = 9;

// "fdh", "vrs", "nirs", "crs", "ndrs"; the empty string for any other value.
std::string StypeString(TStype st);
// "additive_pareto", "inputsaving", "outputincreasing", "cost", "graph", "directional",
// "revenue", "sbm", "profit"; the empty string otherwise.
std::string SorientString(TSorient so);
// The technology of scale type `inner` lies within that of `outer` for any data (fdh within
// every other, vrs within nirs, ndrs and crs, nirs and ndrs within crs). The Pareto-efficient
// units of `outer` are then among those of `inner`, so `outer` may be screened from `inner`'s
// efficient set; nirs and ndrs are not nested either way.
bool TechnologyWithin(TStype inner, TStype outer);

// Reference weights: record (k, l, v) says that evaluated unit k + 1 uses reference unit l + 1
// with weight v. The records of one unit lie together and units come in ascending order. The
// record count is handed to the solver by address: the capacity on entry, the number written on
// return.
class TLambda : public TSparseDoubleArray {
 public:
  TLambda() { Dim(0, 0, 0); }
  TLambda(int32_t i, int32_t j, int32_t PostN) { Dim(i, j, PostN); }
  const char* ClassName() const override { return "TLambda"; }

  void Dim(int32_t i, int32_t j, int32_t PostN);
  // The record count (count-at-fnuml).
  int32_t Count() const { return fnuml; }
  int32_t* CountAddress() { return &fnuml; }

  // The weight of unit i on reference unit j; 0 when absent.
  double GetE(int32_t i, int32_t j) const;
  // Marks every unit that is a reference unit of some unit.
  void SetEfficient(TBooleanVector& Eff) const;
  // An m-by-n dataset of the weights.
  TDataset Square() const;
  // One row per element of Eff, one column per flagged element in unit order.
  TDataset TransformLambda(const TBooleanVector& Eff) const;

 protected:
  std::unique_ptr<TArray> Clone() const override { return std::make_unique<TLambda>(*this); }
  std::unique_ptr<TNumericArray> NewSameClass() const override {
    return std::make_unique<TLambda>();
  }

 private:
  int32_t fnuml = 0;
};
