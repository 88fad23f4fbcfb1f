/*
 * Reads and checks the bootstrap options that the bootstrapping command lines share, and runs
 * those command lines as one rank of a job. ParseBootstrapOption fills a TBootstrapSettings one
 * argument at a time. CheckBootstrapOptions then refuses combinations that have no effect, and
 * SetUpRun copies the thread count, seed and port into the run and hands the settings to
 * BootParamInit. TJobCli routes output and ports by rank. Its Agreed and ChecksFailed broadcast
 * through the cluster, so in a job every rank must call them in the same order. ApplyChoices and
 * AnswerWithoutRunning serve the parsing that comes before a run.
 */
#include "shared/cli/BootCli.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <exception>

namespace {

// A whole number within [low, high] for `option`; anything else is a usage error (the command
// line never changes what was asked).
int64_t RangedNumber(const std::string& option, const std::string& text, int64_t low,
                     int64_t high) {
  size_t used = 0;
  long long number = 0;
  // The first character must be a digit or '-', so inputs that stoll would otherwise take, such as
  // " 5" or "+5", are refused.
  bool ok = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
  if (ok) {
    try {
      // stoll throws on "-" alone (no digits) and on values beyond long long; both become the
      // usage error below.
      number = std::stoll(text, &used);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  // A partial parse is refused: "12abc" gives 12 with used 2, and 2 is not 5.
  if (!ok || used != text.size() || number < low || number > high)
    throw TUsageError{option + " takes a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not '" + text + "'"};
  return number;
}

// A decimal number written in full (a point as decimal mark); not a number when `text` is
// anything else.
double DecimalNumber(const std::string& text) {
  // The character filter keeps out whitespace, "inf", "nan" and hex forms that stod would accept.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
    return std::nan("");
  size_t used = 0;
  double number = std::nan("");
  try {
    number = std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nan("");
  }
  // "1.5.2" passes the filter, but stod stops after "1.5" (used 3 of 5), so the result is NaN.
  return used == text.size() ? number : std::nan("");
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

bool ParseBootstrapOption(const std::string& arg, const std::function<const std::string&()>& value,
                          TBootstrapSettings& boot) {
  if (arg == "--procedure") {
    const std::string& name = value();
    if (SameText(name, "smoothed"))
      boot.Procedure = 1;
    else if (SameText(name, "subsample"))
      boot.Procedure = 0;
    else
      throw TUsageError{"--procedure takes smoothed or subsample, not '" + name + "'"};
  } else if (arg == "--iterations") {
    boot.Iterations =
        static_cast<int32_t>(RangedNumber(arg, value(), kMinIterations, kMaxIterations));
  } else if (arg == "--sample-share") {
    boot.SampleSharePercent =
        static_cast<int32_t>(RangedNumber(arg, value(), kMinPercent, kMaxPercent));
  } else if (arg == "--smoothing") {
    boot.SmoothingPercent =
        static_cast<int32_t>(RangedNumber(arg, value(), kMinPercent, kMaxPercent));
  } else if (arg == "--smoother") {
    const std::string& name = value();
    if (SameText(name, kSmootherWords[0]))
      boot.Smoother = 0;
    else if (SameText(name, kSmootherWords[1]))
      boot.Smoother = 1;
    else
      throw TUsageError{"--smoother takes table or simar-wilson, not '" + name + "'"};
  } else if (arg == "--bandwidth") {
    const std::string& text = value();
    if (SameText(text, "rule")) {
      boot.Bandwidth = 0;
    } else if (SameText(text, "cv")) {
      boot.Bandwidth = 1;
    } else {
      const double h = DecimalNumber(text);
      // NaN fails both comparisons, so the negated test refuses non-numbers as well as values out
      // of range.
      if (!(h >= kMinBandwidth && h <= kMaxBandwidth))
        throw TUsageError{"--bandwidth takes rule, cv or a bandwidth from 0.000001 to 10, not '" +
                          text + "'"};
      // Bandwidth 2 marks a given value; GivenBandwidth is set only in this case, and "rule" or
      // "cv" leave it as it was.
      boot.Bandwidth = 2;
      boot.GivenBandwidth = h;
    }
  } else if (arg == "--interval-scale") {
    const std::string& name = value();
    if (SameText(name, kIntervalScaleWords[0]))
      boot.IntervalScale = 0;
    else if (SameText(name, kIntervalScaleWords[1]))
      boot.IntervalScale = 1;
    else
      throw TUsageError{"--interval-scale takes score or reciprocal, not '" + name + "'"};
  } else if (arg == "--full-report") {
    boot.FullIterationResults = true;
  } else if (arg == "--draw-files") {
    boot.DrawFiles = true;
  } else if (arg == "--seed") {
    // The range fits in int64_t, so the cast to uint32_t loses nothing.
    boot.Seed = static_cast<uint32_t>(RangedNumber(arg, value(), 0, UINT32_MAX));
  } else {
    return false;
  }
  return true;
}

void CheckBootstrapOptions(const TBootstrapSettings& boot) {
  // Only a Bandwidth of 0 ("rule") is allowed with a smoother other than 1 (simar-wilson).
  if (boot.Bandwidth != 0 && boot.Smoother != 1)
    throw TUsageError{
        "--bandwidth chooses the bandwidth of --smoother simar-wilson; the table "
        "smoother takes its own (scale it with --smoothing)"};
}

TRankPort::TRankPort(std::ostream& err, const std::string& program, int32_t rank)
    : err_(err), name_(program + " (rank " + std::to_string(rank) + ")") {}

void TRankPort::ShowFatal(const std::string& text) {
  err_ << name_ << ": " << text << '\n' << std::flush;
}

void TRankPort::SayKept() {
  std::string lines;
  // All lines are built first and then written once, so that the lines of different ranks do not
  // interleave.
  for (const std::string& text : kept_) lines += name_ + ": " + text + '\n';
  err_ << lines << std::flush;
}

TJobCli::TJobCli(TBootCluster& cluster, std::ostream& out, std::ostream& err, std::string program)
    : cluster_(cluster),
      out_(out),
      err_(err),
      program_(std::move(program)),
      progress_port_(err, program_),
      rank_port_(err, program_, cluster.Rank()) {}

TUserPort& TJobCli::Port() {
  if (cluster_.Root()) return progress_port_;
  return rank_port_;
}

int TJobCli::Agreed(int code) { return Job() ? cluster_.BroadcastNumber(code) : code; }

void TJobCli::ChecksFailed(bool failed_here) {
  // The lines below run only when the broadcast value is 0; Err() reaches a stream only on rank 0.
  if (!Job() || cluster_.BroadcastNumber(failed_here ? 1 : 0) != 0) return;
  if (failed_here) rank_port_.SayKept();
  Err() << program_
        << ": the checks of the data passed here but failed on another rank of the job (its "
           "messages are above)\n";
}

int TJobCli::RunError(int usage_code, int file_code) {
  try {
    // Rethrows the exception in flight so it can be sorted by type; called outside a catch block,
    // this ends the program.
    throw;
  } catch (const EClusterFailure& e) {
    Err() << program_ << ": " << e.what() << '\n';
    // Returns without Abort, since the ranks have already stopped together.
    return file_code;
  } catch (...) {
  }
  // A run alone reports directly on err_, with no cluster step.
  if (!Job()) return ReportRunError(err_, program_, usage_code, file_code);
  // One write, so that the lines of the ranks do not interleave.
  std::ostringstream message;
  const int code = ReportRunError(message, cluster_.Root() ? program_ : rank_port_.Name(),
                                  usage_code, file_code);
  err_ << message.str() << std::flush;
  // The message is flushed before Abort, so it appears before the job ends.
  cluster_.Abort(code);
  return code;
}

void ApplyChoices(std::vector<TVariables>& rows, const std::vector<TVariableChoice>& choices,
                  const std::string& source) {
  for (const TVariableChoice& choice : choices) {
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const TVariables& v) { return SameText(v.Name, choice.name); });
    // With duplicate names, the first matching row takes the choice.
    if (row == rows.end())
      throw TUsageError{choice.option + ": " + source + " has no variable named '" + choice.name +
                        "'"};
    const std::string option =
        choice.option.rfind("--alt-", 0) == 0 ? "--" + choice.option.substr(6) : choice.option;
    if (option == "--input") row->Role = TRole::Input;
    if (option == "--output") row->Role = TRole::Output;
    if (option == "--exclude") row->Role = TRole::Excluded;
    if (option == "--environment") row->Role = TRole::Environment;
    if (option == "--fixed") row->Fixed = true;
    if (option == "--not-fixed") row->Fixed = false;
    if (choice.option == "--group-by") row->GroupBy = true;
  }
}

void SetUpRun(TRunContext& run, int32_t threads, const TBootstrapSettings& boot, TJobCli& cli) {
  run.Threads = threads;
  run.Seed = boot.Seed;
  run.Port = &cli.Port();
  BootParamInit(boot);
}

bool AnswerWithoutRunning(const TCliProgram& program, const std::vector<std::string>& args,
                          std::ostream& out, std::ostream& err, int& code) {
  // Help and version answers exit with kExitFinished; only an empty argument list changes the
  // code.
  code = kExitFinished;
  if (args.empty()) {
    err << program.help("");
    code = kExitUsage;
    return true;
  }
  if (IsHelp(args[0])) {
    out << program.help("");
    return true;
  }
  // `CMD --help` (the request anywhere among the command's arguments) says what the command
  // takes and runs nothing.
  const bool command = std::find(program.commands.begin(), program.commands.end(), args[0]) !=
                       program.commands.end();
  // A help request is searched for only after a known command, so an unknown first word falls
  // through.
  if (command && std::any_of(args.begin() + 1, args.end(), IsHelp)) {
    out << program.help(args[0]);
    return true;
  }
  if (args[0] == "--version") {
    // EFF_VERSION is joined by literal concatenation, so it must expand to a string literal.
    out << program.name << " " EFF_VERSION "\n";
    return true;
  }
  return false;
}
