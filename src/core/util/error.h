#pragma once
// Failures in the core are exceptions that carry one English sentence for the user. The GUI
// translates and shows it; the CLI prints it on standard error.
#include <stdexcept>
#include <string>

namespace vantrel {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A read ran past the end of the data, or a stored length could not be honoured.
class StreamReadError : public Error {
 public:
  explicit StreamReadError(const std::string& detail = {})
      : Error(detail.empty() ? "Stream read error" : "Stream read error: " + detail) {}
};

// Opening, writing or renaming a file failed.
class FileError : public Error {
 public:
  using Error::Error;
};

// A path names a directory, a FIFO, a device or a socket where a file was expected.
class NotRegularFileError : public FileError {
 public:
  using FileError::FileError;
};

}  // namespace vantrel
