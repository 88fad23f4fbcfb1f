#include "dmatrix/OutputFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The sessions of the runs in progress, latest last: runs side by side in one process (on threads
// of their own) each have one. Guarded by sessions_mutex.
std::vector<TOutputSession*> sessions;
std::mutex sessions_mutex;
// Guards the written lists of the sessions: a file may be completed on a worker thread.
std::mutex written_mutex;

// A path as the same file is named whatever the spelling: the canonical folder (links and "."
// and ".." resolved) and the name in it.
std::string OutputKey(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(path), error);
  if (error) return path;
  fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
  if (error) folder = absolute.parent_path().lexically_normal();
  return (folder / absolute.filename()).string();
}

struct TIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const TIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The file a path names (links followed), when it exists.
bool Identity(const std::string& path, TIdentity& identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  identity = {info.st_dev, info.st_ino};
  return true;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A file name short enough that a prefix and a suffix still fit the file system's limit.
std::string ShortName(const std::string& name) {
  if (name.size() <= 200) return name;
  return name.substr(0, 180) + "-" + Sha256Hex(name).substr(0, 12);
}

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return stamp;
}

}  // namespace

void CheckOutputPaths(const std::vector<std::string>& inputs,
                      const std::vector<std::string>& outputs) {
  std::vector<std::pair<TIdentity, std::string>> input_files;
  for (const std::string& input : inputs) {
    TIdentity identity;
    if (!input.empty() && Identity(input, identity)) input_files.emplace_back(identity, input);
  }
  std::map<std::string, std::string> keys;
  std::vector<std::pair<TIdentity, std::string>> output_files;
  for (const std::string& output : outputs) {
    const auto [at, fresh] = keys.emplace(OutputKey(output), output);
    if (!fresh)
      throw EOutputClash("The run would write " + Quoted(output) + " twice (also as " +
                         Quoted(at->second) +
                         "), the second file replacing the first; nothing was written");
    TIdentity identity;
    if (!Identity(output, identity)) continue;
    for (const auto& [file, input] : input_files)
      if (file == identity)
        throw EOutputClash("The output file " + Quoted(output) + " is the input file " +
                           Quoted(input) +
                           (output == input ? "" : " (the same file under another name)") +
                           ": the run would replace it; nothing was written");
    for (const auto& [file, other] : output_files)
      if (file == identity)
        throw EOutputClash("The output files " + Quoted(other) + " and " + Quoted(output) +
                           " are the same file: the run would write it twice; nothing was "
                           "written");
    output_files.emplace_back(identity, output);
  }
}

std::string LockFileName(const std::string& path) {
  const fs::path file(path);
  return (file.parent_path() / ("." + ShortName(file.filename().string()) + ".lock")).string();
}

std::string TemporaryPrefix(const std::string& path) {
  const fs::path file(path);
  return (file.parent_path() / ("." + ShortName(file.filename().string()) + ".part-")).string();
}

// The lock of one output: an exclusive advisory lock on its lock file, which holds the owner's
// description for a run that meets it.
class TOutputSession::TLock {
 public:
  // Tries once; false when another process holds the lock (`holder` then describes it).
  bool TryAcquire(const std::string& lock_file, const std::string& output, const std::string& owner,
                  std::string& holder) {
    for (;;) {
      const int fd = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) throw EInOutError("Cannot write " + Quoted(output) + ": " + std::strerror(errno));
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        if (reason != EWOULDBLOCK) {
          close(fd);
          throw EInOutError("Cannot lock " + Quoted(output) +
                            " for this run: " + std::strerror(reason));
        }
        holder = Holder(fd);
        close(fd);
        return false;
      }
      // The holder before us may have removed the file after we opened it: the lock only counts
      // on the file that still bears the name.
      struct stat held {
      }, named{};
      if (fstat(fd, &held) != 0 || stat(lock_file.c_str(), &named) != 0 ||
          held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        close(fd);
        continue;
      }
      const std::string text = owner + "\n" + std::to_string(getpid()) + "\n" + NowText() + "\n";
      if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) < 0) {
        // The description is a courtesy to other runs; the lock holds without it.
      }
      fd_ = fd;
      file_ = lock_file;
      return true;
    }
  }
  ~TLock() {
    if (fd_ < 0) return;
    // Removed while still held, so that no other run can lock the name in between.
    unlink(file_.c_str());
    close(fd_);
  }

  // "effscope run (process 4242, started 2025-06-01 10:31:02)".
  static std::string Holder(int fd) {
    char buffer[512];
    const ssize_t size = pread(fd, buffer, sizeof buffer - 1, 0);
    const std::string text(buffer, size > 0 ? static_cast<size_t>(size) : 0);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    if (lines.size() < 3) return "another run";
    return lines[0] + " (process " + lines[1] + ", started " + lines[2] + ")";
  }

 private:
  int fd_ = -1;
  std::string file_;
};

