// Makes a folder the current folder for a scope and restores the previous one afterwards: the
// program cores write their results into the current folder, the windows into the folder the
// user sees under "Results folder".
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "dmatrix/UserPort.h"

class TWorkingFolder {
 public:
  // An empty `folder` leaves the current folder as it is. Raises EInOutError when the folder
  // cannot be entered.
  explicit TWorkingFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    std::filesystem::current_path(folder, error);
    if (error) {
      previous_.clear();
      throw EInOutError("Cannot write the results into the folder \"" + folder +
                        "\": " + error.message());
    }
  }
  ~TWorkingFolder() {
    std::error_code error;
    if (!previous_.empty()) std::filesystem::current_path(previous_, error);
  }
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};
