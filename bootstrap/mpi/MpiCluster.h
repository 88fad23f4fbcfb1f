// The bootstrap's iterations shared over the ranks of an MPI job (the build option EFF_MPI).
// Only a program's entry point sees this header; the cores see TBootCluster.
#pragma once

#include <mpi.h>

#include <vector>

#include "bootstrap/BootCluster.h"

class TMpiCluster : public TBootCluster {
 public:
  // Starts MPI (only the thread that creates the cluster calls MPI) and ends it when destroyed.
  TMpiCluster(int* argc, char*** argv);
  ~TMpiCluster() override;
  TMpiCluster(const TMpiCluster&) = delete;
  TMpiCluster& operator=(const TMpiCluster&) = delete;

  int32_t Rank() const override { return rank_; }
  int32_t Ranks() const override { return ranks_; }

  void Broadcast(std::string& bytes) override;
  bool AllTrue(bool ok) override;
  int32_t BroadcastNumber(int32_t number) override;
  void Begin() override;
  void AnnounceStop() override;
  bool StopAnnounced() override;
  void GatherIterations(const std::vector<TBootReport*>& reports, int32_t completed) override;
  void Abort(int32_t code) override;

 protected:
  std::vector<TShareStatus> ExchangeStatus(const TShareStatus& mine) override;

 private:
  // Waits for a request without holding a core: a rank that waits for the others leaves the
  // machine to their threads.
  static void Wait(MPI_Request& request);
  void WaitAll(std::vector<MPI_Request>& requests);

  MPI_Comm comm_ = MPI_COMM_NULL;
  int rank_ = 0;
  int ranks_ = 1;
  // The iteration phase's stop messages: the receive posted by Begin, the sends of AnnounceStop.
  MPI_Request stop_receive_ = MPI_REQUEST_NULL;
  bool stop_received_ = false;
  bool announced_ = false;
  int stop_in_ = 0;
  int stop_out_ = 1;
  std::vector<MPI_Request> stop_sends_;
};
