/*
 * Reads `effscope run` and `effscope test` command lines into a TCommand and runs them through the
 * same program object that the window drives, then maps the outcome to an exit code. ParseRun
 * turns the arguments into settings, model choices and file names, rejecting misplaced or
 * malformed options as usage errors. Execute then opens the files, applies the choices in a fixed
 * order, runs, and reports the files written. Every RunBatch overload ends in the last one, which
 * passes ParseRun, Execute and the block-built help text to RunProgramCommandLine.
 * CheckCommandLine only parses, to validate a line without running it.
 */
#include "effscope/cli/RunBatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "bootstrap/BootCluster.h"
#include "effscope/core/maindea.h"
#include "shared/cli/BootCli.h"

namespace effscope_cli {

namespace {

// The help is made of blocks, so that `effscope --help` gives the whole of it (the manual page is
// made from it) and `effscope run --help` and `effscope test --help` give what their command
// takes. Its layout is what the manual page maker reads: a heading ends in a colon and holds no
// double quotes, an option's description starts at column 23, and a list stands one entry a line
// at column 25 under an option whose description has a second line.
const char* const kSynopsisRun = "Usage: effscope run DATAFILE [options]\n";
// One synopsis line per command, for `run --help` and `test --help`; the full help uses
// kSynopsisAll, which lists every form.
const char* const kSynopsisTest = "Usage: effscope test DATAFILE [options]\n";
const char* const kSynopsisAll = R"USAGE(Usage: effscope run DATAFILE [options]
  or:  effscope test DATAFILE [options]
  or:  effscope run --help
  or:  effscope test --help
  or:  effscope --help
  or:  effscope --version
)USAGE";

// Each About block starts with a line break, so it sits one blank line below the synopsis it
// follows.
const char* const kAboutRun = R"USAGE(
Measures the efficiency of the units in DATAFILE (a .csv file, or a blank-separated .prn/.dat
file) and writes the results files of every model, and the summary file, into the current folder.
Each option gives the window setting it stands for and its default in brackets.
)USAGE";

const char* const kAboutTest = R"USAGE(
Tests the main model (H0) on DATAFILE against an alternate model (window "Test of"): both are
estimated on the data and on bootstrapped reference sets generated under the main model, and the
ratio S2 = main efficiency / alternate efficiency is bootstrapped with them. The main model takes
the options of run but --measures, --report, --tidy and --bootstrap (a test always bootstraps);
the alternate model starts as a copy of the main one (Group by aside) and is changed with the
options of the alternate model. Each option gives the window setting it stands for and its
default in brackets.
)USAGE";

// The options of the main model, which run and test share.
const char* const kModelOptions = R"USAGE(
Options:
  --obs FILE           observations measured against DATAFILE ["Observations"; none: the units
                       of DATAFILE themselves]
  --prices FILE        input prices, one column per input named like it ["Input Prices"; none]
  --output-prices FILE
                       output prices, one column per output named like it ["Output
                       Prices"; none]
  --input NAME         make variable NAME an input (repeatable)
  --output NAME        make variable NAME an output (repeatable)
  --exclude NAME       leave variable NAME out (repeatable)
  --environment NAME   make variable NAME an environmental variable of the second stage, neither
                       input nor output (repeatable) ["Environment"; none]
                       [roles by default: a name ending in "-" is an input, in "+" an output;
                       otherwise the first variable is an input and the others are outputs]
  --fixed NAME         mark variable NAME as fixed, not scaled radially ["Fixed"; none]
  --group-by NAME      group the units by the integer part of NAME ["Group by"; none]
  --dgp SCALE:ORIENT   data generating process: SCALE fdh, vrs, nirs, ndrs or crs, ORIENT inp
                       or outp ["DGP"; vrs:inp]
  --average-unit       add the average unit and the group average units ["Average unit"; off]
  --threads N          solve on N threads; 0 uses every core [0]. Results do not depend on it.
)USAGE";

