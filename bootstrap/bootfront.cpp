/*
 * Builds and stores each bootstrap iteration's pseudo reference set for a TBootFront. Prepare
 * fixes the settings and keeps the reference rows, and then draws everything at once. For the
 * smoothed procedure that is a pseudo-efficiency for every iteration and unit, in fRandomMatrix,
 * applied to the radially projected set; for the subsample procedure it is a membership mask, in
 * fSamples. GetFrontSet later reads only that stored state to assemble iteration i into a caller's
 * dataset, so iterations can be built in any order. SavePrepared and RestorePrepared carry the
 * same state between processes as bytes, and both must walk the fields in one order.
 */
#include "bootstrap/bootfront.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bootstrap/BootCluster.h"

namespace {

// Writes the name, the two dimensions, mNet, each name list with its count and then the m * n
// values; RestoreDataset reads them back in exactly this order.
void SaveDataset(TByteWriter& out, const TDataset& set) {
  out.PutString(set.Name);
  out.Put(set.m());
  out.Put(set.n());
  out.Put(set.mNet);
  for (const TNameList* names : {&set.VarNames, &set.CaseNames}) {
    out.Put(static_cast<int32_t>(names->size()));
    for (const std::string& name : *names) out.PutString(name);
  }
  out.PutArray(set.MA(), static_cast<size_t>(set.m()) * static_cast<size_t>(set.n()));
}

// Reads what SaveDataset wrote, in the same order. A value count that differs from m * n throws
// rather than leaving part of the matrix unfilled.
TDataset RestoreDataset(TByteReader& in) {
  std::string name = in.GetString();
  const int32_t m = in.Get<int32_t>();
  const int32_t n = in.Get<int32_t>();
  TDataset set(m, n);
  set.Name = std::move(name);
  set.mNet = in.Get<int32_t>();
  for (TNameList* names : {&set.VarNames, &set.CaseNames}) {
    const int32_t count = in.Get<int32_t>();
    for (int32_t i = 0; i < count; ++i) names->Add(in.GetString());
  }
  std::vector<double> values;
  in.GetArray(values);
  if (values.size() != static_cast<size_t>(m) * static_cast<size_t>(n))
    throw std::runtime_error("broadcast data set has the wrong size");
  std::copy(values.begin(), values.end(), set.MA());
  return set;
}

// A column is fixed only when its flag is present and equals 1, so a column beyond the flag
// vector's length is scaled like any other.
bool FixedColumn(const TLongVector& fixed, int32_t j) { return j <= fixed.m() && fixed.E1(j) == 1; }

}  // namespace

int32_t TBootFront::SubSampleSize(int32_t n, double share) {
  // For example, n = 25 and share 0.5 give 12.5, which becomes 12.
  return static_cast<int32_t>(std::nearbyint(n * share));  // default rounding: ties to even
}

// Checks run in order: no share can work, then the share is too small, then the share keeps every
// unit. For n = 40 and n_var = 3 the least size is 10; a share of 0.2 gives 8, and the suggested
// share is 24%, since 40 * 0.24 = 9.6 rounds to 10.
std::string TBootFront::SampleShareProblem(int32_t n, double share, int32_t n_var) {
  const int32_t size = SubSampleSize(n, share);
  const int32_t least = MinSubSampleSize(n_var);
  const std::string what = "A sample share of " + FloatText(share * 100, '.') + "% of the " +
                           std::to_string(n) + " reference units gives subsamples of " +
                           std::to_string(size) + (size == 1 ? " unit" : " units");
  const std::string need = "a subsample needs at least " + std::to_string(least) +
                           " units (at least 10, and more than the " + std::to_string(n_var) +
                           " inputs and outputs)";
  // Here no subsample can be both large enough and smaller than the data, so no share is
  // suggested.
  if (least >= n)
    return what + ": " + need + " and must leave out at least one unit, so " + std::to_string(n) +
           " reference units are too few for the subsample bootstrap; use the smoothed one";
  if (size < least) {
    // The smallest whole percentage whose subsamples are large enough, by the same rounding.
    int32_t percent = 1;
    while (SubSampleSize(n, percent / 100.0) < least) ++percent;
    return what + ": " + need + "; choose a share of at least " + std::to_string(percent) + "%";
  }
  if (size >= n)
    return what +
           ": every subsample would be the data itself; choose a share that leaves out at "
           "least one unit";
  return {};
}

