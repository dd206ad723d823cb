// Saving a project file: the document streamed into a temporary file next
// to it, which then replaces the old one, so that a crash at any moment
// leaves either the old file or the new one.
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

bool WriteAll(int fd, std::string_view text) {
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

class FileSink : public TextSink {
 public:
  explicit FileSink(int fd) : m_fd(fd) {}
  bool Take(std::string_view text) override { return WriteAll(m_fd, text); }

 private:
  int m_fd;
};

}  // namespace

int SaveDocument(const Document& doc, std::string* error) {
  const std::string& path = doc.path;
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
  } else if (FileSink sink(fd); !WriteDocument(doc, sink)) {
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