// This block has no heading or leading line break, so it continues the Options list of
// kModelOptions; test help leaves it out, and ParseRun rejects these options under test.
const char* const kRunOptions = R"USAGE(  --measures LIST      comma-separated measures, of these
                       ["Measures (if applicable)"; E1]:
                         E1     E1 Input technical efficiency
                         E2     E2 Output technical efficiency
                         E3     E3 Technical productivity
                         E4     E4 Input scale efficiency
                         E5     E5 Output scale efficiency
                         EC     EC Cost efficiency (needs --prices)
                         EA     EA Allocative efficiency (needs --prices)
                         EO     EO Overall efficiency/Cost productivity (needs --prices)
                         LA     Lambda scale indicator
                         Slack  S Additive slacks
                         Eps1   Eps1 Scale elasticity at input efficient
                         Eps2   Eps2 Scale elasticity at output efficient
                         Eps3   Eps3 Scale elasticity as lnE2/lnE1
                         G      G Hyperbolic graph efficiency
                         D      D Directional distance (along --direction)
                         ER     ER Revenue efficiency (needs --output-prices)
                         ERA    ERA Revenue allocative efficiency (needs --output-prices)
                         OM     OM Order-m efficiency
                         OA     OA Order-alpha efficiency
                         SBM    SBM Slacks-based measure (and SBM in or SBM out as the DGP)
                         EP     EP Profit inefficiency (Nerlovian) (needs --prices and
                                --output-prices; bounded under vrs, nirs and fdh)
  --direction DIR      the direction of D ["Direction of D"; both]: in (the unit's own
                       inputs), out (its own outputs), both, mean (the means of every
                       variable over the units), or a FILE ("Directions") with one row of
                       directions for every unit, or one row per unit named like it, a column
                       per variable named like it; fixed variables take no direction
  --order-m M          m of the order-m frontier, 1 to 100000 ["Order m"; 25]; OM also writes
                       "<data file name> Order-m outliers.csv"
  --order-alpha A      alpha of the order-alpha frontier, above 0.5 up to 1 ["Order alpha";
                       0.95]
  --report LIST        comma-separated reports, of these
                       ["Reports (if applicable)"; none]:
                         reference  Reference Sets
                         adjusted   Slack Adjusted
                         super      Superefficiencies
                         torgersen  Torgersens Rho
                         slacks     Slacks
                         shadow     Shadow Prices
                         optimal    Optimal Values
                         lambda     Reference Weights
  --tidy FILE          also write every number of the run as one long table to FILE, with the
                       columns unit,group,model,quantity,variable,value (for R's read.csv or
                       pandas.read_csv) [none]
  --plots DIR          also draw the plots of the run into folder DIR as PNG, SVG and PDF:
                       each measure's distribution, the frontiers of a model with one input
                       and one output, and the bootstrap intervals by unit [none]
  --second-stage ALG  regress 1/E1 (1/E2 for an output DGP) on the environmental variables by
                       truncated maximum likelihood, with the bootstrap of algorithm ALG:
                       sw1 (parametric bootstrap of the regression) or sw2 (the scores first
                       corrected for bias by a bootstrap); writes "<data file name> Second
                       stage.csv"; its replications are --iterations, its seed --seed
                       ["Second stage"; none]
  --first-iterations N
                       iterations of sw2's first bootstrap, 20 to 10000 ["First iterations";
                       100]
  --no-wait            when another run is writing one of this run's files, stop (exit 3)
                       instead of waiting for it to finish
)USAGE";

// The --plots entry of test, used in place of the one in kRunOptions; like that block it continues
// an option list without a heading of its own.
const char* const kTestPlots =
    R"USAGE(  --plots DIR          also draw the bootstrap intervals of the main model, the alternate model
                       and S2 by unit into folder DIR as PNG, SVG and PDF [none]
)USAGE";

// The heading of run's bootstrap options, which includes --bootstrap itself; test uses
// kTestBootHeading, which has no --bootstrap because a test always bootstraps.
const char* const kBootHeading = R"USAGE(
Bootstrap of the measures, window Statistics / Bootstrap:
  --bootstrap          bootstrap every chosen measure ["Bootstrap Measures"; off]; D, ER,
                       ERA, SBM and EP cannot be bootstrapped
)USAGE";

const char* const kTestBootHeading = R"USAGE(
Bootstrap of the test, window Statistics / Bootstrap:
)USAGE";

