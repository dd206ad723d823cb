// Saving a project file: the whole tree, written so that a crash at any
// moment leaves either the old file or the new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "model.h"

namespace zemodel {

namespace {

std::string Reason(const std::string& path, const char* step, int error) {
  return path + ": cannot save (" + step + "): " + std::strerror(error);
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is durable only once the folder itself is synced. Some file
// systems cannot sync a folder; the file is in place all the same.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string DocumentText(const Document& doc) {
  // Texts set by callers may hold bytes that are not UTF-8; they are written
  // as U+FFFD rather than failing the whole save.
  return doc.root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int WriteFileAtomically(const std::string& path, const std::string& text, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const std::string folder =
      target.has_parent_path() ? target.parent_path().string() : std::string(".");
  std::string temporary =
      (fs::path(folder) / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    if (error) *error = Reason(path, "create a temporary file", errno);
    return 0;
  }
  // The new file gets the permissions of the one it replaces.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  const char* failedStep = nullptr;
  int reason = 0;
  const auto fail = [&](const char* step) {
    failedStep = step;
    reason = errno;
  };
  if (::fchmod(fd, mode) != 0) {
    fail("set permissions");
  } else if (!WriteAll(fd, text)) {
    fail("write");
  } else if (::fsync(fd) != 0) {
    fail("sync");
  }
  if (::close(fd) != 0 && !failedStep) fail("close");
  if (!failedStep && ::rename(temporary.c_str(), path.c_str()) != 0) fail("rename");
  if (failedStep) {
    ::unlink(temporary.c_str());
    if (error) *error = Reason(path, failedStep, reason);
    return 0;
  }
  SyncFolder(folder);
  return 1;
}

}  // namespace zemodel