std::vector<std::string> TBootFront::FileNames(const std::string& label) const {
  // The names match those Prepare writes, and the list is empty whenever Prepare writes no files.
  if (!Par.Homogenous || !(Par.FullReport || Par.DrawFiles)) return {};
  const std::string suffix = label.empty() ? ".csv" : " " + label + ".csv";
  return {"RadialSet" + suffix, "RandomTheta" + suffix};
}

bool TBootFront::Prepare(const TDoubleVector& Eff, const TDataset& Original, int32_t n_inpVar,
                         const TLongVector& fixedVar, TStype stype, TSorient sOrient,
                         TRandomGenerator& random, const std::string& label,
                         const TPrepareProgress& progress) {
  // A repeated call keeps the earlier draws and does not consume `random`.
  if (fPrepared) return true;
  fSOrient = sOrient;
  fsType = stype;
  n_inp = n_inpVar;
  fPrepared = true;
  fixed = fixedVar;
  E = Eff;
  const int32_t units = Original.mNet;
  const int32_t columns = Original.n();
  // A negative iteration count is treated as zero, which leaves the draw matrices empty.
  const int32_t iterations = Par.Iterations > 0 ? Par.Iterations : 0;
  // Without a progress callback the preparation never stops early.
  const TPrepareProgress go_on = [&](const std::string& what, int64_t done, int64_t total) {
    return !progress || progress(what, done, total);
  };

  // The reference units; the smoothed procedure keeps only those with a finite efficiency.
  std::vector<int32_t> rows;
  // Rows are 1-based. The subsample procedure keeps all mNet reference rows, while the smoothed
  // procedure keeps a row only when it has a finite efficiency.
  for (int32_t i = 1; i <= units; ++i)
    if (!Par.Homogenous || (i <= E.Length() && std::isfinite(E.E1(i)))) rows.push_back(i);
  fOriginal = TDataset(static_cast<int32_t>(rows.size()), columns);
  fOriginal.Name = Original.Name;
  fOriginal.VarNames = Original.VarNames;
  for (size_t r = 0; r < rows.size(); ++r) {
    fOriginal.CaseNames.Add(Original.CaseNames[rows[r] - 1]);
    fOriginal.AssignRow(static_cast<int32_t>(r) + 1, Original, rows[r]);
  }
  TDoubleVector kept(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) kept.SetE1(static_cast<int32_t>(r) + 1, E.E1(rows[r]));
  // E is compacted so that E.E1(r) belongs to row r of fOriginal, which RadialMappedSet relies on.
  E = kept;
  const int32_t n = fOriginal.m();

  if (Par.Homogenous) {
    // The smoothers receive the full Eff, not the compacted E.
    if (Par.Smoother == TSmoother::SimarWilson)
      fKernel.emplace(Eff, Par.Smoothing, Par.Bandwidth, Par.GivenBandwidth);
    else
      fKDE.emplace(Eff, Par.Smoothing, true, Par.KernelCore, Par.KernelArraySize);
    // This needs fOriginal, E, fixed, n_inp and fSOrient, so it must come after they are set
    // above.
    fRadialSet = RadialMappedSet();
    fRandomMatrix = TDataset(iterations, n);
    fRandomMatrix.Name = Original.Name + " RandomTheta draws units in columns iterations in rows.";
    fRandomMatrix.VarNames = fOriginal.CaseNames;
    TDoubleVector theta(n);
    // The draws consume `random` in iteration order, so the same generator state reproduces the
    // same matrix.
    for (int32_t k = 1; k <= iterations; ++k) {
      if (fKernel)
        fKernel->DrawRandom(theta, random);
      else
        fKDE->DrawRandom(theta, random);
      fRandomMatrix.CaseNames.Add("It" + std::to_string(k));
      for (int32_t j = 1; j <= n; ++j) fRandomMatrix.SetE(k, j, theta.E1(j));
      if (!go_on("Drawing pseudo-efficiencies", k, iterations)) return false;
    }
    if (Par.FullReport || Par.DrawFiles) {
      const std::string suffix = label.empty() ? ".csv" : " " + label + ".csv";
      fRadialSet.WriteCSV("RadialSet" + suffix);
      // A file name is recorded only after its write finishes, so RandomTheta is not listed when a
      // cancel stops its write.
      files_written_.push_back("RadialSet" + suffix);
      if (!WriteDraws("RandomTheta" + suffix, go_on)) return false;
      files_written_.push_back("RandomTheta" + suffix);
    }
  } else if (Par.SubSample && !Par.Heterogenous) {
    fSampleSize = SubSampleSize(n, Par.SampleShare);
    // SampleShareProblem is given zero variables because only the size bounds matter here.
    if (fSampleSize < 1 || fSampleSize >= n)
      fOriginal.ArrayError("TBootFront.Prepare: " + SampleShareProblem(n, Par.SampleShare, 0));
    fSamples = TBooleanMatrix(iterations, n);
    for (int32_t k = 1; k <= iterations; ++k) {
      int32_t marked = 0;
      while (marked < fSampleSize) {
        // The + 1 makes the draw a 1-based unit. A unit already marked is simply drawn again, so
        // each iteration marks exactly fSampleSize distinct units; this ends because fSampleSize <
        // n.
        const int32_t j = random.Below(n) + 1;
        if (!fSamples.E(k, j)) {
          fSamples.SetE(k, j, true);
          ++marked;
        }
      }
      if (!go_on("Drawing subsamples", k, iterations)) return false;
    }
  }
  return true;
}

