// The run record that every program writes beside its results: one "key,value" line per input
// file and choice, with the date and time and the command line that repeats the run.
#pragma once

#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "models/Variables.h"

// An argument as a POSIX shell reads it back: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& word);

// A variable's role in words: "input", "output" or "excluded", then " fixed" and " group by".
std::string RoleText(const TVariables& variable);
// The command-line options that give a variable its role and marks, each with a leading blank:
// " --input NAME", then " --fixed NAME" and " --group-by NAME" when marked.
std::string RoleOptions(const TVariables& variable);

// The run record file being written.
class TRunRecord {
 public:
  // Creates the file and writes the program's name, its version and the date and time.
  TRunRecord(const std::string& file_name, const std::string& program);
  void Put(const std::string& key, const std::string& value);
  // One "result file" line per file the run wrote before its record.
  void PutFiles(const std::vector<std::string>& files);
  // Closes the file; returns its name. Raises EInOutError when anything written was lost.
  std::string Close();

 private:
  TTextWriter out_;
};
