// SHA-256 of a byte stream, as `sha256sum` prints it: the result files of a run are listed with
// their digests beside the run record, so that `sha256sum -c` tells a folder holding one whole run
// from one that mixes runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TSha256 {
 public:
  // With `hardware`, the processor's SHA instructions compress the blocks where it has them.
  explicit TSha256(bool hardware = true);
  // Adds bytes to the message.
  void Update(std::string_view bytes);
  // The digest of everything added, as 64 lower-case hexadecimal digits. Ends the message: call it
  // once.
  std::string HexDigest();

 private:
  void Compress(const unsigned char* block);
  std::array<uint32_t, 8> state_;
  bool hardware_ = false;
  std::array<unsigned char, 64> block_{};
  size_t block_used_ = 0;
  uint64_t length_ = 0;  // bytes added
};

// The digest of `bytes` in one call.
std::string Sha256Hex(std::string_view bytes);
