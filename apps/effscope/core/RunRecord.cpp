// The run record: what a run read, every choice it made and the command line that repeats it.
#include "models/RunRecord.h"

#include <algorithm>
#include <cmath>

#include "bootstrap/BootRecord.h"
#include "effscope/core/maindea.h"

namespace {

// Used by both the command line and the run record, so the two spell the DGP alike: StypeString of
// the scale type, a colon, then "outp" for output orientation and "inp" for any other orientation.
std::string DgpText(const TDGP& dgp) {
  return StypeString(dgp.SType) + ":" + (dgp.SRadial == outp ? "outp" : "inp");
}

// Gives the on/off words that the record uses for each switch.
std::string OnOff(bool value) { return value ? "on" : "off"; }

// The report switches with their command-line words.
const std::array<std::pair<const char*, bool TRunSettings::*>, 8> kReportWords = {{
    {"reference", &TRunSettings::ReportReference},
    {"adjusted", &TRunSettings::ReportAdjusted},
    {"super", &TRunSettings::ReportSuper},
    {"torgersen", &TRunSettings::ReportTorgersen},
    {"slacks", &TRunSettings::ReportSlacks},
    {"shadow", &TRunSettings::ReportShadow},
    {"optimal", &TRunSettings::ReportSolx},
    {"lambda", &TRunSettings::ReportLambda},
}};

}  // namespace

// Reads the main frame, the alternate frame and Settings as they stand when it is called, so it
// repeats a run only while these are unchanged after it. last_was_test_ decides between "effscope
// test" and "effscope run", and which option blocks follow.
std::string TDeaProgram::EquivalentCommandLine() const {
  const TModelFrame& frame = MainModel;
  const bool test = last_was_test_;
  std::string line =
      std::string(test ? "effscope test " : "effscope run ") + ShellWord(frame.DataFileName());
  // An empty value gives the bare switch, as in add("--average-unit"). A non-empty value is passed
  // through ShellWord first.
  auto add = [&line](const std::string& option, const std::string& value = {}) {
    line += " " + option;
    if (!value.empty()) line += " " + ShellWord(value);
  };
  if (!obs_file_.empty()) add("--obs", obs_file_);
  if (!price_file_.empty()) add("--prices", price_file_);
  // A test's line carries no output price file, even when one is open.
  if (!test && !output_price_file_.empty()) add("--output-prices", output_price_file_);
  // RoleOptions gives each variable's role and mark options as finished text, appended as is.
  for (const TVariables& variable : frame.VarArray) line += RoleOptions(variable);
  add("--dgp", DgpText(frame.DGP()));
  if (test) {
    for (const TVariables& variable : AlternateModel.VarArray) {
      // An environmental variable is no part of the alternate model's frontier.
      add(variable.Role == TRole::Input    ? "--alt-input"
          : variable.Role == TRole::Output ? "--alt-output"
                                           : "--alt-exclude",
          variable.Name);
      // Only the Fixed marks that differ from the main model's need saying.
      const auto main = std::find_if(frame.VarArray.begin(), frame.VarArray.end(),
                                     [&](const TVariables& v) { return v.Name == variable.Name; });
      // A name that is missing from the main model counts as not Fixed there. So an alternate
      // variable that is Fixed gets "--alt-fixed". If the main model fixes x and the alternate
      // model does not, the line gets "--alt-not-fixed x".
      const bool main_fixed = main != frame.VarArray.end() && main->Fixed;
      if (variable.Fixed != main_fixed)
        add(variable.Fixed ? "--alt-fixed" : "--alt-not-fixed", variable.Name);
    }
    add("--alt-dgp", DgpText(AlternateModel.DGP()));
  } else {
    std::string measures;
    // The measures follow the order of kAllMeasures, not the order of choice.
    for (MeasureType MT : kAllMeasures) {
      if (!Settings.Include.count(MT)) continue;
      measures += (measures.empty() ? "" : ",") + MeasureOptionName(MT);
    }
    // With no measure chosen the value "," is written, because add would drop an empty value and
    // leave a bare "--measures".
    add("--measures", measures.empty() ? "," : measures);
    std::string reports;
    // The switches that are on are joined by commas in the order of kReportWords; if none is on,
    // the option is left out.
    for (const auto& [word, field] : kReportWords)
      if (Settings.*field) reports += (reports.empty() ? "" : ",") + std::string(word);
    if (!reports.empty()) add("--report", reports);
    // The kFile choice writes the path of the direction file, not the word "file".
    if (Settings.Include.count(MeasureType::D))
      add("--direction", Settings.Direction == TDirectionChoice::kFile
                             ? direction_file_
                             : DirectionChoiceText(Settings.Direction));
    if (Settings.Include.count(MeasureType::OM)) add("--order-m", std::to_string(Settings.OrderM));
    if (Settings.Include.count(MeasureType::OA))
      add("--order-alpha", FloatText(Settings.OrderAlpha, '.'));
    if (Settings.SecondStage != TSecondStage::kNone) {
      add("--second-stage", SecondStageName(Settings.SecondStage));
      if (Settings.SecondStage == TSecondStage::kSW2)
        add("--first-iterations", std::to_string(Settings.FirstIterations));
    }
  }
  if (Settings.AverageUnit) add("--average-unit");
  add("--threads", std::to_string(Run.Threads));
  const bool second_stage = !test && Settings.SecondStage != TSecondStage::kNone;
  // The bootstrap options are written for a measures bootstrap, a test or a second stage. The
  // second stage takes its iteration count from BootParams and its seed through BootSeed.
  // "--bootstrap" itself is written only for a run that bootstraps the measures.
  if (Settings.Bootstrap || test || second_stage) {
    if (!test && Settings.Bootstrap) add("--bootstrap");
    line += BootstrapOptions(BootParams, BootSeed);
  }
  return line;
}