// The bootstrap options shared by run and test; the block starts directly with option lines so it
// follows either heading.
const char* const kBootOptions =
    R"USAGE(  --procedure NAME     smoothed (homogenous smoothed bootstrap) or subsample ["Procedure";
                       smoothed]
  --iterations N       bootstrap iterations, 20 to 10000 ["Iterations"; 2000]
  --sample-share PCT   subsample size in % of the reference units, 1 to 1000; the subsample
                       must hold at least max(10, inputs + outputs + 1) units and leave out at
                       least one ["Sample share in %"; 90]
  --smoothing PCT      smoothing factor in %, 1 to 1000, scales the bandwidth of either
                       smoother ["Smoothing in %"; 100]
  --smoother NAME      table (a draw table of the kernel estimate over all scores) or
                       simar-wilson (the reflected kernel drawn from directly, with variance
                       correction) ["Smoother"; table]
  --bandwidth H        simar-wilson's bandwidth: rule (robust normal reference), cv
                       (least-squares cross-validation), both over the inefficient units'
                       scores and their mirror images, or a number from 0.000001 to 10
                       ["Bandwidth"; rule]
  --interval-scale S   score or reciprocal: the scale on which the bias, corrected estimate
                       and interval of each radial efficiency (E1, E2, E3 and the model test's
                       efficiencies) are taken ["Interval scale"; score]
  --full-report        also write each measure's per-iteration file, and the draw files
                       below ["Full Iteration Results"; off]
  --draw-files         write the smoothed bootstrap's "RadialSet.csv" (the reference units
                       projected onto the frontier) and "RandomTheta.csv" (every
                       pseudo-efficiency drawn) ["Draw Files"; off]
  --seed N             seed of the random draws, 0 to 4294967295; 0 takes one from the clock
                       ["Seed"; 0]. The same seed gives the same files for any --threads.
  Ctrl-C stops the bootstrap between iterations; the summary then covers the iterations
  completed.
  Each bootstrap table ends with column N, the iterations that gave the row a value (a unit
  outside an iteration's pseudo technology has none there); its statistics use those, and a
  row with a value in fewer than half keeps only Estimate and N. A warning names such rows.
)USAGE";

// Only `effscope test --help` and the full help include this block.
const char* const kTestOptions = R"USAGE(
Alternate model of the test, window Test of:
  --alt-input NAME     make variable NAME an input of the alternate model (repeatable)
  --alt-output NAME    make variable NAME an output of the alternate model (repeatable)
  --alt-exclude NAME   leave variable NAME out of the alternate model (repeatable)
  --alt-fixed NAME     mark variable NAME fixed in the alternate model (repeatable)
  --alt-not-fixed NAME
                       clear the Fixed mark of NAME in the alternate model (repeatable)
  --alt-dgp SCALE:ORIENT
                       the alternate model's DGP [the main model's]
  A test writes "Main Boot Boot.csv", "Alt Boot Boot.csv" and "S2 Boot Boot.csv" (with
  --full-report also their "... FullBootest.csv"), "<data file name> Test Summary.csv" with
  both DGPs, and the run record. S2 is reported without bias correction: its CorrEst is the
  bootstrap mean and its Lo/Up columns are plain percentiles of S2 under H0.
)USAGE";

// Appended to every help text, whichever command it is for.
const char* const kClosing = R"USAGE(
Files:
  Variable names are matched without regard to letter case. Names of the files written go to
  standard output; status texts and warnings to standard error. Every run also writes
  "<data file name> Run record.csv" with its settings, the seed used, the files written and the
  command line that repeats it, and last "<data file name> Run record.sha256" with the SHA-256
  of every file of the run (check them with sha256sum -c). No run replaces one of its input
  files: an output named like one (or through a link) is a usage error. A value that is not a
  finite number (an empty cell, a text, inf, 1e309) stops the read with the file, line and
  column named.

Exit codes:
  0    the summary (of a test: its reports) was written
  1    a check of the data failed
  2    a usage error
  3    a file could not be read or written, or a fatal error
  4    the files were written but some unit has no efficiency because the solver failed or its
       data were unusable (the units are named in a warning; an infeasible super-efficiency
       programme does not count)
  130  the bootstrap or test was cancelled (Ctrl-C)
)USAGE";

// `text` without its leading line break, each line indented by two blanks.
std::string Indented(const std::string& text) {
  // Blank lines get no indent: "\nab\n\ncd\n" becomes "  ab\n\n  cd\n". The full help uses this to
  // set the test's About text under its own heading.
  std::string out;
  bool line_start = true;
  for (size_t k = text.front() == '\n' ? 1 : 0; k < text.size(); ++k) {
    if (line_start && text[k] != '\n') out += "  ";
    out.push_back(text[k]);
    line_start = text[k] == '\n';
  }
  return out;
}

