#include "output_stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

#include "textnum32.h"

namespace zecli {

namespace fs = std::filesystem;

namespace {

std::string StagePrefix(const fs::path& final) {
  return "." + final.filename().string() + ".ze-output-";
}

// `path` moved from under `from` to under `to`; paths elsewhere stay.
fs::path Moved(const fs::path& path, const fs::path& from, const fs::path& to) {
  const fs::path relative = path.lexically_relative(from);
  if (relative.empty() || *relative.begin() == "..") return path;
  return (to / relative).lexically_normal();
}

// Copies the bytes of `in` to `out` by the kernel's copy call, which moves
// them without passing them through the process. Where that call stops
// short (a full disk, a file-size limit, files it does not copy), the rest
// is copied byte for byte, so that a failure tells its own reason rather
// than the one the kernel copy call reports. 0 or the errno of the failure.
int CopyBytes(int in, int out) {
  // Both files' offsets move by what the call copied; the loop below goes
  // on from there.
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kMostAtOnce, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : 0;
    if (const int error =
            ffile_write_all(out, std::string_view(buffer, static_cast<std::size_t>(n)));
        error != 0) {
      return error;
    }
  }
}

// Makes `to` a new file with the permissions of `from` (less the umask),
// and with its bytes unless `empty`: an empty one stands in the place of a
// copy that the job's save replaces (see Finish). Empty on success, else
// the reason; `made` tells the file made. The copy is not synced here: the
// job saves over the project's copy (a save syncs what it writes), and
// Finish syncs the copies before the folder is put in place.
std::string CopyFile(const fs::path& from, const fs::path& to, bool empty,
                     struct stat* made = nullptr) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return from.string() + ": " + std::strerror(errno);
  struct stat info {};
  const mode_t mode = ::fstat(in, &info) == 0 ? (info.st_mode & 0777) : 0644;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return std::strerror(error);
  }
  int error = empty ? 0 : CopyBytes(in, out);
  if (made != nullptr && ::fstat(out, made) != 0 && error == 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  return error == 0 ? std::string() : std::strerror(error);
}

// Gives the file at `to`, made empty by CopyFile, the bytes of `from`.
std::string FillCopy(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return from.string() + ": " + std::strerror(errno);
  const int out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return std::strerror(error);
  }
  int error = CopyBytes(in, out);
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  return error == 0 ? std::string() : std::strerror(error);
}

// The name pattern of the stage of `final`, for a process id of at most 7
// digits (the largest Linux gives) and the X's of the unique name.
std::string StagePattern(const fs::path& final, const std::string& pid) {
  return StagePrefix(final) + pid + ".XXXXXX";
}

