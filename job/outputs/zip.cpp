#include "zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "textnum32.h"

namespace zejob {

namespace {

constexpr std::uint32_t kFits = 0xFFFFFFFFu;  // a 32-bit field that says "see zip64"
constexpr std::size_t kBuffer = 1 << 20;

// Every entry is dated 1980-01-01 00:00 (the earliest MS-DOS date), so that
// one job's workbook is the same file however often it is written.
constexpr std::uint16_t kTime = 0;
constexpr std::uint16_t kDate = (0 << 9) | (1 << 5) | 1;

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Put64(std::string& out, std::uint64_t value) {
  Put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
  Put32(out, static_cast<std::uint32_t>(value >> 32));
}
std::uint32_t Field32(std::uint64_t value) {
  return value >= kFits ? kFits : static_cast<std::uint32_t>(value);
}

}  // namespace

// One raw deflate stream's state (no zlib header: a zip entry has none),
// kept from piece to piece.
class ZipWriter::Deflater {
 public:
  explicit Deflater(int level) {
    m_ok = deflateInit2(&m_stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (m_ok) deflateEnd(&m_stream);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::string text;  // a piece made here, its room kept from piece to piece

  // `in` deflated on its own into `out`: ended when `last`, else flushed
  // to a byte boundary with the stream left open, so that what follows
  // (another piece's deflate) continues it. The deflate is made in a buffer
  // kept from piece to piece, and `out` gets it at its size.
  bool Run(const std::string& in, bool last, std::string& out) {
    if (!m_ok || deflateReset(&m_stream) != Z_OK) return false;
    const int flush = last ? Z_FINISH : Z_FULL_FLUSH;
    // Rows of XML deflate to a twentieth or so: room for a quarter to
    // begin with, grown should a piece need more.
    const std::size_t start =
        std::min<std::size_t>(deflateBound(&m_stream, in.size()) + 64, in.size() / 4 + 4096);
    if (m_buffer.size() < start) m_buffer.resize(start);
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    m_stream.avail_in = 0;
    std::size_t given = 0, made = 0;
    for (;;) {
      if (m_stream.avail_in == 0 && given < in.size()) {
        const std::size_t take = std::min<std::size_t>(in.size() - given, 1u << 30);
        m_stream.avail_in = static_cast<uInt>(take);
        given += take;
      }
      if (made == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
      const std::size_t room = std::min<std::size_t>(m_buffer.size() - made, 1u << 30);
      m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.data() + made);
      m_stream.avail_out = static_cast<uInt>(room);
      const int result = deflate(&m_stream, given < in.size() ? Z_NO_FLUSH : flush);
      made += room - m_stream.avail_out;
      if (result == Z_STREAM_END) break;
      if (result != Z_OK && result != Z_BUF_ERROR) return false;
      // A flush is complete when it left room in the output.
      if (!last && given == in.size() && m_stream.avail_in == 0 && m_stream.avail_out != 0) break;
    }
    out.assign(m_buffer.data(), made);
    return true;
  }

 private:
  z_stream m_stream{};
  bool m_ok = false;
  std::string m_buffer;
};

unsigned ZipWriter::ThreadsFor(unsigned cpus) { return cpus < 2 ? 0 : std::min(cpus - 1, 4u); }

ZipWriter::ZipWriter(unsigned threads, int level) : m_level(level) {
  for (unsigned i = 0; i < threads; ++i) {
    try {
      m_threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the pieces are compressed on the threads there are, or inline
    }
  }
  if (m_threads.empty()) m_inline = std::make_unique<Deflater>(level);
  // Pieces waiting beyond the ones being compressed: enough to keep every
  // thread busy, few enough to hold little.
  m_ahead = m_threads.size() + 2;
}

ZipWriter::~ZipWriter() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_work.notify_all();
  for (auto& thread : m_threads) thread.join();
  if (m_fd >= 0) ::close(m_fd);
}

bool ZipWriter::Open(const std::filesystem::path& file) {
  m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m_fd < 0) Fail(errno);
  return m_fd >= 0;
}

void ZipWriter::Work() {
  Deflater deflater(m_level);
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_work.wait(lock, [&] { return m_stop || !m_todo.empty(); });
    if (m_stop) return;
    Piece* piece = m_todo.front();
    m_todo.pop_front();
    lock.unlock();
    Compress(deflater, *piece);
    lock.lock();
    piece->done = true;
    m_doneChanged.notify_all();
  }
}

void ZipWriter::Compress(Deflater& deflater, Piece& piece) {
  try {
    const std::string* text = &piece.raw;
    if (piece.make) {
      deflater.text.clear();
      piece.make(deflater.text);
      piece.make = nullptr;
      text = &deflater.text;
    }
    piece.size = text->size();
    piece.crc = crc32_z(0, reinterpret_cast<const Bytef*>(text->data()), text->size());
    piece.failed = !deflater.Run(*text, piece.last, piece.out);
  } catch (const std::exception&) {
    piece.failed = true;
  }
  piece.raw = std::string();  // its room back at once
}

void ZipWriter::Begin(const std::string& name) {
  Entry entry;
  entry.name = name;
  entry.offset = m_offset;
  // The sizes are not known yet: they are patched in once the entry is
  // written, in the 32-bit fields where they fit and in the zip64 field
  // always there for them.
  std::string header;
  Put32(header, 0x04034b50);
  Put16(header, 45);  // the version that reads zip64
  Put16(header, 0);
  Put16(header, Z_DEFLATED);
  Put16(header, kTime);
  Put16(header, kDate);
  Put32(header, 0);  // CRC-32
  Put32(header, 0);  // compressed size
  Put32(header, 0);  // size
  Put16(header, static_cast<std::uint32_t>(name.size()));
  Put16(header, 20);
  header += name;
  Put16(header, 0x0001);
  Put16(header, 16);
  Put64(header, 0);
  Put64(header, 0);
  Emit(header.data(), header.size());
  m_entries.push_back(std::move(entry));
  m_open = true;
}