// What `effscope --help` (`which` empty), `effscope run --help` or `effscope test --help` says.
std::string Help(const std::string& which) {
  // Any `which` other than "run" or "test" gives the full help: run's blocks, then the test's
  // blocks under a "Model test" heading, with the model and bootstrap options listed once.
  std::string text;
  if (which == "run")
    text = std::string(kSynopsisRun) + kAboutRun + kModelOptions + kRunOptions + kBootHeading +
           kBootOptions;
  else if (which == "test")
    text = std::string(kSynopsisTest) + kAboutTest + kModelOptions + kTestPlots + kTestOptions +
           kTestBootHeading + kBootOptions;
  else
    text = std::string(kSynopsisAll) + kAboutRun + kModelOptions + kRunOptions + kBootHeading +
           kBootOptions + "\nModel test, effscope test DATAFILE [options]:\n" +
           Indented(kAboutTest) + "\n" + kTestPlots + kTestOptions;
  return text + kClosing;
}

// Empty items are dropped, so "E1,,E2," gives {"E1", "E2"} and an empty list gives no items.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream stream(list);
  std::string item;
  while (std::getline(stream, item, ',')) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// A whole number from `low` to `high` given to `option`.
int32_t ParseCount(const std::string& option, const std::string& text, int32_t low, int32_t high) {
  // The range is checked on the double before the cast, so the cast is always in range; "2.5"
  // fails the whole-number test, and "20" passes for 20 to 10000.
  double v = 0;
  if (!TryParseNumber(text, '.', v) || v != std::floor(v) || v < low || v > high)
    throw TUsageError{option + " takes a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not '" + text + "'"};
  return static_cast<int32_t>(v);
}

MeasureType ParseMeasure(const std::string& name) {
  static const std::map<std::string, MeasureType> kNames = {
      {"E1", MeasureType::E1},       {"E2", MeasureType::E2},     {"E3", MeasureType::E3},
      {"E4", MeasureType::E4},       {"E5", MeasureType::E5},     {"EC", MeasureType::EC},
      {"EA", MeasureType::EA},       {"EO", MeasureType::EO},     {"LA", MeasureType::LA},
      {"Slack", MeasureType::Slack}, {"Eps1", MeasureType::Eps1}, {"Eps2", MeasureType::Eps2},
      {"Eps3", MeasureType::Eps3},   {"G", MeasureType::G},       {"D", MeasureType::D},
      {"ER", MeasureType::ER},       {"ERA", MeasureType::ERA},   {"OM", MeasureType::OM},
      {"OA", MeasureType::OA},       {"SBM", MeasureType::SBM},
      {"EP", MeasureType::EP}};
  // The names are compared one by one with SameText rather than looked up by the map's key order;
  // a name matching none is a usage error.
  for (const auto& [text, MT] : kNames)
    if (SameText(text, name)) return MT;
  throw TUsageError{"unknown measure '" + name + "'"};
}

void ApplyReport(TRunSettings& settings, const std::string& word) {
  // A table of pointers to the report flags; a word sets its flag and never clears one, so
  // repeated words and several --report options add up.
  const std::map<std::string, bool TRunSettings::*> kReports = {
      {"reference", &TRunSettings::ReportReference}, {"adjusted", &TRunSettings::ReportAdjusted},
      {"super", &TRunSettings::ReportSuper},         {"torgersen", &TRunSettings::ReportTorgersen},
      {"slacks", &TRunSettings::ReportSlacks},       {"shadow", &TRunSettings::ReportShadow},
      {"optimal", &TRunSettings::ReportSolx},        {"lambda", &TRunSettings::ReportLambda}};
  for (const auto& [text, field] : kReports) {
    if (SameText(text, word)) {
      settings.*field = true;
      return;
    }
  }
  throw TUsageError{"unknown report '" + word + "'"};
}

// `option` names the option only in the missing-colon message. The text is cut at its first colon,
// so "vrs:inp:x" has orientation "inp:x" and is rejected.
TDGP ParseDGP(const std::string& text, const std::string& option = "--dgp") {
  const size_t colon = text.find(':');
  if (colon == std::string::npos)
    throw TUsageError{option + " takes SCALE:ORIENT, not '" + text + "'"};
  const std::string scale = text.substr(0, colon), orient = text.substr(colon + 1);
  TDGP dgp;
  bool scale_ok = false;
  // Each scale is compared with its StypeString text; the loop does not stop at a match.
  for (TStype s : {fdh, vrs, nirs, ndrs, crs}) {
    if (SameText(StypeString(s), scale)) {
      dgp.SType = s;
      scale_ok = true;
    }
  }
  if (!scale_ok)
    throw TUsageError{"unknown scale type '" + scale + "' (fdh, vrs, nirs, ndrs, crs)"};
  if (SameText(orient, "inp"))
    dgp.SRadial = inp;
  else if (SameText(orient, "outp"))
    dgp.SRadial = outp;
  else
    throw TUsageError{"unknown orientation '" + orient + "' (inp, outp)"};
  return dgp;
}

