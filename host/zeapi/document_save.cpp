// Saving a project file: the document streamed into a temporary file next
// to the file it replaces, which is synced and then renamed over the old
// one, so that a crash at any moment leaves either the old file or the new
// one, and nothing that a later save does not clear away.
//
// The temporary file is named ".<file>.ze-save-<process id>.XXXXXX". A save
// killed half way leaves it behind; the next save of the file removes every
// one whose process is gone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "model.h"
#include "textnum32.h"

namespace zemodel {

namespace fs = std::filesystem;

namespace {

std::string Reason(const std::string& path, const char* step, int error) {
  return path + ": cannot save (" + step + "): " + std::strerror(error);
}

// Each buffer of the document is one kill point, passed once that buffer
// is written, so that crash tests can stop a save anywhere in its text.
// Every few megabytes the system is asked to start writing what it was
// given so far, so that the disk works while the rest of the text is made
// and the sync at the end has little left to wait for (it is what makes
// the file durable, as before).
//
// The buffers are written on a thread of the sink's own while the next ones
// are made, a few megabytes ahead at most; where the process has one CPU,
// or no thread can be started, each is written as it comes. The first write that fails stops the
// save: Take or Finish then returns false with errno telling why.
class FileSink : public TextSink {
 public:
  explicit FileSink(int fd) : m_fd(fd) {
    // On one CPU such a thread would only take turns with the one making
    // the text, a switch each buffer.
    if (process_cpu_count() < 2) return;
    try {
      m_thread = std::thread([this] { WriteQueued(); });
    } catch (const std::system_error&) {
    }
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() override { Finish(); }

  bool Take(std::string_view text) override {
    if (!m_thread.joinable()) return Write(text);
    m_staged.assign(text);
    return Queue(m_staged);
  }

  bool TakeBuffer(std::string& buffer) override {
    if (!m_thread.joinable()) return Write(buffer);
    return Queue(buffer);
  }

  // Once every buffer taken is written: false if one could not be.
  bool Finish() {
    if (m_thread.joinable()) {
      {
        const std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
      }
      m_thread.join();
    }
    if (m_error != 0) errno = m_error;
    return m_error == 0;
  }

 private:
  // The buffer itself is queued, once there is room, and a written one
  // given back in its place (or an empty one); false with errno once a
  // write has failed.
  bool Queue(std::string& buffer) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_queue.size() < kAhead || m_error != 0; });
    if (m_error != 0) {
      errno = m_error;
      return false;
    }
    std::string next;
    if (!m_spare.empty()) {
      next = std::move(m_spare.back());
      m_spare.pop_back();
    }
    m_queue.push_back(std::move(buffer));
    buffer = std::move(next);
    m_changed.notify_all();
    return true;
  }

  bool Write(std::string_view text) {
    if (const int error = ffile_write_all(m_fd, text); error != 0) {
      m_error = error;
      return false;
    }
    Written(text.size());
    return true;
  }

  void Written(std::size_t size) {
    m_written += size;
    if (m_written - m_started >= kStartEvery) {
      // Only a hint: where the system cannot, the sync does it all.
      ::sync_file_range(m_fd, static_cast<off_t>(m_started),
                        static_cast<off_t>(m_written - m_started), SYNC_FILE_RANGE_WRITE);
      m_started = m_written;
    }
    kill_point("save: a buffer written");
  }

  void WriteQueued() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [&] { return !m_queue.empty() || m_done; });
      if (m_queue.empty()) return;
      std::string buffer = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      const int reason = ffile_write_all(m_fd, buffer);
      const bool written = reason == 0;
      if (written) Written(buffer.size());
      lock.lock();
      if (!written) {
        m_error = reason;
        m_changed.notify_all();
        return;
      }
      m_spare.push_back(std::move(buffer));
      m_changed.notify_all();
    }
  }

  static constexpr std::size_t kStartEvery = 8 * 1024 * 1024;
  static constexpr std::size_t kAhead = 32;  // buffers made and not yet written
  int m_fd;
  std::size_t m_written = 0;
  std::size_t m_started = 0;  // what the system was asked to write so far
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::string> m_queue;
  std::vector<std::string> m_spare;
  std::string m_staged;  // Take's text in a buffer of its own, handed on whole
  bool m_done = false;
  int m_error = 0;
};

// Where the pieces of a large document's text are made: each thread makes
// one piece at a time, in the order of the file, into buffers of its own;
// once the pieces before it are made (their sizes known), the piece's
// place in the file is known and its thread writes it there (pwritev),
// from its own cache, while others make theirs. One thread writes at a
// time: the system lets one write into a file at once, and the others
// would spin on its lock there, where here they sleep until their turn. A
// thread holds one piece at most, so that about a piece a thread is held
// in memory. The first write that fails stops the others.
class PieceFile {
 public:
  PieceFile(int fd, const DocumentPieces& pieces)
      : m_fd(fd),
        m_pieces(pieces),
        m_sizes(pieces.Count()),
        m_offsets(pieces.Count()),
        m_made(pieces.Count(), 0) {}

