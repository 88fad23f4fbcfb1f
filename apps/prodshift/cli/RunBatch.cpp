/*
 * Turns a `prodshift run` command line into a Malmquist run and maps its outcome to an exit code.
 * The RunBatch overloads all end in the one taking hooks. That one hands the usage text, ParseRun
 * and Execute to RunProgramCommandLine. ParseRun reads every argument into a TCommand and then
 * checks the options against one another. Execute then works on a fresh TMalmquistProgram in a
 * fixed order: it opens the period and price files, labels the sets, marks the base period,
 * applies the variable roles and settings, and sets up the run. It then calls the hooks around the
 * run, lists the written files on standard output, and reports cancellation, failed checks,
 * infeasible and missing values on standard error.
 */
#include "prodshift/cli/RunBatch.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "bootstrap/BootCluster.h"
#include "prodshift/core/mainmalm.h"
#include "shared/cli/BootCli.h"

namespace prodshift_cli {

namespace {

// `prodshift --help` and `prodshift run --help`. Its layout is what the manual page maker reads:
// a heading ends in a colon and holds no double quotes, an option's description starts at column
// 23, and a list stands one entry a line at column 25 under an option whose description has a
// second line.
const char* const kUsage = R"USAGE(Usage: prodshift run PERIODFILE... [options]
  or:  prodshift run --help
  or:  prodshift --help
  or:  prodshift --version

Measures productivity change between periods: every PERIODFILE (a .csv file, or a blank-separated
.prn/.dat file) holds one period of the same units, one row per unit. Writes the Malmquist index
files of the panel (units in every period) and of the sample (units in any period) into the
current folder. At most 10 period files (9 with a pooled set) and 12 variables.

Each period is labelled by the last one or two digits of its file name (prod1998.csv gives 98;
a name without digits gives its position). The periods run in the text order of their labels:
prod1998, prod1999, prod2000 give 00, 98, 99; use --labels to set labels that sort in time order.
Each option gives the window setting it stands for and its default in brackets.

Options:
  --prices FILE        input prices of one period, one column per input named like it, the
                       units in the period file's order; give one per period file (repeatable),
                       matched to the period files in sorted path order ["Input Prices Files";
                       none; needed by the cost model]
  --input NAME         make variable NAME an input (repeatable)
  --output NAME        make variable NAME an output (repeatable)
  --exclude NAME       leave variable NAME out (repeatable)
                       [roles by default: a name ending in "-" is an input, in "+" an output;
                       otherwise the first variable is an input and the others are outputs]
  --fixed NAME         mark variable NAME as fixed, not scaled radially ["Fixed"; none]
  --group-by NAME      group the units by the integer part of NAME ["Group by"; none]
  --model SCALE:ORIENT
                       the model: SCALE vrs, nirs or crs, ORIENT inp, outp or cost ["Models":
                       rows "DEA" (vrs), "NIRS", "CRS", columns "Input", "Output", "Cost";
                       vrs:inp]
  --profile P          how each period's front is formed, one of these
                       ["Technology time profile"; annual]:
                         annual      "Contemporaneous (annual)": the period's own units
                         sequential  "Sequential (accumulated)": the units of it and all
                                     earlier periods
                         common      "Intertemporal (common)": the units of all periods
  --reference R        base technology of the indices, one of these
                       ["Enveloping reference"; pooled]:
                         pooled  "Pooled base": the front of all periods' units (label Pool)
                         base    "Base period": the period given by --base-period
  --base-period LABEL  the base period with --reference base ["Base"; the first file in
                       sorted path order]
  --labels L1,L2,...   the period labels, in sorted path order of the period files [from the
                       file names]
  --report LIST        comma-separated reports, of these ["Reports"; none]:
                       (efficiencies writes every solved model's results file)
                         efficiencies  Efficiencies
                         reference     Reference Sets
                         adjusted      Slack Adjusted
                         super         Superefficiencies
                         torgersen     Torgersens Rho
                         slacks        Slacks
                         shadow        Shadow Prices
                         optimal       Optimal Values
                         lambda        Reference Weights
  --no-average-unit    leave out the average units SAU, PAU and GAU_ ["Average unit"; on]
  --summaries LIST     panel and/or sample ["Panel Summaries" on, "Pairwise Sample
                       Summaries" off; panel]
  --decomposition LIST
                       main, bias, scale and/or group ["Main Frontier Decomposition" on,
                       "Bias Decomposition", "Scale Decomposition", "Group frontier
                       comparison" off; main]
  --threads N          solve on N threads; 0 uses every core [0]. Results do not depend on it.
  --tidy FILE          also write every index and efficiency of the run as one long table to
                       FILE, with the columns unit,group,model,quantity,variable,value; after a
                       bootstrap also every report's columns (model "Bootstrap Panel ..." or
                       "Bootstrap Sample ...") [none]
  --plots DIR          also draw the Malmquist components per pair of periods (geometric
                       means over the units, with their bootstrap intervals after a bootstrap)
                       into folder DIR as PNG, SVG and PDF [none]
  --no-wait            when another run is writing one of this run's files, stop (exit 3)
                       instead of waiting for it to finish

Bootstrap of the indices, window Statistics / Bootstrap:
  --bootstrap          bootstrap every index of the summaries ["Bootstrap measures"; off]; each
                       report goes to "<short name> Boot.csv", for example
                       "P M_Pool_19_21 Boot.csv"
  --procedure NAME     smoothed (homogenous smoothed bootstrap) or subsample ["Procedure";
                       smoothed]
  --iterations N       bootstrap iterations, 20 to 10000 ["Iterations"; 2000]
  --sample-share PCT   subsample size in % of each period's units, 1 to 1000; the subsample
                       must hold at least max(10, inputs + outputs + 1) units and leave out at
                       least one ["Sample share in %"; 90]
  --smoothing PCT      smoothing factor in %, 1 to 1000, scales the bandwidth of either
                       smoother ["Smoothing in %"; 100]
  --smoother NAME      table (a draw table of the kernel estimate over all scores) or
                       simar-wilson (the reflected kernel drawn from directly, with variance
                       correction; the units in every period drawn jointly over the periods,
                       keeping the correlation of their efficiencies) ["Smoother"; table]
  --bandwidth H        simar-wilson's bandwidth: rule (robust normal reference), cv
                       (least-squares cross-validation), both over the inefficient units'
                       scores and their mirror images, or a number from 0.000001 to 10
                       ["Bandwidth"; rule]
  --interval-scale S   score or reciprocal: the scale on which the bias, corrected estimate
                       and interval of each cross-period efficiency (E3
                       and E1or2 reports) are taken ["Interval scale"; score]
  --full-report        also write each report's per-iteration file, and the draw files
                       below ["Full Iteration Results"; off]
  --draw-files         write the smoothed bootstrap's "RadialSet <label>.csv" (a period's units
                       projected onto its frontier) and "RandomTheta <label>.csv" (every
                       pseudo-efficiency drawn) per resampled period ["Draw Files"; off]
  --debug-files        write "DEBUG <prefix> bootstrap front <last set> iteration 1.csv", the
                       constant-returns front of the last set (the pooled set when there is one)
                       in the first iteration, to check the pseudo data ["Debug files"; off]
  --seed N             seed of the random draws, 0 to 4294967295; 0 takes one from the clock
                       ["Seed"; 0]. The same seed gives the same files for any --threads.
  Ctrl-C stops the bootstrap between iterations; the reports then cover the iterations
  completed.
  Each report ends with column N, the iterations that gave the row a value (a unit outside an
  iteration's technology has none there); its statistics use those, and a row with a value in
  fewer than half keeps only Estimate and N. A warning names such rows.

Files:
  Variable names are matched without regard to letter case. Names of the files written go to
  standard output; status texts and warnings to standard error. Every run also writes
  "<prefix> Run record.csv" with its settings, the seed used, the files written and the command
  line that repeats it, and last "<prefix> Run record.sha256" with the SHA-256 of every file of
  the run (check them with sha256sum -c). No run replaces one of its input files: an output
  named like one (or through a link) is a usage error.

Exit codes:
  0    the index files were written
  1    a check of the data failed
  2    a usage error
  3    a file could not be read or written, or a fatal error
  4    the files were written but some unit has no value because the solver failed or its data
       were unusable (each is named on standard error; a unit outside another period's
       technology is a normal outcome and only counted)
  130  the bootstrap was cancelled (Ctrl-C)
)USAGE";

// Cuts at each comma and keeps empty items between commas: "a,,b" gives a, "", b, but "a," gives
// only a, and "" gives no items at all; the --report, --summaries and --decomposition loops skip
// empty words, while --labels rejects them after parsing.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream stream(list);
  std::string item;
  while (std::getline(stream, item, ',')) items.push_back(item);
  return items;
}

// Splits at the first colon, so "vrs:inp" gives scale "vrs" and orientation "inp"; both parts are
// compared with SameText.
void ParseModel(const std::string& text, TMalmquistSettings& settings) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos)
    throw TUsageError{"--model takes SCALE:ORIENT, not '" + text + "'"};
  const std::string scale = text.substr(0, colon), orient = text.substr(colon + 1);
  // Tested before the scale lookup so that fdh gets its own message rather than "unknown scale
  // type".
  if (SameText(scale, "fdh"))
    throw TUsageError{"the FDH models have no Malmquist run: choose vrs, nirs or crs"};
  bool scale_ok = false;
  // The accepted spellings are whatever StypeString returns for these three scales.
  for (TStype s : {vrs, nirs, crs}) {
    if (SameText(StypeString(s), scale)) {
      settings.ModelScale = s;
      scale_ok = true;
    }
  }
  if (!scale_ok) throw TUsageError{"unknown scale type '" + scale + "' (vrs, nirs, crs)"};
  const std::map<std::string, TSorient> kOrients = {{"inp", inp}, {"outp", outp}, {"cost", cost}};
  // A linear search with SameText rather than map::find, because the keys must match by SameText
  // and not by exact text.
  auto at = std::find_if(kOrients.begin(), kOrients.end(),
                         [&](const auto& item) { return SameText(item.first, orient); });
  if (at == kOrients.end())
    throw TUsageError{"unknown orientation '" + orient + "' (inp, outp, cost)"};
  settings.ModelOrient = at->second;
}