TOutputSession::TOutputSession(const std::vector<std::string>& inputs,
                               const std::vector<std::string>& outputs,
                               const TOutputOptions& options) {
  CheckOutputPaths(inputs, outputs);
  for (const std::string& output : outputs) planned_.push_back(OutputKey(output));
  std::sort(planned_.begin(), planned_.end());
  Lock(outputs, options);
  const std::lock_guard<std::mutex> guard(sessions_mutex);
  sessions.push_back(this);
}

TOutputSession::~TOutputSession() {
  {
    const std::lock_guard<std::mutex> guard(sessions_mutex);
    sessions.erase(std::find(sessions.begin(), sessions.end(), this));
  }
  locks_.clear();
}

TOutputSession* TOutputSession::Active() {
  const std::lock_guard<std::mutex> guard(sessions_mutex);
  return sessions.empty() ? nullptr : sessions.back();
}

TOutputSession* TOutputSession::For(const std::string& path) {
  const std::string key = OutputKey(path);
  const std::lock_guard<std::mutex> guard(sessions_mutex);
  for (auto session = sessions.rbegin(); session != sessions.rend(); ++session)
    if (std::binary_search((*session)->planned_.begin(), (*session)->planned_.end(), key))
      return *session;
  return sessions.empty() ? nullptr : sessions.back();
}

void TOutputSession::Lock(const std::vector<std::string>& outputs, const TOutputOptions& options) {
  // Every run takes its locks in the same order (by lock file), so that two waiting runs never
  // hold one lock each of the other's.
  std::vector<std::pair<std::string, std::string>> wanted;  // lock file, output
  for (const std::string& output : outputs) {
    const std::string key = OutputKey(output);
    wanted.emplace_back(LockFileName(key), output);
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               wanted.end());
  for (const auto& [lock_file, output] : wanted) {
    auto lock = std::make_unique<TLock>();
    std::string holder;
    bool said = false;
    while (!lock->TryAcquire(lock_file, output, options.owner, holder)) {
      if (!options.wait)
        throw EOutputBusy("Another run is writing " + Quoted(output) + ": " + holder +
                          "; this run was not started");
      if (!said) {
        UserPort().ShowMessage("Waiting for another run to finish writing " + Quoted(output) +
                               ": " + holder);
        said = true;
      }
      if (UserPort().CancelRequested())
        throw EOutputWaitCancelled("Stopped while waiting for another run to finish writing " +
                                   Quoted(output) + "; nothing was written");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    locks_.push_back(std::move(lock));
  }
  // The lock being ours, a temporary file of the output left in its folder belongs to a run that
  // ended before completing it.
  std::map<std::string, std::vector<std::string>> prefixes;  // folder, temporary name prefixes
  for (const std::string& key : planned_)
    prefixes[FolderOf(key)].push_back(fs::path(TemporaryPrefix(key)).filename().string());
  for (const auto& [folder, names] : prefixes) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      for (const std::string& prefix : names)
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
          stale.push_back(folder + "/" + name);
    }
    closedir(dir);
    for (const std::string& file : stale) unlink(file.c_str());
  }
}

void TOutputSession::Admit(const std::string& path) const {
  if (!std::binary_search(planned_.begin(), planned_.end(), OutputKey(path)))
    throw EInOutError("The run was about to write " + Quoted(path) +
                      ", a file it had not named before its first write; it was not written "
                      "(a fault of the program: please report it)");
}