  // 0 once every piece is written on `threads` threads (this one among
  // them), else the errno of a write that failed.
  int Write(unsigned threads) {
    // Each thread's Work takes pieces until none is left.
    const std::size_t workers = std::min<std::size_t>(threads, m_pieces.Count());
    threads_each_part(workers, threads - 1, [this](std::size_t) { Work(); });
    return m_error;
  }

 private:
  // A piece's text, as the buffers the writer handed over.
  class Buffers : public TextSink {
   public:
    bool Take(std::string_view text) override {
      std::string buffer = Spare();
      buffer.assign(text);
      return TakeBuffer(buffer);
    }
    bool TakeBuffer(std::string& buffer) override {
      m_size += buffer.size();
      m_full.push_back(std::move(buffer));
      buffer = Spare();
      return true;
    }
    std::size_t Size() const { return m_size; }
    int WriteAt(int fd, long long offset) {
      m_parts.clear();
      for (const std::string& buffer : m_full) m_parts.emplace_back(buffer);
      return ffile_write_parts_at(fd, m_parts.data(), m_parts.size(), offset);
    }
    void Clear() {
      for (std::string& buffer : m_full) m_spare.push_back(std::move(buffer));
      m_full.clear();
      m_size = 0;
    }

   private:
    std::string Spare() {
      if (m_spare.empty()) return {};
      std::string buffer = std::move(m_spare.back());
      m_spare.pop_back();
      return buffer;
    }
    std::vector<std::string> m_full;
    std::vector<std::string> m_spare;
    std::vector<std::string_view> m_parts;
    std::size_t m_size = 0;
  };

  void Work() {
    DocumentPieces::Maker maker(m_pieces);
    Buffers text;
    for (;;) {
      const std::size_t index = m_next.fetch_add(1);
      if (index >= m_pieces.Count()) return;
      text.Clear();
      bool made = false;
      try {
        made = maker.Write(index, text);
      } catch (const std::bad_alloc&) {
      }
      std::unique_lock lock(m_mutex);
      if (!made) {
        Fail(ENOMEM);
        return;
      }
      m_sizes[index] = text.Size();
      m_made[index] = 1;
      for (; m_known < m_made.size() && m_made[m_known]; ++m_known) {
        m_offsets[m_known] = m_end;
        m_end += m_sizes[m_known];
      }
      m_changed.notify_all();
      m_changed.wait(lock, [&] { return m_known > index || m_error != 0; });
      if (m_error != 0) return;
      const std::uint64_t offset = m_offsets[index];
      lock.unlock();
      int reason = 0;
      {
        const std::lock_guard turn(m_writing);
        reason = text.WriteAt(m_fd, static_cast<long long>(offset));
        if (reason == 0) StartWriting(offset, text.Size());
      }
      lock.lock();
      if (reason != 0) {
        Fail(reason);
        return;
      }
      kill_point("save: a buffer written");
    }
  }

  // Once a piece ends past a multiple of a few megabytes, the system is
  // asked to start writing the few megabytes before it (only a hint: what
  // is not written yet, or what the system cannot, the sync does).
  void StartWriting(std::uint64_t offset, std::size_t size) {
    const std::uint64_t end = offset + size;
    if (size == 0 || offset / kStartEvery == end / kStartEvery) return;
    const std::uint64_t to = end / kStartEvery * kStartEvery;
    ::sync_file_range(m_fd, static_cast<off_t>(to - kStartEvery), static_cast<off_t>(kStartEvery),
                      SYNC_FILE_RANGE_WRITE);
  }

  // Under the lock: the first reason kept, the threads waiting woken.
  void Fail(int reason) {
    if (m_error == 0) m_error = reason;
    m_changed.notify_all();
  }

  static constexpr std::uint64_t kStartEvery = 8 * 1024 * 1024;
  int m_fd;
  const DocumentPieces& m_pieces;
  std::atomic<std::size_t> m_next{0};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::mutex m_writing;  // held by the thread that writes
  std::vector<std::size_t> m_sizes;
  std::vector<std::uint64_t> m_offsets;
  std::vector<char> m_made;
  std::size_t m_known = 0;  // the pieces whose places are known
  std::uint64_t m_end = 0;  // where the last of them ends
  int m_error = 0;
};

// How a document is best saved: as it was read (SplitFor, with
// ZE_SAVE_PIECE_BYTES), lists and objects of 64 elements or more cut into
// runs; in the pieces the setting asks for, of 4 or more (the tests save
// small documents so, as a large one is saved).
struct SaveSplit {
  std::size_t pieceBytes = 0;  // 0: one thread, written as it is made
  std::uint32_t cutFrom = 0;
  unsigned threads = 1;
};

