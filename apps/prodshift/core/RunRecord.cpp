// The run record of a Malmquist run: what it read, every choice it made and the command line
// that repeats it.
#include "models/RunRecord.h"

#include <array>
#include <utility>

#include "bootstrap/BootRecord.h"
#include "prodshift/core/mainmalm.h"

namespace {

std::string OnOff(bool value) { return value ? "on" : "off"; }

// The word --profile takes for each profile: the accumulated profile is written "sequential"; a
// value outside the three cases gives an empty word.
std::string ProfileOption(TProfile profile) {
  switch (profile) {
    case TProfile::Annual:
      return "annual";
    case TProfile::Accumulated:
      return "sequential";
    case TProfile::Common:
      return "common";
  }
  return "";
}

std::string ProfileCaption(TProfile profile) {
  switch (profile) {
    case TProfile::Annual:
      return "Contemporaneous (annual)";
    case TProfile::Accumulated:
      return "Sequential (accumulated)";
    case TProfile::Common:
      return "Intertemporal (common)";
  }
  return "";
}

// The --model value is the scale text, a colon, then the orientation. Every orientation other than
// outp and cost is written "inp", so an output-oriented model gives "<scale>:outp".
std::string ModelText(const TMalmquistSettings& s) {
  return StypeString(s.ModelScale) + ":" +
         (s.ModelOrient == outp   ? "outp"
          : s.ModelOrient == cost ? "cost"
                                  : "inp");
}

// The report switches with their command-line words and captions.
struct TReportWord {
  const char* word;
  const char* caption;
  // A pointer to the switch's bool member, so one table serves both the command line and the run
  // record.
  bool TMalmquistSettings::*field;
};
// The array's order is the order of the --report words and of the record's lines.
const std::array<TReportWord, 9> kReportWords = {{
    {"efficiencies", "Efficiencies", &TMalmquistSettings::Efficiencies},
    {"adjusted", "Slack Adjusted", &TMalmquistSettings::Adjusted},
    {"super", "Superefficiencies", &TMalmquistSettings::Super},
    {"torgersen", "Torgersens Rho", &TMalmquistSettings::Torgersen},
    {"reference", "Reference Sets", &TMalmquistSettings::Reference},
    {"slacks", "Slacks", &TMalmquistSettings::Slacks},
    {"shadow", "Shadow Prices", &TMalmquistSettings::Shadow},
    {"optimal", "Optimal Values", &TMalmquistSettings::Optimals},
    {"lambda", "Reference Weights", &TMalmquistSettings::Lambda},
}};

// The decomposition switches with their command-line words and captions.
const std::array<TReportWord, 4> kDecompositionWords = {{
    {"main", "Main Frontier Decomposition", &TMalmquistSettings::Decomp},
    {"bias", "Bias Decomposition", &TMalmquistSettings::Bias},
    {"scale", "Scale Decomposition", &TMalmquistSettings::Scale},
    {"group", "Group frontier comparison", &TMalmquistSettings::GroupFront},
}};

// Joins the words of the switches that are on, with commas only between them: with Efficiencies
// and Slacks on, "efficiencies,slacks". The result is an empty string when none is on.
template <size_t N>
std::string Words(const std::array<TReportWord, N>& words, const TMalmquistSettings& s) {
  std::string list;
  for (const TReportWord& w : words)
    if (s.*(w.field)) list += (list.empty() ? "" : ",") + std::string(w.word);
  return list;
}

}  // namespace

