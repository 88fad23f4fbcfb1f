#include "bootstrap/mpi/MpiCluster.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "bootstrap/bootreport.h"

namespace {

constexpr int kStopTag = 1901;
constexpr int kValuesTag = 1902;
// The largest piece of a broadcast or of a message of values, in bytes: MPI counts are ints.
constexpr size_t kPieceBytes = size_t{1} << 28;
// The longest failure message that travels to rank 0.
constexpr size_t kMessageLength = 1000;

// One rank's status in a fixed layout, for the exchange.
struct TStatusRecord {
  int32_t done;
  int32_t cancelled;
  int32_t failed;
  int32_t announced;
  char message[kMessageLength + 1];
};

void Check(int code, const char* what) {
  if (code != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

}  // namespace

TMpiCluster::TMpiCluster(int* argc, char*** argv) {
  int provided = 0;
  Check(MPI_Init_thread(argc, argv, MPI_THREAD_FUNNELED, &provided), "MPI_Init_thread");
  // A communicator of our own, so that nothing else on MPI_COMM_WORLD meets our messages.
  MPI_Comm_dup(MPI_COMM_WORLD, &comm_);
  MPI_Comm_rank(comm_, &rank_);
  MPI_Comm_size(comm_, &ranks_);
}

TMpiCluster::~TMpiCluster() {
  if (comm_ != MPI_COMM_NULL) MPI_Comm_free(&comm_);
  MPI_Finalize();
}

void TMpiCluster::Wait(MPI_Request& request) {
  int done = 0;
  auto pause = std::chrono::microseconds(50);
  while (true) {
    Check(MPI_Test(&request, &done, MPI_STATUS_IGNORE), "MPI_Test");
    if (done) return;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(2));
  }
}

void TMpiCluster::WaitAll(std::vector<MPI_Request>& requests) {
  for (MPI_Request& request : requests) Wait(request);
  requests.clear();
}

void TMpiCluster::Broadcast(std::string& bytes) {
  uint64_t size = bytes.size();
  MPI_Request request;
  Check(MPI_Ibcast(&size, 1, MPI_UINT64_T, 0, comm_, &request), "MPI_Ibcast");
  Wait(request);
  bytes.resize(static_cast<size_t>(size));
  for (size_t at = 0; at < bytes.size(); at += kPieceBytes) {
    const int piece = static_cast<int>(std::min(kPieceBytes, bytes.size() - at));
    Check(MPI_Ibcast(bytes.data() + at, piece, MPI_BYTE, 0, comm_, &request), "MPI_Ibcast");
    Wait(request);
  }
}

bool TMpiCluster::AllTrue(bool ok) {
  int mine = ok ? 1 : 0, all = 0;
  MPI_Request request;
  Check(MPI_Iallreduce(&mine, &all, 1, MPI_INT, MPI_MIN, comm_, &request), "MPI_Iallreduce");
  Wait(request);
  return all == 1;
}

int32_t TMpiCluster::BroadcastNumber(int32_t number) {
  MPI_Request request;
  Check(MPI_Ibcast(&number, 1, MPI_INT32_T, 0, comm_, &request), "MPI_Ibcast");
  Wait(request);
  return number;
}

void TMpiCluster::Begin() {
  stop_received_ = false;
  announced_ = false;
  stop_sends_.clear();
  if (ranks_ > 1)
    Check(MPI_Irecv(&stop_in_, 1, MPI_INT, MPI_ANY_SOURCE, kStopTag, comm_, &stop_receive_),
          "MPI_Irecv");
}

void TMpiCluster::AnnounceStop() {
  if (announced_) return;
  announced_ = true;
  for (int r = 0; r < ranks_; ++r) {
    if (r == rank_) continue;
    stop_sends_.emplace_back();
    Check(MPI_Isend(&stop_out_, 1, MPI_INT, r, kStopTag, comm_, &stop_sends_.back()), "MPI_Isend");
  }
}

bool TMpiCluster::StopAnnounced() {
  if (!stop_received_ && stop_receive_ != MPI_REQUEST_NULL) {
    int done = 0;
    Check(MPI_Test(&stop_receive_, &done, MPI_STATUS_IGNORE), "MPI_Test");
    stop_received_ = done != 0;
  }
  return stop_received_;
}

std::vector<TShareStatus> TMpiCluster::ExchangeStatus(const TShareStatus& mine) {
  TStatusRecord record{};
  record.done = mine.done;
  record.cancelled = mine.cancelled ? 1 : 0;
  record.failed = mine.failed ? 1 : 0;
  record.announced = announced_ ? 1 : 0;
  std::strncpy(record.message, mine.message.c_str(), kMessageLength);
  std::vector<TStatusRecord> records(static_cast<size_t>(ranks_));
  MPI_Request request;
  Check(MPI_Iallgather(&record, sizeof record, MPI_BYTE, records.data(), sizeof record, MPI_BYTE,
                       comm_, &request),
        "MPI_Iallgather");
  Wait(request);

  // Every stop message sent to this rank is received before the phase ends, so that none is
  // left over for a later exchange.
  int expected = 0;
  for (int r = 0; r < ranks_; ++r)
    if (r != rank_ && records[static_cast<size_t>(r)].announced) ++expected;
  // A stop message that StopAnnounced already received during the phase counts as well: its
  // request is then complete (MPI_REQUEST_NULL), and waiting for one more would never end.
  if (stop_receive_ != MPI_REQUEST_NULL) {
    if (expected == 0 && !StopAnnounced()) {
      MPI_Cancel(&stop_receive_);
      MPI_Wait(&stop_receive_, MPI_STATUS_IGNORE);
    } else {
      Wait(stop_receive_);
      stop_received_ = true;
    }
  }
  if (stop_received_) --expected;
  stop_receive_ = MPI_REQUEST_NULL;
  for (; expected > 0; --expected) {
    MPI_Request receive;
    Check(MPI_Irecv(&stop_in_, 1, MPI_INT, MPI_ANY_SOURCE, kStopTag, comm_, &receive), "MPI_Irecv");
    Wait(receive);
  }
  WaitAll(stop_sends_);

  std::vector<TShareStatus> all(static_cast<size_t>(ranks_));
  for (size_t r = 0; r < all.size(); ++r) {
    all[r].done = records[r].done;
    all[r].cancelled = records[r].cancelled != 0;
    all[r].failed = records[r].failed != 0;
    all[r].message = records[r].message;
  }
  return all;
}

void TMpiCluster::GatherIterations(const std::vector<TBootReport*>& reports, int32_t completed) {
  if (ranks_ == 1) return;
  // The iterations of rank r up to `completed`, in ascending order; they travel report by
  // report, whole iterations at a time, each message below kPieceBytes where a row allows it.
  auto share = [&](int r) {
    std::vector<int32_t> ks;
    for (int32_t k = r + 1; k <= completed; k += ranks_) ks.push_back(k);
    return ks;
  };
  std::vector<float> buffer;
  for (int r = 1; r < ranks_; ++r) {
    if (rank_ != 0 && rank_ != r) continue;
    const std::vector<int32_t> ks = share(r);
    for (TBootReport* report : reports) {
      const size_t rows = static_cast<size_t>(report->m());
      const size_t per_message =
          std::max<size_t>(1, kPieceBytes / std::max<size_t>(1, rows * sizeof(float)));
      for (size_t first = 0; first < ks.size(); first += per_message) {
        const size_t count = std::min(per_message, ks.size() - first);
        buffer.resize(count * rows);
        MPI_Request request;
        if (rank_ == r) {
          for (size_t c = 0; c < count; ++c) {
            const std::vector<float>& values = report->IterationValues(ks[first + c]);
            std::copy(values.begin(), values.end(), buffer.begin() + c * rows);
          }
          Check(MPI_Isend(buffer.data(), static_cast<int>(buffer.size()), MPI_FLOAT, 0, kValuesTag,
                          comm_, &request),
                "MPI_Isend");
          Wait(request);
        } else {
          Check(MPI_Irecv(buffer.data(), static_cast<int>(buffer.size()), MPI_FLOAT, r, kValuesTag,
                          comm_, &request),
                "MPI_Irecv");
          Wait(request);
          for (size_t c = 0; c < count; ++c) {
            std::vector<float>& values = report->IterationValues(ks[first + c]);
            std::copy(buffer.begin() + c * rows, buffer.begin() + (c + 1) * rows, values.begin());
          }
        }
      }
    }
  }
}

void TMpiCluster::Abort(int32_t code) { MPI_Abort(comm_, code); }