void TBootFront::ReplaceDraws(const std::vector<std::vector<double>>& draws,
                              const std::vector<bool>& use, const std::string& label) {
  // Only cells inside both the matrix and the given vectors change, and units whose `use` flag is
  // false keep their Prepare draw.
  for (int32_t k = 1; k <= fRandomMatrix.m() && k <= static_cast<int32_t>(draws.size()); ++k)
    for (int32_t j = 1; j <= fRandomMatrix.n() && j <= static_cast<int32_t>(use.size()); ++j)
      if (use[static_cast<size_t>(j) - 1])
        fRandomMatrix.SetE(k, j, draws[static_cast<size_t>(k) - 1][static_cast<size_t>(j) - 1]);
  if (Par.Homogenous && (Par.FullReport || Par.DrawFiles))
    WriteDraws("RandomTheta" + (label.empty() ? std::string(".csv") : " " + label + ".csv"),
               [](const std::string&, int64_t, int64_t) { return true; });
}

bool TBootFront::WriteDraws(const std::string& file_name, const TPrepareProgress& go_on) const {
  // The layout of the dataset writers (title, header, a line per iteration, an empty line and
  // the descriptive rows of each unit over the iterations), written line by line so that a long
  // write reports its progress and stops on a cancel. The descriptive rows come first, a block of
  // units at a time for the same reason (their medians sort every unit's draws).
  const int32_t iterations = fRandomMatrix.m();
  const int32_t units = fRandomMatrix.n();
  // For example, 120 units are summarised as blocks 1-50, 51-100 and 101-120, each holding every
  // iteration of its units.
  constexpr int32_t kBlock = 50;
  TDataset descriptives;
  for (int32_t first = 1; first <= units; first += kBlock) {
    const int32_t last = std::min(units, first + kBlock - 1);
    TDataset block(iterations, last - first + 1);
    block.VarNames.assign(fRandomMatrix.VarNames.begin() + (first - 1),
                          fRandomMatrix.VarNames.begin() + last);
    for (int32_t k = 1; k <= iterations; ++k)
      for (int32_t j = first; j <= last; ++j) block.SetE(k, j - first + 1, fRandomMatrix.E(k, j));
    const TDataset rows = block.DescriptivesSet();
    // The first block sets the row count and case names of the descriptive rows, which the later
    // blocks fill column by column.
    if (first == 1) {
      descriptives = TDataset(rows.m(), units);
      descriptives.CaseNames = rows.CaseNames;
    }
    for (int32_t i = 1; i <= rows.m(); ++i)
      for (int32_t j = first; j <= last; ++j) descriptives.SetE(i, j, rows.E(i, j - first + 1));
    if (!go_on("Summarising the draws", last, units)) return false;
  }
  bool complete = true;
  {
    TTextWriter out(file_name);
    out.WriteLine(fRandomMatrix.Name);
    std::string line;
    // Each header cell is preceded by a comma, which leaves an empty first cell above the
    // case-name column.
    for (const std::string& name : fRandomMatrix.VarNames) line += "," + CsvCell(name);
    out.WriteLine(line);
    auto write_row = [&](const TDataset& set, int32_t i) {
      line = CsvCell(set.CaseNames[i - 1]);
      for (int32_t j = 1; j <= set.n(); ++j) {
        line += ',';
        line += CsvCell(FloatText(set.E(i, j)));
      }
      out.WriteLine(line);
    };
    // Once `go_on` asks to stop, no further lines or descriptive rows are written and Close is
    // never reached.
    for (int32_t k = 1; k <= iterations && complete; ++k) {
      write_row(fRandomMatrix, k);
      complete = go_on("Writing " + file_name, k, iterations);
    }
    if (complete) {
      out.WriteLine();
      for (int32_t i = 1; i <= descriptives.m(); ++i) write_row(descriptives, i);
      out.Close();
    }
    // A file stopped half-way is no result: the writer, not closed, leaves the name as it was.
  }
  return complete;
}