void ApplyReport(TMalmquistSettings& settings, const std::string& word) {
  // Maps each report word to a pointer to the bool member it turns on, so one loop handles every
  // report; note "optimal" sets Optimals.
  const std::map<std::string, bool TMalmquistSettings::*> kReports = {
      {"efficiencies", &TMalmquistSettings::Efficiencies},
      {"adjusted", &TMalmquistSettings::Adjusted},
      {"super", &TMalmquistSettings::Super},
      {"torgersen", &TMalmquistSettings::Torgersen},
      {"reference", &TMalmquistSettings::Reference},
      {"slacks", &TMalmquistSettings::Slacks},
      {"shadow", &TMalmquistSettings::Shadow},
      {"optimal", &TMalmquistSettings::Optimals},
      {"lambda", &TMalmquistSettings::Lambda}};
  for (const auto& [text, field] : kReports) {
    if (SameText(text, word)) {
      // Reports only switch flags on; repeating a word has no further effect, and no word turns a
      // report off.
      settings.*field = true;
      return;
    }
  }
  throw TUsageError{"unknown report '" + word + "'"};
}

// Everything ParseRun reads from the command line, kept until Execute applies it to the program.
struct TCommand {
  std::vector<std::string> period_files;
  std::vector<std::string> price_files;
  std::vector<TVariableChoice> choices;
  // Labels in sorted path order of the period files, assigned to the sets by index in Execute.
  std::vector<std::string> labels;
  // Kept apart from labels because "--labels ''" yields an empty list; the count check then still
  // catches it, since there is always at least one period file.
  bool labels_given = false;
  std::string base_period;
  TMalmquistSettings settings;
  // 0 means every core, per the usage text.
  int threads = 0;
  std::string plots;
  TBootstrapSettings boot;
  // --no-wait clears this; Execute copies it into WaitForOutputs.
  bool wait = true;
};

