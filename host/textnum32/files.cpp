// Reading a file whole, writing one whole and making it durable: the one
// loop of reads, the one of writes and the syncs that every input, save
// and output goes through.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "textnum32.h"

int ffile_write_all(int fd, std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write of nothing (a full device that says so without an error)
    // would loop for ever.
    if (n == 0) return ENOSPC;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int ffile_write_parts_at(int fd, const std::string_view* parts, std::size_t count,
                         long long offset) {
  constexpr std::size_t kMostParts = 64;  // within any system's IOV_MAX
  std::size_t first = 0;                  // the first part not written whole
  std::size_t done = 0;                   // of which this much is written
  while (first < count) {
    iovec vectors[kMostParts];
    std::size_t n = 0;
    for (std::size_t i = first; i < count && n < kMostParts; ++i, ++n) {
      const std::size_t skip = i == first ? done : 0;
      vectors[n] = {const_cast<char*>(parts[i].data()) + skip, parts[i].size() - skip};
    }
    const ssize_t wrote = ::pwritev(fd, vectors, static_cast<int>(n), static_cast<off_t>(offset));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) {
      bool left = false;
      for (std::size_t i = 0; i < n; ++i) left = left || vectors[i].iov_len > 0;
      if (left) return ENOSPC;
    }
    offset += wrote;
    auto rest = static_cast<std::size_t>(wrote);
    while (first < count && rest >= parts[first].size() - done) {
      rest -= parts[first].size() - done;
      done = 0;
      ++first;
    }
    done += rest;
  }
  return 0;
}

int ffile_write_text(const char* path, std::string_view text) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = ffile_write_all(fd, text);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int ffile_read_rest(int fd, std::string* text) {
  // Straight into the text, in the room it has (all of a file it was sized
  // for, in one read), or in room it is grown by: never copied from a
  // buffer of the reads' own.
  constexpr std::size_t kGrowth = 64 * 1024;
  for (;;) {
    const std::size_t size = text->size();
    const std::size_t room = text->capacity() > size ? text->capacity() - size : kGrowth;
    text->resize(size + room);
    const ssize_t n = ::read(fd, text->data() + size, room);
    const int error = n < 0 ? errno : 0;
    text->resize(size + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0 && error == EINTR) continue;
    if (n < 0) return error;
    if (n == 0) return 0;
  }
}

int ffile_read_text(const char* path, std::string* text) {
  text->clear();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ffile_read_rest(fd, text);
  ::close(fd);
  return error;
}

int ffile_sync(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int ffile_sync_folder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a folder; what was renamed there is in
  // place all the same.
  if (error == EINVAL || error == ENOTSUP) error = 0;
  return error;
}
