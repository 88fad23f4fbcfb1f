/*
 * Writes the run record as CSV "key,value" lines through one text writer. The constructor opens
 * the file and first writes the program name, the build version and the local date and time. Put
 * and PutFiles then add lines in the order they are called, and Close ends the file and returns
 * its name. ShellWord, RoleText and RoleOptions turn a variable's name and choices into text that
 * a caller can store as values. RoleOptions quotes each name through ShellWord.
 */
#include "models/RunRecord.h"

#include <ctime>

#ifndef EFF_VERSION
// Used when the build defines no version, so the "version" line always has a value.
#define EFF_VERSION "unknown"
#endif

std::string ShellWord(const std::string& word) {
  // A word is left bare only when it is non-empty and every character is in this set; the empty
  // word becomes '' so that it stays one argument.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./:,=+-@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  // Inside single quotes only the quote itself is special, so each ' becomes '\'' (close the
  // quote, add an escaped quote, reopen). Example: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RoleText(const TVariables& variable) {
  // Any role other than the three named here, Excluded included, reads as "excluded".
  std::string role = variable.Role == TRole::Input         ? "input"
                     : variable.Role == TRole::Output      ? "output"
                     : variable.Role == TRole::Environment ? "environment"
                                                           : "excluded";
  if (variable.Fixed) role += " fixed";
  if (variable.GroupBy) role += " group by";
  return role;
}

std::string RoleOptions(const TVariables& variable) {
  const std::string name = ShellWord(variable.Name);
  // As in RoleText, any role not named here falls back to --exclude.
  std::string options = variable.Role == TRole::Input         ? " --input "
                        : variable.Role == TRole::Output      ? " --output "
                        : variable.Role == TRole::Environment ? " --environment "
                                                              : " --exclude ";
  options += name;
  // The already quoted name is repeated after each mark option; for example, a fixed input named
  // "x y" gives " --input 'x y' --fixed 'x y'".
  if (variable.Fixed) options += " --fixed " + name;
  if (variable.GroupBy) options += " --group-by " + name;
  return options;
}

TRunRecord::TRunRecord(const std::string& file_name, const std::string& program) : out_(file_name) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX reentrant form; it fills local with the local calendar time.
  localtime_r(&now, &local);
  char stamp[32];
  // For a four-digit year the format gives 19 characters plus the terminator, well within the
  // 32-byte buffer.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  Put("program", program);
  Put("version", EFF_VERSION);
  Put("date and time", stamp);
}

void TRunRecord::Put(const std::string& key, const std::string& value) {
  // Each line is exactly two CSV cells, key then value, written in call order.
  out_.WriteLine(CsvCell(key) + "," + CsvCell(value));
}

void TRunRecord::PutFiles(const std::vector<std::string>& files) {
  for (const std::string& file : files) Put("result file", file);
}

std::string TRunRecord::Close() {
  // The writer is closed before the name is returned, so a failed write surfaces from this call.
  out_.Close();
  return out_.FileName();
}
