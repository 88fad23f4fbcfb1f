#include "dmatrix/UserPort.h"

#include <locale.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace {

// The port of a thread on which no front end installed one: it drops what it is given (and so
// keeps no state that threads could share).
class TSilentPort : public TUserPort {
 public:
  void ShowMessage(const std::string&) override {}
};

TSilentPort& SilentPort() {
  static TSilentPort port;
  return port;
}

thread_local TUserPort* installed_port = nullptr;

std::string ProgramPath() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "(unknown program)";
  return std::string(buffer, static_cast<size_t>(length));
}

// The current date and time in the user's short date and long time format (the environment's
// LC_TIME locale, falling back to the C locale).
std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[128];
  size_t written = 0;
  locale_t user_locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (user_locale != static_cast<locale_t>(nullptr)) {
    written = strftime_l(buffer, sizeof(buffer), "%x %X", &local, user_locale);
    freelocale(user_locale);
  } else {
    written = std::strftime(buffer, sizeof(buffer), "%x %X", &local);
  }
  return std::string(buffer, written);
}

}  // namespace

TUserPort& UserPort() { return installed_port ? *installed_port : SilentPort(); }

void InstallUserPort(TUserPort* port) { installed_port = port; }

TScopedUserPort::TScopedUserPort(TUserPort* port) : previous_(installed_port) {
  installed_port = port;
}

TScopedUserPort::~TScopedUserPort() { installed_port = previous_; }

bool WriteErrorLog(const std::string& FileName, const std::string& Text) {
  std::ofstream log(FileName, std::ios::binary | std::ios::app);
  if (!log) return false;
  log << ProgramPath() << " reports at " << NowText() << "\r\n" << Text << "\r\n\r\n";
  log.flush();
  return static_cast<bool>(log);
}

void FatalError(const std::string& Text) {
  // The error is raised even when the log cannot be written.
  WriteErrorLog("error.log", Text);
  throw EFatalError(Text);
}

bool ShowWarning(const std::string& Text) {
  UserPort().ShowMessage(Text);
  return false;
}