// Makes a new folder of a unique name from `pattern` (its six X's
// replaced), with the modes a new folder of the user gets (0777 less the
// umask), where mkdtemp would give 0700. False with errno set.
bool MakeUniqueFolder(std::string& pattern) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  const std::size_t from = pattern.size() - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = from; i < pattern.size(); ++i) {
      pattern[i] = kLetters[random() % (sizeof kLetters - 1)];
    }
    if (::mkdir(pattern.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool OutputStage::NameFits(const fs::path& final, std::string* fault) {
  const fs::path parent = final.parent_path();
  // The nearest folder there is tells the file system's limit.
  fs::path there = parent;
  std::error_code ec;
  while (!there.empty() && !fs::exists(there, ec)) there = there.parent_path();
  const long most = ::pathconf(there.empty() ? "." : there.c_str(), _PC_NAME_MAX);
  const std::size_t limit = most > 0 ? static_cast<std::size_t>(most) : 255;
  const std::size_t length = StagePattern(final, "9999999").size();
  if (length <= limit) return true;
  *fault = final.string() + ": the name is too long for the temporary folder of the output (" +
           std::to_string(length) + " characters, " + std::to_string(limit) + " at most)";
  return false;
}

OutputStage::~OutputStage() {
  if (m_staged.empty() || m_finished) return;
  std::error_code ignored;
  fs::remove_all(m_staged, ignored);
}

bool OutputStage::Begin(JobInputs& inputs, bool saves, std::string* fault) {
  m_final = *inputs.outputFolder;
  const fs::path parent = m_final.parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  ffile_remove_dead(parent.c_str(), StagePrefix(m_final).c_str());
  std::string name = (parent / StagePattern(m_final, std::to_string(::getpid()))).string();
  if (ec || !MakeUniqueFolder(name)) {
    *fault = m_final.string() + ": the output folder cannot be made: " +
             (ec ? ec.message() : std::string(std::strerror(errno)));
    return false;
  }
  m_staged = name;
  // An empty folder that was there keeps its modes once replaced.
  struct stat there {};
  if (::stat(m_final.c_str(), &there) == 0) ::chmod(m_staged.c_str(), there.st_mode & 07777);
  kill_point("output: folder made");
  const fs::path project = m_staged / inputs.projectFile.filename();
  // The folder of a dry run holds its reports; the project, which is not
  // saved, is not copied there. Where the job saves, the save replaces the
  // project's copy as a save replaces any project file, keeping that file's
  // permissions: the copy is made empty, with those (should no save replace
  // it after all, Finish gives it its bytes).
  std::string failed;
  if (!inputs.temporaryOutput) {
    if (saves) m_source = inputs.projectFile;
    failed = CopyFile(inputs.projectFile, project, saves, &m_placed);
    m_copies = {project};
  }
  kill_point("output: project copied");
  if (failed.empty() && fs::exists(inputs.projinfo, ec)) {
    failed = CopyFile(inputs.projinfo, m_staged / "projinfo", false);
    m_copies.push_back(m_staged / "projinfo");
  }
  if (!failed.empty()) {
    *fault = m_final.string() + ": the project cannot be copied there: " + failed;
    return false;
  }
  kill_point("output: projinfo copied");
  inputs.jobFolder = m_staged;
  inputs.reportFile = Moved(inputs.reportFile, m_final, m_staged);
  inputs.changesFile = Moved(inputs.changesFile, m_final, m_staged);
  for (auto* file : {&inputs.htmlFile, &inputs.xlsxFile}) {
    if (*file) *file = Moved(**file, m_final, m_staged);
  }
  inputs.project->SetPath(project.string());
  return true;
}

void OutputStage::Restore(JobInputs& inputs) const {
  if (m_staged.empty()) return;
  inputs.jobFolder = m_final;
  inputs.reportFile = Moved(inputs.reportFile, m_staged, m_final);
  inputs.changesFile = Moved(inputs.changesFile, m_staged, m_final);
  for (auto* file : {&inputs.htmlFile, &inputs.xlsxFile}) {
    if (*file) *file = Moved(**file, m_staged, m_final);
  }
}

bool OutputStage::Finish(std::string* fault) {
  if (m_staged.empty()) return true;
  // The project's copy still the empty file Begin made (a run that saved
  // nothing): it gets the project's bytes now. A copy the save replaced was
  // synced by the save.
  bool saved = false;
  if (!m_copies.empty() && !m_source.empty()) {
    struct stat now {};
    const bool there = ::stat(m_copies.front().c_str(), &now) == 0;
    if (there && now.st_dev == m_placed.st_dev && now.st_ino == m_placed.st_ino) {
      if (const std::string failed = FillCopy(m_source, m_copies.front()); !failed.empty()) {
        *fault = m_final.string() + ": the project cannot be copied there: " + failed;
        return false;
      }
    } else {
      saved = there;
    }
  }
  for (const auto& copy : m_copies) {
    if (saved && copy == m_copies.front()) continue;
    if (const int error = ffile_sync(copy.c_str()); error != 0) {
      *fault = m_final.string() + ": the project cannot be copied there: " + std::strerror(error);
      return false;
    }
  }
  kill_point("output: before the rename");
  // An empty DIR that was there is replaced; one that gained files
  // meanwhile is not, and the job's copy goes (the project is unchanged).
  if (::rename(m_staged.c_str(), m_final.c_str()) != 0) {
    *fault = m_final.string() +
             ": the finished output folder cannot be put in place: " + std::strerror(errno);
    return false;
  }
  m_finished = true;
  // The rename reaches the disk with the folder that holds it, as a save's
  // does: synced as the save syncs its folder, a failure not told.
  ffile_sync_folder(m_final.c_str());
  ffile_sync_folder(m_final.parent_path().empty() ? "." : m_final.parent_path().c_str());
  kill_point("output: renamed");
  return true;
}

}  // namespace zecli