TCommand ParseRun(const std::vector<std::string>& args) {
  TCommand command;
  // Starts at 1, so args[0] is never read as an option or a period file.
  for (size_t a = 1; a < args.size(); ++a) {
    const std::string& arg = args[a];
    // Consumes the next argument as this option's value by advancing a, so a value such as "-x" is
    // never taken for an option; throws a usage error at the end of the line.
    auto value = [&]() -> const std::string& {
      if (a + 1 >= args.size()) throw TUsageError{arg + " needs a value"};
      return args[++a];
    };
    if (arg == "--prices") {
      // Repeatable; order kept, and the count is matched against the period files after the loop.
      command.price_files.push_back(value());
    } else if (arg == "--input" || arg == "--output" || arg == "--exclude" || arg == "--fixed" ||
               arg == "--group-by") {
      // Stores the option name with its value so ApplyChoices can apply roles in command-line
      // order.
      command.choices.push_back({arg, value()});
    } else if (arg == "--model") {
      ParseModel(value(), command.settings);
    } else if (arg == "--profile") {
      const std::string& text = value();
      if (SameText(text, "annual"))
        command.settings.Profile = TProfile::Annual;
      else if (SameText(text, "sequential"))
        command.settings.Profile = TProfile::Accumulated;
      else if (SameText(text, "common"))
        command.settings.Profile = TProfile::Common;
      else
        throw TUsageError{"unknown profile '" + text + "' (annual, sequential, common)"};
    } else if (arg == "--reference") {
      const std::string& text = value();
      if (SameText(text, "pooled"))
        command.settings.PooledBase = true;
      else if (SameText(text, "base"))
        command.settings.PooledBase = false;
      else
        throw TUsageError{"unknown reference '" + text + "' (pooled, base)"};
    } else if (arg == "--base-period") {
      command.base_period = value();
      if (command.base_period.empty()) throw TUsageError{"--base-period needs a label"};
    } else if (arg == "--labels") {
      command.labels = SplitList(value());
      command.labels_given = true;
    } else if (arg == "--report") {
      for (const std::string& word : SplitList(value()))
        if (!word.empty()) ApplyReport(command.settings, word);
    } else if (arg == "--no-average-unit") {
      command.settings.AverageUnit = false;
    } else if (arg == "--summaries") {
      // Both flags are cleared first, so the list replaces the default: "--summaries sample" gives
      // Pairwise only, and "--summaries ," turns both off.
      command.settings.Summaries = command.settings.Pairwise = false;
      for (const std::string& word : SplitList(value())) {
        if (SameText(word, "panel"))
          command.settings.Summaries = true;
        else if (SameText(word, "sample"))
          command.settings.Pairwise = true;
        else if (!word.empty())
          throw TUsageError{"unknown summary '" + word + "' (panel, sample)"};
      }
    } else if (arg == "--decomposition") {
      TMalmquistSettings& s = command.settings;
      // As with --summaries, the list replaces the defaults rather than adding to them.
      s.Decomp = s.Bias = s.Scale = s.GroupFront = false;
      for (const std::string& word : SplitList(value())) {
        if (SameText(word, "main"))
          s.Decomp = true;
        else if (SameText(word, "bias"))
          s.Bias = true;
        else if (SameText(word, "scale"))
          s.Scale = true;
        else if (SameText(word, "group"))
          s.GroupFront = true;
        else if (!word.empty())
          throw TUsageError{"unknown decomposition '" + word + "' (main, bias, scale, group)"};
      }
    } else if (arg == "--tidy") {
      command.settings.TidyFile = value();
    } else if (arg == "--plots") {
      command.plots = value();
      // Called as soon as the option is read, before any data file is opened.
      RequirePlots();
    } else if (arg == kNoWaitOption) {
      command.wait = false;
    } else if (arg == "--threads") {
      command.threads = ParseThreads(value());
    } else if (arg == "--bootstrap") {
      command.settings.Bootstrap = true;
    } else if (arg == "--debug-files") {
      command.settings.DebugFiles = true;
    } else if (ParseBootstrapOption(arg, value, command.boot)) {
    } else if (!arg.empty() && arg[0] == '-') {
      throw TUsageError{"unknown option " + arg};
    } else {
      command.period_files.push_back(arg);
    }
  }
  // The cross-checks run after the loop, so the options may come in any order, e.g. --base-period
  // before --reference base.
  if (command.period_files.empty()) throw TUsageError{"run needs at least one PERIODFILE"};
  if (!command.base_period.empty() && command.settings.PooledBase)
    throw TUsageError{"--base-period needs --reference base"};
  // Price files are optional, but when given there must be one per period file: 2 --prices with 3
  // period files fails with "(2 --prices for 3 period files)".
  if (!command.price_files.empty() && command.price_files.size() != command.period_files.size())
    throw TUsageError{"The number of input price files must equal the number of data files (" +
                      std::to_string(command.price_files.size()) + " --prices for " +
                      std::to_string(command.period_files.size()) + " period files)"};
  if (command.labels_given && command.labels.size() != command.period_files.size())
    throw TUsageError{"--labels gives " + std::to_string(command.labels.size()) + " labels for " +
                      std::to_string(command.period_files.size()) + " period files"};
  for (const std::string& label : command.labels)
    if (label.empty()) throw TUsageError{"--labels: a label is empty"};
  // Checks the bootstrap settings as a whole, once every option has been read.
  CheckBootstrapOptions(command.boot);
  return command;
}