std::string TMalmquistProgram::EquivalentCommandLine() const {
  std::string line = "prodshift run";
  std::string labels;
  bool prices = false;
  // Periods go in path order; each file name is shell-quoted and each label joins the comma list
  // for --labels.
  for (const TSet* set : path_order_) {
    line += " " + ShellWord(set->NameL);
    labels += (labels.empty() ? "" : ",") + set->IndexEB;
    prices = prices || set->PriceSet != nullptr;
  }
  // Once any period has a price set, every period gets a --prices, in the same path order as the
  // period files.
  if (prices)
    for (const TSet* set : path_order_) line += " --prices " + ShellWord(set->PNameL);
  for (const TVariables& variable : VarArray) line += RoleOptions(variable);
  line += " --model " + ModelText(Settings);
  line += " --profile " + ProfileOption(Settings.Profile);
  line += std::string(" --reference ") + (Settings.PooledBase ? "pooled" : "base");
  // With base-period reference, each set marked as base adds its own --base-period label.
  if (!Settings.PooledBase) {
    for (const TSet* set : path_order_)
      if (set->BaseRB) line += " --base-period " + ShellWord(set->IndexEB);
  }
  line += " --labels " + ShellWord(labels);
  const std::string reports = Words(kReportWords, Settings);
  if (!reports.empty()) line += " --report " + reports;
  if (!Settings.AverageUnit) line += " --no-average-unit";
  // Both summaries on gives "panel,sample". Both off writes '', so the line still states the empty
  // choice rather than leaving the option out.
  std::string summaries = Settings.Summaries ? "panel" : "";
  if (Settings.Pairwise) summaries += summaries.empty() ? "sample" : ",sample";
  line += " --summaries " + (summaries.empty() ? std::string("''") : summaries);
  const std::string decomposition = Words(kDecompositionWords, Settings);
  line += " --decomposition " + (decomposition.empty() ? std::string("''") : decomposition);
  line += " --threads " + std::to_string(Run.Threads);
  if (Settings.Bootstrap) line += " --bootstrap" + BootstrapOptions(BootParams, BootSeed);
  if (Settings.DebugFiles) line += " --debug-files";
  if (!Settings.TidyFile.empty()) line += " --tidy " + ShellWord(Settings.TidyFile);
  return line;
}

// Puts the files read, each choice with its caption, the bootstrap details and the files written
// into the record in a fixed order, and returns what Close gives back.
std::string TMalmquistProgram::WriteRunRecord() const {
  TRunRecord record(RunRecordFileName(), "prodshift");
  for (const TSet* set : path_order_) {
    record.Put("period file " + set->IndexEB, set->NameL);
    if (set->PriceSet) record.Put("input price file " + set->IndexEB, set->PNameL);
  }
  std::string order;
  for (const auto& set : Sets) order += (order.empty() ? "" : ",") + set->Name;
  record.Put("period order", order);
  for (const TVariables& variable : VarArray)
    record.Put("variable " + variable.Name, RoleText(variable));
  record.Put("Models", ModelText(Settings));
  record.Put("Technology time profile", ProfileCaption(Settings.Profile));
  record.Put("Enveloping reference", Settings.PooledBase ? "Pooled base" : "Base period");
  // The base is named only when BaseSet is a valid set number; an out-of-range BaseSet writes no
  // line instead of reading Set().
  if (!Settings.PooledBase && BaseSet >= 1 && BaseSet <= static_cast<int32_t>(Sets.size()))
    record.Put("Base", Set(BaseSet).Name);
  for (const TReportWord& w : kReportWords) record.Put(w.caption, OnOff(Settings.*(w.field)));
  record.Put("Average unit", OnOff(Settings.AverageUnit));
  record.Put("Panel Summaries", OnOff(Settings.Summaries));
  record.Put("Pairwise Sample Summaries", OnOff(Settings.Pairwise));
  for (const TReportWord& w : kDecompositionWords)
    record.Put(w.caption, OnOff(Settings.*(w.field)));
  record.Put("Bootstrap measures", OnOff(Settings.Bootstrap));
  record.Put("Debug files", OnOff(Settings.DebugFiles));
  // A Run.Seed of 0 means a clock seed is drawn, so the seed actually used, BootSeed, is recorded
  // beside it.
  if (Settings.Bootstrap)
    PutBootstrapRecord(record, BootParams, Run.Seed, BootSeed, BootCompleted, BootCancelled);
  record.Put("threads", std::to_string(Run.Threads));
  // The ranks line appears only for a job of more than one rank.
  if (Cluster->Ranks() > 1) record.Put("MPI ranks", std::to_string(Cluster->Ranks()));
  record.PutFiles(files_written_);
  // The equivalent command line comes last, after the files written.
  record.Put("command line", EquivalentCommandLine());
  return record.Close();
}