// The parsed command line. Settings and model choices are kept here and applied only in Execute;
// alt_choices and alt_dgp are filled only for test.
struct TCommand {
  bool test = false;
  std::vector<TVariableChoice> alt_choices;
  // When false, the alternate model keeps the DGP that OpenTest gives it.
  bool alt_dgp_given = false;
  TDGP alt_dgp;
  std::string data_file;
  std::string obs_file;
  std::string price_file;
  std::string output_price_file;
  // Non-empty only when --direction named something other than in, out, both or mean.
  std::string direction_file;
  std::vector<TVariableChoice> choices;
  TDGP dgp;
  TRunSettings settings;
  int threads = 0;
  TBootstrapSettings boot;
  std::string plots;
  // Cleared by --no-wait, so the run stops instead of waiting when another run holds one of its
  // files.
  bool wait = true;
};

TCommand ParseRun(const std::vector<std::string>& args) {
  TCommand command;
  // args[0] is the command word, run or test; CheckCommandLine checks it, and ParseRun only reads
  // it.
  command.test = args[0] == "test";
  for (size_t a = 1; a < args.size(); ++a) {
    const std::string& arg = args[a];
    // Advances `a` past the value, so the value is never read as an option; an option at the end
    // of the line is a usage error.
    auto value = [&]() -> const std::string& {
      if (a + 1 >= args.size()) throw TUsageError{arg + " needs a value"};
      return args[++a];
    };
    const bool run_only = arg == "--measures" || arg == "--report" || arg == "--tidy" ||
                          arg == "--bootstrap" || arg == "--output-prices" || arg == "--direction" ||
                          arg == "--order-m" || arg == "--order-alpha" ||
                          arg == "--second-stage" || arg == "--first-iterations";
    // Any option beginning with --alt- counts as test-only, even an unknown one, so under run it
    // is reported as an option of test rather than as unknown.
    const bool test_only = arg.rfind("--alt-", 0) == 0;
    // These checks come before the value is read, so a misplaced option is reported by name even
    // if its value is missing.
    if (command.test && run_only) throw TUsageError{arg + " is an option of run, not of test"};
    if (!command.test && test_only) throw TUsageError{arg + " is an option of test, not of run"};
    if (arg == "--alt-input" || arg == "--alt-output" || arg == "--alt-exclude" ||
        arg == "--alt-fixed" || arg == "--alt-not-fixed") {
      command.alt_choices.push_back({arg, value()});
    } else if (arg == "--alt-dgp") {
      command.alt_dgp = ParseDGP(value(), arg);
      command.alt_dgp_given = true;
    } else if (arg == "--obs") {
      command.obs_file = value();
    } else if (arg == "--prices") {
      command.price_file = value();
    } else if (arg == "--output-prices") {
      command.output_price_file = value();
    } else if (arg == "--direction") {
      const std::string& direction = value();
      static const std::map<std::string, TDirectionChoice> kChoices = {
          {"in", TDirectionChoice::kInputs},
          {"out", TDirectionChoice::kOutputs},
          {"both", TDirectionChoice::kBoth},
          {"mean", TDirectionChoice::kMean}};
      // Any value that is not one of the four words is taken as a file name: "--direction MEAN"
      // (compared by SameText) gives kMean, while "--direction dirs.csv" gives kFile with that
      // name.
      command.settings.Direction = TDirectionChoice::kFile;
      command.direction_file = direction;
      for (const auto& [word, choice] : kChoices) {
        if (SameText(word, direction)) {
          command.settings.Direction = choice;
          command.direction_file.clear();
        }
      }
    } else if (arg == "--order-m") {
      command.settings.OrderM = ParseCount(arg, value(), 1, 100000);
    } else if (arg == "--order-alpha") {
      const std::string& text = value();
      double alpha = 0;
      // The negated test also rejects NaN; 0.5 is refused and 1 is accepted.
      if (!TryParseNumber(text, '.', alpha) || !(alpha > 0.5 && alpha <= 1))
        throw TUsageError{arg + " takes a number above 0.5 up to 1, not '" + text + "'"};
      command.settings.OrderAlpha = alpha;
    } else if (arg == "--second-stage") {
      const std::string& text = value();
      if (SameText(text, "sw1"))
        command.settings.SecondStage = TSecondStage::kSW1;
      else if (SameText(text, "sw2"))
        command.settings.SecondStage = TSecondStage::kSW2;
      else
        throw TUsageError{arg + " takes sw1 or sw2, not '" + text + "'"};
    } else if (arg == "--first-iterations") {
      command.settings.FirstIterations = ParseCount(arg, value(), 20, 10000);
    } else if (arg == "--input" || arg == "--output" || arg == "--exclude" || arg == "--fixed" ||
               arg == "--group-by" || arg == "--environment") {
      command.choices.push_back({arg, value()});
    } else if (arg == "--dgp") {
      command.dgp = ParseDGP(value());
    } else if (arg == "--measures") {
      // Include is replaced, not added to, so the last --measures wins; an empty list leaves
      // Include empty.
      command.settings.Include.clear();
      for (const std::string& name : SplitList(value()))
        command.settings.Include.insert(ParseMeasure(name));
    } else if (arg == "--report") {
      for (const std::string& word : SplitList(value())) ApplyReport(command.settings, word);
    } else if (arg == "--tidy") {
      command.settings.TidyFile = value();
    } else if (arg == "--plots") {
      command.plots = value();
      RequirePlots();
    } else if (arg == kNoWaitOption) {
      command.wait = false;
    } else if (arg == "--average-unit") {
      command.settings.AverageUnit = true;
    } else if (arg == "--threads") {
      command.threads = ParseThreads(value());
    } else if (arg == "--bootstrap") {
      command.settings.Bootstrap = true;
    } else if (ParseBootstrapOption(arg, value, command.boot)) {
    } else if (!arg.empty() && arg[0] == '-') {
      throw TUsageError{"unknown option " + arg};
    } else if (command.data_file.empty()) {
      // The first argument that is not an option is the data file; a second one is an error.
      command.data_file = arg;
    } else {
      throw TUsageError{"more than one data file: " + command.data_file + " and " + arg};
    }
  }
  if (command.data_file.empty()) throw TUsageError{args[0] + " needs a DATAFILE"};
  // This check runs after the whole line is read, so --bootstrap and --measures may come in either
  // order.
  if (command.settings.Bootstrap) {
    for (MeasureType MT : command.settings.Include)
      if (!Bootstrappable(MT))
        throw TUsageError{"--bootstrap does not take " + MeasureOptionName(MT) +
                          ": only the radial-type measures can be bootstrapped"};
  }
  // Bootstrap options are checked together here, once every one has been read.
  CheckBootstrapOptions(command.boot);
  return command;
}

