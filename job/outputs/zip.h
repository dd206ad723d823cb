// A zip file (the package of a workbook) written one entry after another,
// each deflated. An entry's text comes in pieces: each piece is compressed
// on its own, on a few threads at once, ending on a byte boundary (a full
// flush), so that the pieces written in order make the entry's one deflate
// stream; the last ends it. The pieces' CRCs are combined in order.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zejob {

class ZipWriter {
 public:
  // `threads` compress the pieces beside the caller; with none the caller
  // compresses each piece as it is given. `level` is zlib's.
  explicit ZipWriter(unsigned threads, int level = 1);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Makes the file (truncating one there); false when it cannot be made.
  bool Open(const std::filesystem::path& file);
  // Starts an entry; the one before must have been ended.
  void Begin(const std::string& name);
  // A piece of the entry's text, compressed on the threads while the caller
  // goes on; waits only when several pieces are waiting already.
  void Put(std::string piece);
  // A piece whose text `make` puts into the string it is given (empty, with
  // room kept from piece to piece) on the thread that compresses it, so that
  // the caller only keeps what the text is made from.
  void Put(std::function<void(std::string&)> make);
  // The entry's last piece; returns once the whole entry is in the file.
  void End(std::string last);
  // Writes the central directory and closes the file; false when anything
  // could not be written (or compressed) since Open.
  bool Close();
  // Why the file could not be made or written (the errno of the first call
  // that failed); 0 when it was not, or only a compression failed.
  int Error() const { return m_error; }

  // The compressing threads beside the caller for a process allowed `cpus`
  // CPUs: none on one, at most 4.
  static unsigned ThreadsFor(unsigned cpus);

 private:
  struct Piece {
    std::function<void(std::string&)> make;
    std::string raw;
    std::string out;  // the raw piece deflated
    uLong crc = 0;
    std::size_t size = 0;  // of the raw piece
    bool last = false;
    bool done = false;
    bool failed = false;
  };
  struct Entry {
    std::string name;
    std::uint64_t offset = 0;  // of its local header
    std::uint64_t packed = 0;
    std::uint64_t size = 0;
    uLong crc = 0;
  };
  class Deflater;

  void Compress(Deflater& deflater, Piece& piece);
  void Queue(std::unique_ptr<Piece> piece);
  void Work();
  // Writes the pieces at the front that are done, waiting for each in turn
  // until no more than `room` are left unwritten.
  void WriteDone(std::size_t room);
  void WritePiece(Piece& piece);
  void Emit(const void* data, std::size_t size);
  // Writes `bytes` at the file's end; once a write fails, none is tried.
  void Write(std::string_view bytes);
  // Tells that a call failed with `error` (nothing when 0).
  void Fail(int error);
  void Flush();
  void Patch(std::uint64_t at, const std::string& bytes);

  int m_level;
  int m_fd = -1;
  bool m_failed = false;
  int m_error = 0;             // the errno of the first call that failed, when it was a call
  std::uint64_t m_offset = 0;  // of the next byte written
  std::string m_buffer;        // bytes not yet written, from m_offset - size
  std::vector<Entry> m_entries;
  bool m_open = false;  // an entry is being written (the last of m_entries)

  std::unique_ptr<Deflater> m_inline;  // the caller's, without threads
  std::mutex m_mutex;
  std::condition_variable m_work, m_doneChanged;
  std::deque<std::unique_ptr<Piece>> m_pieces;  // unwritten, in order
  std::deque<Piece*> m_todo;                    // not yet taken by a thread
  std::size_t m_ahead = 0;
  bool m_stop = false;
  std::vector<std::thread> m_threads;  // last: they use the rest
};

}  // namespace zejob
