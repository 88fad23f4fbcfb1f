/*
 * Implements the shared command-line pieces: the --threads parser, the mapping of a caught
 * exception to a message and an exit code, and --plots, which either draws or refuses depending on
 * EFF_WITH_PLOTS. A TInterruptScope installs OnInterrupt, which sets one process-wide flag.
 * Interrupted and TProgressPort::CancelRequested read that flag, so a run polls it while the scope
 * is alive. TProgressPort rewrites a single progress line only when descriptor 2 is a terminal.
 */
#include "shared/cli/CliCommon.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <new>

#ifdef EFF_WITH_PLOTS
#include "plots/OffscreenPlots.h"
#endif

// A failed stoi leaves threads at -1, so the check below rejects it. For example, "4x" parses 4
// but uses 1 of 2 characters, and "" fails with used 0 == size but threads -1.
int ParseThreads(const std::string& text) {
  size_t used = 0;
  int threads = -1;
  try {
    threads = std::stoi(text, &used);
  } catch (const std::exception&) {
  }
  if (used != text.size() || threads < 0)
    throw TUsageError{"--threads takes a whole number from 0 up, not '" + text + "'"};
  return threads;
}

int ReportRunError(std::ostream& err, const std::string& program, int usage_code, int file_code) {
  try {
    // Rethrowing the exception being handled lets the typed catches pick the exit code. They are
    // tried in order, so the specific kinds must stay above std::exception.
    throw;
  } catch (const TUsageError& e) {
    err << program << ": " << e.message << "\nTry '" << program << " --help'.\n";
    return usage_code;
  } catch (const EOutputClash& e) {
    err << program << ": " << e.what() << '\n';
    return usage_code;
  } catch (const EOutputWaitCancelled& e) {
    err << program << ": " << e.what() << '\n';
    return kExitCancelled;
  } catch (const EPlatformError& e) {
    err << program << ": " << e.what() << '\n';
    return file_code;
  } catch (const EFatalError& e) {
    err << program << ": " << e.what() << '\n';
    return kFatalExitCode;
  } catch (const std::bad_alloc&) {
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

// Set by Ctrl-C; a second Ctrl-C ends the program at once.
std::atomic<bool> g_interrupted{false};

// The first signal only sets the flag. A second one, SIGINT or a rank's SIGUSR1, restores SIGINT's
// default action and raises it, which ends the process.
extern "C" void OnInterrupt(int) {
  if (g_interrupted.exchange(true)) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
}

}  // namespace

TInterruptScope::TInterruptScope(bool rank_of_job) : rank_of_job_(rank_of_job) {
  // The flag is cleared first, so that a Ctrl-C from an earlier scope does not cancel this run.
  // The previous actions are saved for the destructor to put back.
  g_interrupted.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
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
  // '\r' returns to the line's start, and ESC[K erases whatever an earlier, longer line left after
  // the new text.
  if (terminal_) Err() << '\r' << text << "\x1b[K" << std::flush;
}

void TProgressPort::ShowProgress(bool visible) {
  if (terminal_ && !visible) Err() << "\r\x1b[K" << std::flush;
}

bool Interrupted() { return g_interrupted.load(); }

bool TProgressPort::CancelRequested() { return Interrupted(); }