// Runs a command line read by ParseRun as the window would run the same choices.
int Execute(const TCommand& command, TJobCli& cli, const TRunHooks* hooks) {
  TMalmquistProgram program;
  // Borrows the cli's cluster; the program is local to Execute, so it never outlives cli.
  program.Cluster = &cli.Cluster();
  // Unreadable or failing data gives exit 1, while a bad price file counts as a usage error (exit
  // 2).
  if (!program.OpenDataFiles(command.period_files)) return kExitChecksFailed;
  if (!command.price_files.empty() && !program.OpenPriceFiles(command.price_files))
    return kExitUsage;
  // Sets in sorted path order, the order in which --labels and --prices are given; the run order
  // may differ.
  const std::vector<TSet*>& sets = program.PathOrder();
  // Runs only when --labels was given, in which case ParseRun has already ensured one label per
  // period file.
  for (size_t k = 0; k < command.labels.size(); ++k) sets[k]->IndexEB = command.labels[k];
  if (!command.base_period.empty()) {
    // Searched after the labels are applied, so --base-period refers to a --labels label when one
    // was given; with duplicate labels, the first set in path order wins.
    auto base = std::find_if(sets.begin(), sets.end(), [&](const TSet* s) {
      return SameText(s->IndexEB, command.base_period);
    });
    if (base == sets.end())
      throw TUsageError{"--base-period: no period is labelled '" + command.base_period + "'"};
    // Clears BaseRB on every other set, so exactly one set is marked.
    for (TSet* set : sets) set->BaseRB = set == *base;
  }
  ApplyChoices(program.VarArray, command.choices, "the first period file");
  program.Settings = command.settings;
  program.WaitForOutputs = command.wait;
  SetUpRun(program.Run, command.threads, command.boot, cli);
  // Called after settings and run setup are in place, so the hook sees the program exactly as it
  // will run.
  if (hooks && hooks->before) hooks->before(program);
  std::optional<TInterruptScope> interrupt;
  // Held in an optional so the scope lasts until Execute returns, covering RunButtonClick; set up
  // only when there are no hooks or the hooks ask for it.
  if (!hooks || hooks->catch_interrupts) interrupt.emplace(cli.Job());
  const TRunOutcome outcome = program.RunButtonClick();
  if (hooks && hooks->after) hooks->after(program);
  // Listed before the outcome is judged, so even a cancelled or failed run names whatever it did
  // write.
  for (const std::string& file : program.FilesWritten()) cli.Out() << file << '\n';
  if (outcome == TRunOutcome::kCancelled) {
    cli.Err() << "prodshift: bootstrap cancelled after " << program.BootCompleted
              << " iterations\n";
    return cli.Agreed(kExitCancelled);
  }
  if (outcome != TRunOutcome::kFinished) {
    cli.ChecksFailed(program.ChecksFailedHere);
    // Adds a hint only for the common cause: the cost model chosen with no --prices given.
    if (command.settings.ModelOrient == cost && command.price_files.empty())
      cli.Err() << "prodshift: give the input prices with --prices FILE, once per period file\n";
    return kExitChecksFailed;
  }
  // Plots are drawn only after a finished run, from the list of files it wrote.
  if (!command.plots.empty())
    DrawPlots(TRunPlots::kProdshift, program.FilesWritten(), command.plots, cli.Out());
  bool relabel = false;
  // Set(k + 1) is the k-th set in run order, counted from 1. Example: prod1998, prod1999 and
  // prod2000 get labels 98, 99 and 00, which sort as 00, 98, 99, so the first set in run order is
  // prod2000, not the path-first prod1998, and relabel becomes true.
  for (size_t k = 0; k < sets.size(); ++k) relabel = relabel || &program.Set(k + 1) != sets[k];
  if (relabel && !command.labels_given)
    cli.Err() << "prodshift: to run the periods in another order, give labels that sort in that "
                 "order with --labels L1,L2,... (in sorted path order)\n";
  // Infeasible cross-period efficiencies are counted and reported only; they do not change the
  // exit code.
  if (program.InfeasibleCount() > 0)
    cli.Err() << "prodshift: " << program.InfeasibleCount()
              << " cross-period efficiencies are infeasible (the unit lies outside that period's "
                 "technology); the indices that use them are empty cells\n";
  const std::vector<std::string>& missing = program.MissingValues();
  if (missing.empty()) return cli.Agreed(kExitFinished);
  // At most 10 are named: with 13 missing, 10 lines follow and then "3 more efficiencies are
  // missing"; the exit code is then 4.
  const size_t shown = std::min<size_t>(missing.size(), 10);
  for (size_t k = 0; k < shown; ++k) cli.Err() << "prodshift: " << missing[k] << '\n';
  if (missing.size() > shown)
    cli.Err() << "prodshift: " << missing.size() - shown << " more efficiencies are missing\n";
  cli.Err() << "prodshift: the indices that use a missing efficiency are empty cells\n";
  return cli.Agreed(kExitNoValue);
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Without a given cluster, the run uses SingleProcess().
  return RunBatch(args, out, err, SingleProcess());
}

int RunBatch(const std::vector<std::string>& args, std::ostream& out_stream,
             std::ostream& err_stream, TBootCluster& cluster) {
  // Default hooks: no before or after calls, and interrupt handling as TRunHooks{} sets
  // catch_interrupts.
  return RunBatch(args, out_stream, err_stream, cluster, TRunHooks{});
}

int RunBatch(const std::vector<std::string>& args, std::ostream& out_stream,
             std::ostream& err_stream, TBootCluster& cluster, const TRunHooks& run_hooks) {
  // Always non-null on this path, so Execute's no-hooks branch is taken only by other callers.
  const TRunHooks* hooks = &run_hooks;
  // The usage text is the same whatever name the lambda is given.
  const TCliProgram prodshift{"prodshift", {"run"}, [](const std::string&) { return kUsage; }};
  return RunProgramCommandLine<TCommand>(
      prodshift, args, out_stream, err_stream, cluster, ParseRun,
      [hooks](const TCommand& command, TJobCli& cli) { return Execute(command, cli, hooks); });
}

}  // namespace prodshift_cli