void TOutputSession::Committed(const std::string& path, const std::string& sha256) {
  const std::lock_guard<std::mutex> guard(written_mutex);
  if (digests_.find(path) == digests_.end()) written_.push_back(path);
  digests_[path] = sha256;
}

std::string TOutputSession::WriteChecksums(const std::string& file_name) {
  std::string text;
  {
    const std::lock_guard<std::mutex> guard(written_mutex);
    for (const std::string& name : written_) {
      // sha256sum's escaping: a name holding a backslash or a line break is written with those
      // escaped and the line starts with a backslash.
      std::string escaped;
      bool escapes = false;
      for (char c : name) {
        if (c == '\\' || c == '\n' || c == '\r') {
          escapes = true;
          escaped += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : "\\r";
        } else {
          escaped += c;
        }
      }
      text += (escapes ? "\\" : "") + digests_[name] + "  " + escaped + "\n";
    }
  }
  TTextWriter out(file_name);
  out.Write(text);
  out.Close();
  return file_name;
}

// ---------------------------------------------------------------------------------------------
// TTextWriter

namespace {

// Six letters or digits for a temporary name, different for every call in the process.
std::string UniqueSuffix() {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(getpid()) << 32) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15);
  // splitmix64, for well-mixed digits.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  x ^= x >> 31;
  static constexpr char kDigits[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int k = 0; k < 6; ++k, x /= 62) suffix.push_back(kDigits[x % 62]);
  return suffix;
}

}  // namespace

TTextWriter::TTextWriter(const std::string& file_name)
    : file_name_(file_name), target_(file_name), session_(TOutputSession::For(file_name)) {
  if (session_ != nullptr) {
    session_->Admit(file_name);
    sha_ = std::make_unique<TSha256>();
  }
  auto refuse = [&](int reason) {
    throw EInOutError("Cannot create file \"" + file_name + "\": " + std::strerror(reason));
  };
  struct stat link {};
  if (lstat(file_name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file_name, error);
    if (!error) target_ = resolved.string();
  }
  struct stat info {};
  const bool exists = stat(target_.c_str(), &info) == 0;
  mode_t mode = 0;
  if (exists) {
    if (S_ISDIR(info.st_mode)) refuse(EISDIR);
    // A file the user may not write stays as it is, as if it were written in place.
    if (access(target_.c_str(), W_OK) != 0) refuse(errno);
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe is written in place: there is nothing to replace.
      file_ = std::fopen(target_.c_str(), "wb");
      if (file_ == nullptr) refuse(errno);
      return;
    }
    mode = info.st_mode & 07777;
  }
  const std::string prefix = TemporaryPrefix(target_);
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary_ = prefix + UniqueSuffix();
    fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) {
      temporary_.clear();
      refuse(errno);
    }
  }
  // A replaced file keeps its permissions.
  if (exists) (void)fchmod(fd, mode);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int reason = errno;
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    refuse(reason);
  }
}

TTextWriter::~TTextWriter() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

void TTextWriter::Fail(int reason) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  throw EInOutError("Cannot write file \"" + file_name_ + "\": " + std::strerror(reason) +
                    "; the file is left as it was");
}

void TTextWriter::Write(std::string_view text) {
  if (file_ == nullptr) throw EInOutError("File \"" + file_name_ + "\" is not open for writing");
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail(errno);
  if (sha_) sha_->Update(text);
}

void TTextWriter::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TTextWriter::Close() {
  if (file_ == nullptr) return;
  if (std::fflush(file_) != 0 || std::ferror(file_)) Fail(errno != 0 ? errno : EIO);
  // On disk before it takes the name: after a crash the name holds the old or the new file.
  if (!temporary_.empty() && fsync(fileno(file_)) != 0) Fail(errno);
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) Fail(errno);
  if (!temporary_.empty()) {
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
    temporary_.clear();
  }
  if (session_ != nullptr) session_->Committed(file_name_, sha_->HexDigest());
}
