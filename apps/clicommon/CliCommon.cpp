/*
 * Shared command-line helpers: argument checks that raise TUsageError, a handler that turns
 * whatever ended a run into a message and an exit code, Ctrl-C handling through one process-wide
 * flag, and the stderr ports. TInterruptScope sets and clears the flag that TProgressPort and
 * TRankPort read as a cancel request. TJobCli picks the progress port on rank 0 and the rank port
 * elsewhere, and uses cluster broadcasts so that every rank of a job ends with one exit code.
 * ReportRunError and TJobCli::RunError must be called while an exception is being handled, since
 * both rethrow it.
 */
#include "CliCommon.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <exception>
#include <new>

#include "Dataset.h"
#ifdef EFF_WITH_PLOTS
#include "OffscreenPlots.h"
#endif

// A one-name list holding `a` finds `b` at index 0 exactly when the two match; any other index, or
// not found, is false.
bool SameText(const std::string& a, const std::string& b) { return TNameList{a}.IndexOf(b) == 0; }

int ParseThreads(const std::string& text) {
  size_t used = 0;
  int threads = -1;
  try {
    // When stoi throws, `threads` stays -1 and the check below rejects the text. Empty text also
    // ends there, with used 0 equal to its size but threads -1.
    threads = std::stoi(text, &used);
  } catch (const std::exception&) {
  }
  // Trailing characters fail through `used`: "4x" parses 4 with used 1 of 2.
  if (used != text.size() || threads < 0)
    throw TUsageError{"--threads takes a whole number from 0 up, not '" + text + "'"};
  return threads;
}

int ReportRunError(std::ostream& err, const std::string& program, int usage_code, int file_code) {
  try {
    // Rethrows the exception being handled; without an active one this ends the program. The first
    // handler below whose type matches wins.
    throw;
  } catch (const TUsageError& e) {
    err << program << ": " << e.message << "\nTry '" << program << " --help'.\n";
    return usage_code;
  } catch (const EOutputClash& e) {
    err << program << ": " << e.what() << '\n';
    return usage_code;
  } catch (const EOutputWaitCancelled& e) {
    err << program << ": " << e.what() << '\n';
    return kCancelledExitCode;
  } catch (const EPlatformError& e) {
    err << program << ": " << e.what() << '\n';
    return file_code;
  } catch (const EFatalError& e) {
    err << program << ": " << e.what() << '\n';
    return kFatalExitCode;
  } catch (const std::bad_alloc&) {
    // Reported without what(), whose wording depends on the library.
    err << program << ": not enough memory\n";
    return file_code;
  } catch (const std::exception& e) {
    // Whatever else ends the run still ends it with a message and the fatal exit code.
    err << program << ": " << e.what() << '\n';
    return file_code;
  }
}

#ifdef EFF_WITH_PLOTS
void RequirePlots() {}

void DrawPlots(TRunPlots kind, const std::vector<std::string>& files, const std::string& dir,
               std::ostream& out) {
  // Maps the run's kind onto the plot library's program; any value other than the first two falls
  // through to effcompare.
  const TPlotProgram program = kind == TRunPlots::kEffscope    ? TPlotProgram::kEffscope
                               : kind == TRunPlots::kProdshift ? TPlotProgram::kProdshift
                                                               : TPlotProgram::kEffcompare;
  for (const std::string& picture : DrawRunPlots(program, files, dir)) out << picture << '\n';
}
#else
void RequirePlots() {
  throw TUsageError{
      "--plots is not available: this build has no plots (they need Qt Charts and Qt SVG)"};
}

void DrawPlots(TRunPlots, const std::vector<std::string>&, const std::string&, std::ostream&) {
  RequirePlots();
}
#endif

namespace {

// A whole number within [low, high] for `option`; anything else is a usage error (the command
// line never changes what was asked).
int64_t RangedNumber(const std::string& option, const std::string& text, int64_t low,
                     int64_t high) {
  size_t used = 0;
  long long number = 0;
  // Only a digit or '-' may come first, so " 5" and "+5", which stoll would take, are rejected.
  bool ok = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
  if (ok) {
    try {
      number = std::stoll(text, &used);
    } catch (const std::exception&) {
      // Out of the range of long long (std::out_of_range) or no digits at all
      // (std::invalid_argument).
      ok = false;
    }
  }
  // "--seed -1" parses to -1, below the low bound 0, and is rejected with the allowed range in the
  // message.
  if (!ok || used != text.size() || number < low || number > high)
    throw TUsageError{option + " takes a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not '" + text + "'"};
  return number;
}

// Set by Ctrl-C; a second Ctrl-C ends the program at once.
std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int) {
  // exchange returns the earlier value: false on the first signal, which only sets the flag, and
  // true on the second, which restores the default action and raises SIGINT again so the process
  // ends at once.
  if (g_interrupted.exchange(true)) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
}

}  // namespace