// Runs a command line read by ParseRun as the window would run the same choices.
int Execute(const TCommand& command, TJobCli& cli, const TRunHooks* hooks) {
  // The cluster is attached before any file is opened. The other files are opened after the data
  // file and before the variable choices are applied.
  TDeaProgram program;
  program.Cluster = &cli.Cluster();
  const std::string warning = program.MainModel.OpenDataFile(command.data_file);
  // A warning from opening the data file is shown, but the run goes on.
  if (!warning.empty()) ShowWarning(warning);
  if (!command.obs_file.empty()) program.OpenObservationFile(command.obs_file);
  if (!command.price_file.empty()) program.OpenPriceFile(command.price_file);
  if (!command.output_price_file.empty()) program.OpenOutputPriceFile(command.output_price_file);
  if (!command.direction_file.empty()) program.OpenDirectionFile(command.direction_file);
  ApplyChoices(program.MainModel.VarArray, command.choices, "the data file");
  program.MainModel.SetDGP(command.dgp);
  if (command.test) {
    // The alternate model is opened before its choices are applied, so --alt- options change only
    // the alternate model and not the main one.
    program.OpenTest();
    ApplyChoices(program.AlternateModel.VarArray, command.alt_choices, "the data file");
    if (command.alt_dgp_given) program.AlternateModel.SetDGP(command.alt_dgp);
  }
  // The settings are copied in whole, after the models are set up and before SetUpRun and the run.
  program.Settings = command.settings;
  program.WaitForOutputs = command.wait;
  SetUpRun(program.Run, command.threads, command.boot, cli);
  // The before hook sees the fully set-up program, just before the run starts.
  if (hooks && hooks->before) hooks->before(program);
  std::optional<TInterruptScope> interrupt;
  // The interrupt scope exists only for the run and the calls after it, until Execute returns; it
  // is made when no hooks are given or when the hooks ask for interrupts to be caught.
  if (!hooks || hooks->catch_interrupts) interrupt.emplace(cli.Job());
  const TRunOutcome outcome = command.test ? program.TestBtnClick() : program.RunButtonClick();
  if (hooks && hooks->after) hooks->after(program);
  // The written files are listed whatever the outcome, including after a cancel or a failed check.
  for (const std::string& file : program.FilesWritten()) cli.Out() << file << '\n';
  // Plots are drawn only after a finished run, from the files it wrote.
  if (outcome == TRunOutcome::kFinished && !command.plots.empty())
    DrawPlots(TRunPlots::kEffscope, program.FilesWritten(), command.plots, cli.Out());
  switch (outcome) {
    // A finished run gives kExitNoValue when some unit has no value or the second stage reported a
    // problem, and otherwise gives kExitFinished.
    case TRunOutcome::kFinished:
      // A second stage that made no table counts as a missing result.
      return cli.Agreed(program.UnitsWithoutValue > 0 || !program.SecondStageProblem.empty()
                            ? kExitNoValue
                            : kExitFinished);
    case TRunOutcome::kCancelled:
      // The message names the test or the bootstrap, with the number of iterations completed
      // before the cancel.
      cli.Err() << "effscope: " << (command.test ? "test" : "bootstrap") << " cancelled after "
                << program.BootCompleted << " iterations\n";
      return cli.Agreed(kExitCancelled);
    // Falls through to the failed-check handling below the switch.
    case TRunOutcome::kChecksFailed:
      break;
  }
  cli.ChecksFailed(program.ChecksFailedHere);
  // When a chosen measure needs input prices and none were given, a hint is added. EP needs both
  // kinds of price, so both hints can be printed.
  if (command.price_file.empty() && std::any_of(command.settings.Include.begin(),
                                                command.settings.Include.end(), [](MeasureType MT) {
                                                  return MT == MeasureType::EC ||
                                                         MT == MeasureType::EA ||
                                                         MT == MeasureType::EO ||
                                                         MT == MeasureType::EP;
                                                }))
    cli.Err() << "effscope: give the input prices with --prices FILE\n";
  if (command.output_price_file.empty() &&
      std::any_of(command.settings.Include.begin(), command.settings.Include.end(),
                  [](MeasureType MT) {
                    return MT == MeasureType::ER || MT == MeasureType::ERA || MT == MeasureType::EP;
                  }))
    cli.Err() << "effscope: give the output prices with --output-prices FILE\n";
  // Every path that does not return in the switch ends with the failed-check exit code.
  return kExitChecksFailed;
}

}  // namespace