void TBootFront::GetFrontSet(int32_t i, TDataset& front) const {
  // `i` is a 1-based row of fRandomMatrix or fSamples. When neither procedure applies, `front` is
  // left as it was.
  if (Par.Homogenous) {
    TDoubleVector theta(fRandomMatrix.n());
    for (int32_t j = 1; j <= fRandomMatrix.n(); ++j) theta.SetE1(j, fRandomMatrix.E(i, j));
    CalcHomogenousObsMat(theta, front);
  } else if (Par.SubSample && !Par.Heterogenous) {
    CalcSubSampleObsMat(i, front);
  }
}

TDataset TBootFront::RadialMappedSet() const {
  TDataset set = fOriginal;
  set.Name = "RadialMappedSet all original reference set observations mapped to the frontier";
  if (E.Length() == 0) return TDataset();
  // For example, in input orientation an input of 10 with E = 0.8 becomes 8. In output orientation
  // an output of 10 with E = 1.25 becomes 8.
  for (int32_t i = 1; i <= set.m(); ++i) {
    for (int32_t j = 1; j <= set.n(); ++j) {
      if (FixedColumn(fixed, j)) continue;
      const bool input = j <= n_inp;
      if ((fSOrient == inp || fSOrient == cost) && input) set.SetE(i, j, set.E(i, j) * E.E1(i));
      if (fSOrient == outp && !input) set.SetE(i, j, set.E(i, j) / E.E1(i));
    }
  }
  return set;
}

