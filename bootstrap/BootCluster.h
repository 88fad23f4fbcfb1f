// The processes a bootstrap's iterations are shared over. Once the pseudo data are drawn the
// iterations are independent, so several processes (ranks, for example under mpirun on a cluster)
// can each run a share of them and send their per-iteration values to rank 0, which writes the
// reports. The base class is the single process: rank 0 of 1, which owns every iteration and
// exchanges nothing. A message-passing implementation overrides the exchanges; a consumer's
// iteration loop is the same for both:
//
//   every rank prepares the same data; rank 0 prepares the fronts and Broadcast()s them;
//   each rank runs the iterations it Owns() with its threads, polling StopAnnounced() and calling
//   AnnounceStop() when it stops early (cancel or failure);
//   Finish() tells every rank what the ranks did together (the completed iterations 1..m, a
//   cancel, a failed rank); GatherIterations() brings iterations 1..m of every report to rank 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class TBootReport;

// What one rank's share of the iterations came to.
struct TShareStatus {
  // The rank's own iterations completed: always its first `done` ones, in ascending order.
  int32_t done = 0;
  bool cancelled = false;
  bool failed = false;
  // Why the rank failed.
  std::string message;
};

// What the ranks came to together.
struct TClusterOutcome {
  // Iterations 1..completed are done on every rank that owns one of them.
  int32_t completed = 0;
  // Some rank was cancelled, or stopped before its share was done.
  bool cancelled = false;
  // The lowest rank that failed (-1: none) and its message.
  int32_t failed_rank = -1;
  std::string message;
};

// Another rank failed: the bootstrap stopped on every rank and no report may be written.
class EClusterFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBootCluster {
 public:
  virtual ~TBootCluster() = default;

  virtual int32_t Rank() const { return 0; }
  virtual int32_t Ranks() const { return 1; }
  // Rank 0 reads, prepares, shows progress and writes every file.
  bool Root() const { return Rank() == 0; }

  // Iteration k (1-based) belongs to rank (k - 1) mod Ranks: the shares are fixed by the rank
  // count alone, and the iterations the ranks have done when they stop early are close to a
  // prefix 1..m.
  int32_t ShareCount(int32_t iterations) const;
  // The j-th (1-based) iteration of this rank's share.
  int32_t ShareIteration(int32_t j) const { return Rank() + 1 + (j - 1) * Ranks(); }

  // Rank 0's bytes to every rank (collective).
  virtual void Broadcast(std::string& bytes) { (void)bytes; }
  // True on every rank when `ok` is true on every rank (collective).
  virtual bool AllTrue(bool ok) { return ok; }
  // Rank 0's number to every rank (collective).
  virtual int32_t BroadcastNumber(int32_t number) { return number; }

  // The iteration phase: Begin before the first iteration; AnnounceStop, at most once, when this
  // rank stops before its share is done; StopAnnounced polls for another rank's stop (called from
  // one thread only, the one that called Begin).
  virtual void Begin() {}
  virtual void AnnounceStop() {}
  virtual bool StopAnnounced() { return false; }
  // Ends the iteration phase (collective): every rank's status to every rank.
  TClusterOutcome Finish(const TShareStatus& mine, int32_t iterations);

  // Copies the values of iterations 1..completed of each report from the rank that owns the
  // iteration into rank 0's report (collective; every rank passes its reports in the same order
  // and shape).
  virtual void GatherIterations(const std::vector<TBootReport*>& reports, int32_t completed) {
    (void)reports;
    (void)completed;
  }

  // Ends every rank at once with this exit code, for a failure outside the exchanges; the single
  // process has nobody to stop and returns.
  virtual void Abort(int32_t code) { (void)code; }

 protected:
  // Every rank's status, in rank order (collective).
  virtual std::vector<TShareStatus> ExchangeStatus(const TShareStatus& mine) { return {mine}; }
};

// The one-process cluster.
TBootCluster& SingleProcess();

// Plain values and strings in a byte string, read back in the same order: the form in which
// rank 0 broadcasts what it prepared.
class TByteWriter {
 public:
  template <typename T>
  void Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof(T));
  }
  void PutString(const std::string& text) {
    Put(static_cast<uint64_t>(text.size()));
    bytes_ += text;
  }
  template <typename T>
  void PutArray(const T* values, size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    Put(static_cast<uint64_t>(count));
    bytes_.append(reinterpret_cast<const char*>(values), count * sizeof(T));
  }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

class TByteReader {
 public:
  explicit TByteReader(const std::string& bytes) : bytes_(bytes) {}
  template <typename T>
  T Get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    Take(&value, sizeof(T));
    return value;
  }
  std::string GetString() {
    std::string text(static_cast<size_t>(Get<uint64_t>()), '\0');
    Take(text.data(), text.size());
    return text;
  }
  // Reads an array written by PutArray into `values`, resized to its length.
  template <typename T>
  void GetArray(std::vector<T>& values) {
    values.resize(static_cast<size_t>(Get<uint64_t>()));
    Take(values.data(), values.size() * sizeof(T));
  }

 private:
  void Take(void* to, size_t size) {
    if (size > bytes_.size() - at_) throw std::runtime_error("broadcast data end early");
    if (size > 0) std::memcpy(to, bytes_.data() + at_, size);
    at_ += size;
  }
  const std::string& bytes_;
  size_t at_ = 0;
};