// Parses only: nothing is opened or run, and the result is discarded, so the first problem found
// comes out as a TUsageError.
void CheckCommandLine(const std::vector<std::string>& args) {
  if (args.empty() || (args[0] != "run" && args[0] != "test"))
    throw TUsageError{"a command line starts with run or test"};
  ParseRun(args);
}

// Runs in a single process by default.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunBatch(args, out, err, SingleProcess());
}

// Runs with no hooks: no before or after callback, and interrupts are caught.
int RunBatch(const std::vector<std::string>& args, std::ostream& out_stream,
             std::ostream& err_stream, TBootCluster& cluster) {
  return RunBatch(args, out_stream, err_stream, cluster, TRunHooks{});
}

int RunBatch(const std::vector<std::string>& args, std::ostream& out_stream,
             std::ostream& err_stream, TBootCluster& cluster, const TRunHooks& run_hooks) {
  // The lambda holds a pointer to run_hooks, which is used within this call to
  // RunProgramCommandLine.
  const TRunHooks* hooks = &run_hooks;
  // The program name, its two commands and the Help function that gives their help texts.
  const TCliProgram effscope{"effscope", {"run", "test"}, Help};
  return RunProgramCommandLine<TCommand>(
      effscope, args, out_stream, err_stream, cluster, ParseRun,
      [hooks](const TCommand& command, TJobCli& cli) { return Execute(command, cli, hooks); });
}

}  // namespace effscope_cli