void TBootFront::CalcHomogenousObsMat(const TDoubleVector& BootRandomTheta, TDataset& front) const {
  // `front` is replaced by a copy of the radial set only when its shape or case count differs, so
  // a caller reusing one dataset across iterations keeps its storage and names.
  if (front.m() != fRadialSet.m() || front.n() != fRadialSet.n() ||
      front.CaseNames.Count() != fRadialSet.CaseNames.Count()) {
    front = fRadialSet;
  }
  const int32_t columns = fRadialSet.n();
  const double* radial = fRadialSet.MA();
  double* out = front.MA();
  for (int32_t i = 1; i <= fRadialSet.m(); ++i) {
    const double theta = BootRandomTheta.E1(i);
    for (int32_t j = 1; j <= columns; ++j) {
      // This index walks the arrays row by row, matching the layout both datasets are written with
      // here.
      const int64_t at = static_cast<int64_t>(i - 1) * columns + (j - 1);
      double v = radial[at];
      if (!FixedColumn(fixed, j)) {
        const bool input = j <= n_inp;
        // This undoes the projection: a projected input of 8 with theta 0.8 gives 10.
        if ((fSOrient == inp || fSOrient == cost) && input) v /= theta;
        if (fSOrient == outp && !input) v *= theta;
      }
      out[at] = v;
    }
  }
}

void TBootFront::CalcSubSampleObsMat(int32_t i, TDataset& front) const {
  const int32_t columns = fOriginal.n();
  if (front.m() != fSampleSize || front.n() != columns) {
    front = TDataset(fSampleSize, columns);
    front.Name = fOriginal.Name;
    front.VarNames = fOriginal.VarNames;
  }
  // Case names are rebuilt on every call because each iteration holds different units.
  front.CaseNames.clear();
  int32_t row = 0;
  for (int32_t j = 1; j <= fOriginal.m() && row < fSampleSize; ++j) {
    if (!fSamples.E(i, j)) continue;
    front.AssignRow(++row, fOriginal, j);
    front.CaseNames.Add(fOriginal.CaseNames[j - 1]);
  }
}

std::string TBootFront::SavePrepared() const {
  // The field order here is the order RestorePrepared reads. Each mask cell is stored as one byte,
  // 1 for a member.
  TByteWriter out;
  out.Put(static_cast<int32_t>(fsType));
  out.Put(static_cast<int32_t>(fSOrient));
  out.Put(n_inp);
  out.Put(fSampleSize);
  out.PutArray(fixed.MA(), static_cast<size_t>(fixed.Length()));
  SaveDataset(out, fOriginal);
  SaveDataset(out, fRadialSet);
  SaveDataset(out, fRandomMatrix);
  out.Put(fSamples.m());
  out.Put(fSamples.n());
  for (int32_t k = 1; k <= fSamples.m(); ++k)
    for (int32_t j = 1; j <= fSamples.n(); ++j) out.Put(static_cast<uint8_t>(fSamples.E(k, j)));
  return std::move(out.Bytes());
}

void TBootFront::RestorePrepared(const std::string& bytes) {
  TByteReader in(bytes);
  fsType = static_cast<TStype>(in.Get<int32_t>());
  fSOrient = static_cast<TSorient>(in.Get<int32_t>());
  n_inp = in.Get<int32_t>();
  fSampleSize = in.Get<int32_t>();
  std::vector<int32_t> flags;
  in.GetArray(flags);
  fixed = TLongVector(static_cast<int32_t>(flags.size()));
  for (size_t j = 0; j < flags.size(); ++j) fixed.SetE1(static_cast<int64_t>(j) + 1, flags[j]);
  fOriginal = RestoreDataset(in);
  fRadialSet = RestoreDataset(in);
  fRandomMatrix = RestoreDataset(in);
  const int32_t rows = in.Get<int32_t>();
  const int32_t columns = in.Get<int32_t>();
  fSamples = TBooleanMatrix(rows, columns);
  for (int32_t k = 1; k <= rows; ++k)
    for (int32_t j = 1; j <= columns; ++j) fSamples.SetE(k, j, in.Get<uint8_t>() != 0);
  // Marking the generator as prepared lets GetFrontSet work at once, and it makes a later Prepare
  // call return without drawing.
  fPrepared = true;
}