// RunButtonClick calls this after every other output, so files_written_ is complete by then. The
// command line goes in last, and the method returns what Close returns.
std::string TDeaProgram::WriteRunRecord() const {
  const TModelFrame& frame = MainModel;
  TRunRecord record(RunRecordFileName(), "effscope");
  auto put = [&record](const std::string& key, const std::string& value) {
    record.Put(key, value);
  };
  put("data file", frame.DataFileName());
  // The observation and input price keys are written even when empty; the output price key only
  // when a file is set.
  put("observation file", obs_file_);
  put("input price file", price_file_);
  if (!output_price_file_.empty()) put("output price file", output_price_file_);
  for (const TVariables& variable : frame.VarArray)
    put("variable " + variable.Name, RoleText(variable));
  put("DGP", DgpText(frame.DGP()));
  if (last_was_test_) {
    // A model test: the alternate model instead of the measures and reports.
    put("action", "test against H0: main model");
    for (const TVariables& variable : AlternateModel.VarArray)
      put("alternate variable " + variable.Name, RoleText(variable));
    put("alternate DGP", DgpText(AlternateModel.DGP()));
  } else {
    for (MeasureType MT : kAllMeasures)
      put(MeasureCaption(MT), Settings.Include.count(MT)             ? "chosen"
                              : Measures && Measures->GetInclude(MT) ? "computed (needed)"
                                                                     : "off");
    for (const auto& [word, field] : kReportWords)
      put("report " + std::string(word), OnOff(Settings.*field));
    // Unlike the command line, this asks Measures, so it records the direction whenever D is
    // computed. The kFile choice is written as "file " followed by the path.
    if (Measures && Measures->GetInclude(MeasureType::D))
      put("direction", Settings.Direction == TDirectionChoice::kFile
                           ? "file " + direction_file_
                           : DirectionChoiceText(Settings.Direction));
    if (Settings.Include.count(MeasureType::OM)) put("Order m", std::to_string(Settings.OrderM));
    if (Settings.Include.count(MeasureType::OA))
      put("Order alpha", FloatText(Settings.OrderAlpha, '.'));
    put("Second stage", SecondStageName(Settings.SecondStage));
    if (Settings.SecondStage == TSecondStage::kSW2)
      put("First iterations", std::to_string(Settings.FirstIterations));
  }
  put("Average unit", OnOff(Settings.AverageUnit));
  put("threads", std::to_string(Run.Threads));
  // The MPI ranks are written only when the job has more than one.
  if (Cluster->Ranks() > 1) put("MPI ranks", std::to_string(Cluster->Ranks()));
  if (!last_was_test_) put("Bootstrap Measures", OnOff(Settings.Bootstrap));
  // This is the same condition under which the command line writes its bootstrap options. The
  // record also keeps the run's seed, BootSeed, and the counts of completed and cancelled
  // iterations.
  if (Settings.Bootstrap || last_was_test_ || Settings.SecondStage != TSecondStage::kNone) {
    PutBootstrapRecord(record, BootParams, Run.Seed, BootSeed, BootCompleted, BootCancelled);
  }
  record.PutFiles(files_written_);
  put("command line", EquivalentCommandLine());
  return record.Close();
}