SaveSplit SaveSplitFor(const Document& doc) {
  const PieceSplit split = SplitFor(doc.sourceSize, kSavePieces);
  if (split.pieceBytes == 0) return {};
  return {split.pieceBytes, split.forced ? 4u : 64u, split.threads};
}

// The document's text into the file `fd`; false with errno when a write
// failed.
bool WriteText(int fd, const Document& doc) {
  const SaveSplit split = SaveSplitFor(doc);
  if (split.pieceBytes == 0) {
    FileSink sink(fd);
    return WriteDocument(doc, sink) && sink.Finish();
  }
  const DocumentPieces pieces(doc, split.pieceBytes, split.cutFrom);
  if (const int error = PieceFile(fd, pieces).Write(split.threads); error != 0) {
    errno = error;
    return false;
  }
  return true;
}

std::string TemporaryPrefix(const fs::path& target) {
  return "." + target.filename().string() + ".ze-save-";
}

// The file a save replaces: a symbolic link is followed, so that the file
// it names is replaced, in its own folder, and the link stays a link.
bool SaveTarget(const std::string& path, fs::path* target, std::string* error) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) {
    *target = path;
    return true;
  }
  *target = fs::canonical(path, ec);
  if (!ec) return true;
  if (error) *error = Reason(path, "follow the link", ec.value());
  return false;
}

// The name of the temporary file of a save of `target`, for a process id
// of at most 7 digits (the largest Linux gives) and the X's mkostemp fills.
std::string TemporaryPattern(const fs::path& target, const std::string& pid) {
  return TemporaryPrefix(target) + pid + ".XXXXXX";
}

}  // namespace

bool SaveNameFits(const std::string& path, std::string* error) {
  fs::path target;
  if (!SaveTarget(path, &target, error)) return false;
  const std::string folder =
      target.has_parent_path() ? target.parent_path().string() : std::string(".");
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t limit = most > 0 ? static_cast<std::size_t>(most) : 255;
  if (TemporaryPattern(target, "9999999").size() <= limit) return true;
  if (error) {
    *error = path + ": the name is too long for the temporary file of the save (" +
             std::to_string(TemporaryPattern(target, "9999999").size()) + " characters, " +
             std::to_string(limit) + " at most)";
  }
  return false;
}

int SaveDocument(const Document& doc, std::string* error) {
  const std::string& path = doc.path;
  fs::path target;
  if (!SaveTarget(path, &target, error)) return 0;
  // A file the user may not write keeps its protection, even in a folder
  // that would let it be replaced.
  if (::access(target.c_str(), F_OK) == 0 && !ffile_writable(target.c_str())) {
    if (error) *error = Reason(path, "the file may not be written", EACCES);
    return 0;
  }
  // What saves of this file killed half way left behind.
  ffile_remove_dead(target.has_parent_path() ? target.parent_path().c_str() : ".",
                    TemporaryPrefix(target).c_str());
  const std::string folder =
      target.has_parent_path() ? target.parent_path().string() : std::string(".");
  std::string temporary =
      (fs::path(folder) / TemporaryPattern(target, std::to_string(::getpid()))).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Reason(path, "create a temporary file", errno);
    return 0;
  }
  kill_point("save: temporary file created");
  // The new file gets the permissions of the one it replaces.
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  const char* failedStep = nullptr;
  int reason = 0;
  const auto fail = [&](const char* step) {
    failedStep = step;
    reason = errno;
  };
  // And its owner and group, where the system lets this process give them
  // (root; the group alone for an owner in that group); where it does not,
  // the file is the saving user's, as any new file, and the user is told.
  if (::access(target.c_str(), F_OK) == 0 &&
      (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    m_printf(
        "%s: saved as a file of this user: the owner and group of the file it replaces "
        "cannot be kept (%s)",
        path.c_str(), std::strerror(errno));
  }
  if (::fchmod(fd, mode) != 0) {
    fail("set permissions");
  } else if (!WriteText(fd, doc)) {
    fail("write");
  } else if (::fsync(fd) != 0) {
    fail("sync");
  }
  if (::close(fd) != 0 && !failedStep) fail("close");
  if (!failedStep) kill_point("save: written and synced");
  if (!failedStep && ::rename(temporary.c_str(), target.c_str()) != 0) fail("rename");
  if (failedStep) {
    ::unlink(temporary.c_str());
    if (error) *error = Reason(path, failedStep, reason);
    return 0;
  }
  kill_point("save: renamed");
  // The rename is durable only once the folder is synced; the file is in
  // place all the same when that fails.
  ffile_sync_folder(folder.c_str());
  return 1;
}

}  // namespace zemodel
