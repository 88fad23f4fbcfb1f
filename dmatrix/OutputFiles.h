// The files a run writes. Before its first write a run names every file it will write; the
// names are checked against the files it reads and against each other, and each is locked so
// that no other run writes it at the same time. Every file is then written under a hidden
// temporary name in its folder and renamed onto its own name only when complete (TTextWriter),
// so a full disk, a crash or a killed run never leaves a cut-off file under a result's name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dmatrix/Sha256.h"
#include "dmatrix/UserPort.h"

class TOutputSession;

// A text file being written, as a whole: the text goes to a hidden temporary file in the same
// folder, which Close renames onto `file_name` once everything is written and on disk. Until then
// a file of that name keeps its old contents; a writer destroyed without Close (a failure, an
// exception) removes its temporary file and leaves `file_name` as it was. CR LF line ends; every
// failure is raised as EInOutError naming the file. During a run (an active TOutputSession) the
// file must be one of the run's outputs, and its digest is recorded when it is complete. A name
// that is a symbolic link writes the file it points to; one that is not a regular file (a device,
// a pipe) is written in place.
class TTextWriter {
 public:
  explicit TTextWriter(const std::string& file_name);
  ~TTextWriter();
  TTextWriter(const TTextWriter&) = delete;
  TTextWriter& operator=(const TTextWriter&) = delete;

  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // Flushes, syncs and puts the file in place; raises EInOutError when anything written was lost.
  void Close();
  const std::string& FileName() const { return file_name_; }

 private:
  [[noreturn]] void Fail(int reason);
  std::string file_name_;
  std::string target_;     // the file renamed onto (links resolved)
  std::string temporary_;  // empty when the file is written in place
  std::FILE* file_ = nullptr;
  TOutputSession* session_ = nullptr;
  std::unique_ptr<TSha256> sha_;  // during a run only
};

// An output that would replace one of the run's input files or another output of the same run.
// The command lines answer it as a usage error.
class EOutputClash : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another run holds a file this run must write, and this run was told not to wait.
class EOutputBusy : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

// The user stopped the wait for another run's files.
class EOutputWaitCancelled : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// Refuses, with EOutputClash naming both files, an output that is one of the inputs (the same
// file by device and inode, so another spelling of the name, a hard link or a symbolic link is
// caught) or that repeats another output (the same folder and name, or the same existing file).
// Inputs that do not exist are not compared.
void CheckOutputPaths(const std::vector<std::string>& inputs,
                      const std::vector<std::string>& outputs);

// The hidden file beside `path` whose lock a run holds while it owns `path` as an output, and the
// prefix of the hidden temporary names under which `path` is written.
std::string LockFileName(const std::string& path);
std::string TemporaryPrefix(const std::string& path);

// How a run meets another run that holds one of its outputs.
struct TOutputOptions {
  // Who this run is, for the message of a run that meets it: "effscope run".
  std::string owner;
  // Wait (with a message; the port's CancelRequested stops the wait) instead of refusing.
  bool wait = false;
};

// The outputs of one run, from before its first write to its end. Creating it checks the paths
// (CheckOutputPaths) and locks every output: an output another run holds is waited for or
// refused (EOutputBusy, naming the run that holds it: its program, process and start time). The
// locks are advisory locks on hidden lock files beside the outputs; the kernel drops them when
// the process ends, so the lock of a run that was killed is taken over at once. While it exists
// every TTextWriter must write one of the outputs of a session in progress (runs side by side in
// one process each have their own), and each file completed is recorded with its SHA-256 digest
// in the session that named it. Destroying it releases the locks and removes
// the lock files.
class TOutputSession {
 public:
  TOutputSession(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                 const TOutputOptions& options);
  ~TOutputSession();
  TOutputSession(const TOutputSession&) = delete;
  TOutputSession& operator=(const TOutputSession&) = delete;

  // The session of the run in progress (the latest one started), or nullptr.
  static TOutputSession* Active();
  // The session of the run in progress that named `path` among its outputs; when none did, the
  // latest one started (which refuses the file), or nullptr when no run is in progress.
  static TOutputSession* For(const std::string& path);

  // Raises EInOutError when `path` is not one of the outputs named at the start.
  void Admit(const std::string& path) const;
  // A file written completely under its own name, with the digest of its bytes.
  void Committed(const std::string& path, const std::string& sha256);

  // The files completed so far, in the order of their first completion, as their writers named
  // them.
  const std::vector<std::string>& Written() const { return written_; }
  // Writes `file_name` (one of the outputs) in the format `sha256sum -c` checks: one line
  // "<digest>  <name>" per file completed so far. Returns the name.
  std::string WriteChecksums(const std::string& file_name);

 private:
  class TLock;
  void Lock(const std::vector<std::string>& outputs, const TOutputOptions& options);
  std::vector<std::string> planned_;  // canonical keys of the outputs
  std::vector<std::unique_ptr<TLock>> locks_;
  std::vector<std::string> written_;
  std::map<std::string, std::string> digests_;
};