bool ParseBootstrapOption(const std::string& arg, const std::function<const std::string&()>& value,
                          TBootstrapSettings& boot) {
  if (arg == "--procedure") {
    // value() is called only by options that take a value, so a flag such as --full-report never
    // uses up the next argument.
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
  } else if (arg == "--full-report") {
    boot.FullIterationResults = true;
  } else if (arg == "--draw-files") {
    boot.DrawFiles = true;
  } else if (arg == "--seed") {
    // The range is the whole of uint32_t, so the cast loses nothing.
    boot.Seed = static_cast<uint32_t>(RangedNumber(arg, value(), 0, UINT32_MAX));
  } else {
    return false;
  }
  return true;
}

TInterruptScope::TInterruptScope(bool rank_of_job) : rank_of_job_(rank_of_job) {
  // Clears any cancel left from an earlier scope, so a new run does not start cancelled.
  g_interrupted.store(false);
  // Zero-initialised: no flags, so calls stopped by the signal are not restarted.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The handler in force before is kept in previous_ so that the destructor can put it back.
  sigaction(SIGINT, &action, &previous_);
  if (rank_of_job_) sigaction(SIGUSR1, &action, &previous_usr1_);
}

TInterruptScope::~TInterruptScope() {
  sigaction(SIGINT, &previous_, nullptr);
  if (rank_of_job_) sigaction(SIGUSR1, &previous_usr1_, nullptr);
}

TProgressPort::TProgressPort(std::ostream& err, std::string program)
    : TCliPort(err, std::move(program)), terminal_(isatty(STDERR_FILENO) != 0) {}

void TProgressPort::SetProgressIterationLine(const std::string& text) {
  // '\r' returns to the start of the line and ESC [K erases what a longer earlier text left
  // behind. With stderr not a terminal, no progress is written at all.
  if (terminal_) Err() << '\r' << text << "\x1b[K" << std::flush;
}

void TProgressPort::ShowProgress(bool visible) {
  // Only hiding acts: it blanks the progress line so the next message starts on a clean line;
  // showing writes nothing until the next progress text.
  if (terminal_ && !visible) Err() << "\r\x1b[K" << std::flush;
}

bool TProgressPort::CancelRequested() { return g_interrupted.load(); }

TRankPort::TRankPort(std::ostream& err, const std::string& program, int32_t rank)
    : err_(err), name_(program + " (rank " + std::to_string(rank) + ")") {}

void TRankPort::ShowFatal(const std::string& text) {
  err_ << name_ << ": " << text << '\n' << std::flush;
}

bool TRankPort::CancelRequested() { return g_interrupted.load(); }

void TRankPort::SayKept() {
  std::string lines;
  // Built into one string and written in one go, so that the lines of different ranks do not
  // interleave; kept_ is not emptied.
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

// BroadcastNumber is collective: every rank of a job must reach this call, or the ranks that did
// are left waiting.
int TJobCli::Agreed(int code) { return Job() ? cluster_.BroadcastNumber(code) : code; }

// Expects to be called only after the checks failed on some rank: when rank 0 broadcasts 0 and no
// rank failed, rank 0 still says they failed elsewhere.
void TJobCli::ChecksFailed(bool failed_here) {
  // Goes on only when rank 0's checks passed; a failing rank 0 has already said its own messages.
  if (!Job() || cluster_.BroadcastNumber(failed_here ? 1 : 0) != 0) return;
  if (failed_here) rank_port_.SayKept();
  // Err() writes only on rank 0; on the other ranks this text goes to the unused buffer.
  Err() << program_
        << ": the checks of the data passed here but failed on another rank of the job (its "
           "messages are above)\n";
}

int TJobCli::RunError(int usage_code, int file_code) {
  try {
    throw;
  } catch (const EClusterFailure& e) {
    Err() << program_ << ": " << e.what() << '\n';
    return file_code;
  } catch (...) {
  }
  // The inner catch(...) block has ended, but the caller's handler is still active, so the rethrow
  // in ReportRunError sees the same exception.
  if (!Job()) return ReportRunError(err_, program_, usage_code, file_code);
  // One write, so that the lines of the ranks do not interleave.
  std::ostringstream message;
  const int code = ReportRunError(message, cluster_.Root() ? program_ : rank_port_.Name(),
                                  usage_code, file_code);
  err_ << message.str() << std::flush;
  // Ends every rank of the job, since the others may be waiting in a collective call for this one.
  cluster_.Abort(code);
  return code;
}