void ZipWriter::Put(std::string piece) {
  auto made = std::make_unique<Piece>();
  made->raw = std::move(piece);
  Queue(std::move(made));
}

void ZipWriter::Put(std::function<void(std::string&)> make) {
  auto made = std::make_unique<Piece>();
  made->make = std::move(make);
  Queue(std::move(made));
}

void ZipWriter::Queue(std::unique_ptr<Piece> made) {
  if (m_inline) {
    Compress(*m_inline, *made);
    WritePiece(*made);
    return;
  }
  const bool last = made->last;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_todo.push_back(made.get());
    m_pieces.push_back(std::move(made));
  }
  m_work.notify_one();
  WriteDone(last ? 0 : m_ahead);
}

void ZipWriter::End(std::string last) {
  auto made = std::make_unique<Piece>();
  made->raw = std::move(last);
  made->last = true;
  Queue(std::move(made));
  Entry& entry = m_entries.back();
  m_open = false;
  std::string sizes;
  Put32(sizes, static_cast<std::uint32_t>(entry.crc));
  Put32(sizes, Field32(entry.packed));
  Put32(sizes, Field32(entry.size));
  Patch(entry.offset + 14, sizes);
  sizes.clear();
  Put64(sizes, entry.size);
  Put64(sizes, entry.packed);
  Patch(entry.offset + 30 + entry.name.size() + 4, sizes);
}

void ZipWriter::WriteDone(std::size_t room) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    while (!m_pieces.empty() && m_pieces.front()->done) {
      std::unique_ptr<Piece> piece = std::move(m_pieces.front());
      m_pieces.pop_front();
      lock.unlock();
      WritePiece(*piece);
      lock.lock();
    }
    if (m_pieces.size() <= room) return;
    m_doneChanged.wait(lock, [&] { return m_pieces.front()->done; });
  }
}

void ZipWriter::WritePiece(Piece& piece) {
  if (piece.failed) m_failed = true;
  Entry& entry = m_entries.back();
  entry.crc = crc32_combine(entry.crc, piece.crc, static_cast<z_off_t>(piece.size));
  entry.size += piece.size;
  entry.packed += piece.out.size();
  Emit(piece.out.data(), piece.out.size());
}

void ZipWriter::Emit(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  if (m_buffer.size() + size <= kBuffer) {
    m_buffer.append(bytes, size);
    m_offset += size;
    return;
  }
  Flush();
  m_offset += size;
  if (size < kBuffer) {
    m_buffer.append(bytes, size);
  } else {
    Write(std::string_view(bytes, size));
  }
}

void ZipWriter::Write(std::string_view bytes) {
  if (!m_failed) Fail(m_fd < 0 ? EBADF : ffile_write_all(m_fd, bytes));
}

void ZipWriter::Fail(int error) {
  if (error == 0) return;
  if (!m_failed) m_error = error;
  m_failed = true;
}

void ZipWriter::Flush() {
  Write(m_buffer);
  m_buffer.clear();
}

void ZipWriter::Patch(std::uint64_t at, const std::string& bytes) {
  // Still in the buffer, or in the file already.
  const std::uint64_t buffered = m_offset - m_buffer.size();
  if (at >= buffered) {
    m_buffer.replace(static_cast<std::size_t>(at - buffered), bytes.size(), bytes);
    return;
  }
  const std::string_view part(bytes);
  if (!m_failed) {
    Fail(m_fd < 0 ? EBADF : ffile_write_parts_at(m_fd, &part, 1, static_cast<long long>(at)));
  }
}

bool ZipWriter::Close() {
  if (m_open) End(std::string());
  const std::uint64_t directory = m_offset;
  std::string out;
  for (const Entry& entry : m_entries) {
    std::string extra;
    if (entry.size >= kFits) Put64(extra, entry.size);
    if (entry.packed >= kFits) Put64(extra, entry.packed);
    if (entry.offset >= kFits) Put64(extra, entry.offset);
    const bool zip64 = !extra.empty();
    Put32(out, 0x02014b50);
    Put16(out, 45);
    Put16(out, zip64 ? 45 : 20);
    Put16(out, 0);
    Put16(out, Z_DEFLATED);
    Put16(out, kTime);
    Put16(out, kDate);
    Put32(out, static_cast<std::uint32_t>(entry.crc));
    Put32(out, Field32(entry.packed));
    Put32(out, Field32(entry.size));
    Put16(out, static_cast<std::uint32_t>(entry.name.size()));
    Put16(out, zip64 ? static_cast<std::uint32_t>(extra.size() + 4) : 0);
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, 0);  // external attributes
    Put32(out, Field32(entry.offset));
    out += entry.name;
    if (zip64) {
      Put16(out, 0x0001);
      Put16(out, static_cast<std::uint32_t>(extra.size()));
      out += extra;
    }
  }
  const std::uint64_t size = out.size();
  const std::uint64_t count = m_entries.size();
  if (count >= 0xFFFF || size >= kFits || directory >= kFits) {
    const std::uint64_t record = directory + size;
    Put32(out, 0x06064b50);
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, count);
    Put64(out, count);
    Put64(out, size);
    Put64(out, directory);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, record);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0xFFFF)));
  Put16(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0xFFFF)));
  Put32(out, Field32(size));
  Put32(out, Field32(directory));
  Put16(out, 0);
  Emit(out.data(), out.size());
  Flush();
  if (m_fd >= 0 && ::close(m_fd) != 0) Fail(errno);
  m_fd = -1;
  return !m_failed;
}

}  // namespace zejob
