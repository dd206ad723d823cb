// CzeProject: loading, opening by names, saving and what commits recorded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "json_reader.h"
#include "model.h"
#include "textnum32.h"
#include "zeapi.h"

namespace {

// Reads [offset, offset + size) of the file into `to`; 0 or the error.
int ReadAt(int fd, char* to, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, to, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return -1;  // the file is shorter than it was
    to += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

// Reads a large file of `size` bytes on the threads the load reads it with
// (zemodel::SplitFor), each a run of its pages. False, with *text empty,
// when the file has not that size now (it is then read as it comes).
bool ReadInParts(int fd, std::size_t size, unsigned threads, std::string* text, int* error) {
  text->reserve(size + zemodel::kReadPadding);
  // The pages are backed on all the threads at once, so that the size's
  // fill of the text below (which no call skips) finds them in memory.
  const std::size_t part = (size / threads + 4095) / 4096 * 4096;
  const auto each = [&](const auto& work) {
    threads_each_part(threads, threads - 1, [&](std::size_t i) { work(static_cast<unsigned>(i)); });
  };
  each([&](unsigned i) {
    const std::size_t from = std::min(size, i * part);
    zemodel::Prefault(text->data() + from, std::min(size, from + part) - from);
  });
  text->resize(size);
  std::atomic<int> failed{0};
  each([&](unsigned i) {
    const std::size_t from = std::min(size, i * part);
    const int reason = ReadAt(fd, text->data() + from, std::min(size, from + part) - from,
                              static_cast<off_t>(from));
    if (reason != 0) failed = reason;
  });
  char more = 0;
  ssize_t beyond = 0;
  if (failed == 0) {
    while ((beyond = ::pread(fd, &more, 1, static_cast<off_t>(size))) < 0 && errno == EINTR) {
    }
    if (beyond < 0) failed = errno;
  }
  if (failed > 0) *error = failed;
  if (failed != 0 || beyond != 0) {
    text->clear();
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  int reason = 0;
  struct stat status {};
  const bool sized = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const auto size = sized ? static_cast<std::size_t>(status.st_size) : 0;
  const zemodel::LoadSplit split = zemodel::SplitFor(size, zemodel::kLoadPieces);
  if (!(sized && split.pieceBytes > 0 && split.threads > 1 &&
        ReadInParts(fd, size, split.threads, text, &reason)) &&
      reason == 0) {
    // Read straight into a text of the file's size (and the room the
    // reader wants after it): a text that grew as it was read would hold
    // up to twice the file at its peak.
    if (sized) {
      text->reserve(size + zemodel::kReadPadding);
      zemodel::Prefault(text->data(), text->capacity());
    }
    reason = ffile_read_rest(fd, text);
  }
  ::close(fd);
  if (reason != 0) *error = path + ": cannot be read: " + std::strerror(reason);
  return reason == 0;
}

using BytesRead = std::function<void(std::string_view bytes)>;

// The file read again, should the load need its whole text once more;
// `read` is handed those bytes too.
zemodel::ReadAgain ReadingAgain(const std::string& path, const BytesRead& read = {}) {
  return [path, read](std::string* text, std::string* error) {
    if (!ReadWholeFile(path, text, error)) return false;
    if (read) read(*text);
    return true;
  };
}

// A project or scenario name names one folder below the projects root.
bool IsFolderName(const char* name) {
  if (!name || !*name) return false;
  const std::string_view text(name);
  if (text == "." || text == "..") return false;
  return text.find_first_of("/\\") == std::string_view::npos;
}

const std::string kNoText;
const std::vector<std::string> kNoNames;

}  // namespace

CzeProject::CzeProject(std::unique_ptr<zemodel::Document> doc)
    : CzeValueObject(doc.get(), doc->project), m_owned(std::move(doc)) {
  zemodel::RegisterDocument(m_owned.get());
}

CzeProject::CzeProject(long user, const char* projectName, const char* scenarioName, int, void*,
                       void*, int) {
  const char* project = projectName ? projectName : "";
  const char* scenario = scenarioName ? scenarioName : "";
  const char* userName = zeUserName(user);
  if (!userName) {
    m_printf("Project %s, scenario %s: user %ld is not logged in", project, scenario, user);
    return;
  }
  if (!IsFolderName(projectName) || !IsFolderName(scenarioName)) {
    m_printf("Project %s, scenario %s: not a valid project or scenario name", project, scenario);
    return;
  }
  const std::string path =
      (std::filesystem::path(zemodel::ProjectsRoot()) / project / scenario / "project.json")
          .string();
  std::string text;
  std::string error;
  std::unique_ptr<zemodel::Document> doc;
  if (ReadWholeFile(path, &text, &error)) {
    doc = zemodel::LoadDocument(std::move(text), path, &error, ReadingAgain(path));
  }
  if (!doc) {
    m_printf("%s", error.c_str());
    return;
  }
  const auto& access = doc->access;
  if (doc->hasAccessList && std::find(access.begin(), access.end(), userName) == access.end()) {
    m_printf("Project %s: user %s has no access", project, userName);
    return;
  }
  Bind(doc.get(), doc->project);
  m_owned = std::move(doc);
  m_saveOnClose = true;
  zemodel::RegisterDocument(m_owned.get());
}

CzeProject::~CzeProject() {
  if (!m_owned) return;
  if (m_saveOnClose && m_owned->modified) {
    std::string error;
    if (!Save(&error)) m_printf("%s", error.c_str());
  }
  zemodel::UnregisterDocument(m_owned.get());
}

std::unique_ptr<CzeProject> CzeProject::Open(const std::string& path, std::string* error,
                                             const BytesRead& read) {
  std::string text;
  std::string reason;
  if (!ReadWholeFile(path, &text, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  if (read) read(text);
  std::unique_ptr<zemodel::Document> doc =
      zemodel::LoadDocument(std::move(text), path, error, ReadingAgain(path, read));
  if (!doc) return nullptr;
  return std::unique_ptr<CzeProject>(new CzeProject(std::move(doc)));
}

std::unique_ptr<CzeProject> CzeProject::FromJson(std::string_view json, const char* name,
                                                 std::string* error) {
  std::unique_ptr<zemodel::Document> doc =
      zemodel::LoadDocument(std::string(json), name ? name : "(project text)", error);
  if (!doc) return nullptr;
  if (!name) doc->path.clear();  // nowhere to save
  return std::unique_ptr<CzeProject>(new CzeProject(std::move(doc)));
}

bool CzeProject::CanSaveAt(const std::string& path, std::string* error) {
  return zemodel::SaveNameFits(path, error);
}

int CzeProject::Save(std::string* error) {
  const zemodel::Document* doc = Document();
  if (!doc) {
    if (error) *error = "not a valid project";
    return 0;
  }
  if (doc->path.empty()) {
    if (error) *error = "the project has no file to be saved to";
    return 0;
  }
  if (!zemodel::SaveDocument(*doc, error)) return 0;
  Document()->modified = false;
  return 1;
}

std::string CzeProject::ToJson() const {
  return Document() ? zemodel::DocumentText(*Document()) : std::string();
}

int CzeProject::AppendJson(const char* member, std::string_view json) {
  zemodel::Document* doc = Document();
  if (!doc || !member) return 0;
  const zemodel::Value* value = zemodel::ReadMoreValues(*doc, json);
  if (!value) return 0;
  zemodel::ValueStore& store = doc->store;
  zemodel::Value& array = store.Member(*doc->root, member);
  if (!array.IsArray()) store.SetEmpty(array, zemodel::Type::Array);
  store.SetCopy(store.Append(array, {}), *value);
  doc->modified = true;
  return 1;
}

const std::string& CzeProject::Path() const { return Document() ? Document()->path : kNoText; }

void CzeProject::SetPath(const std::string& path) {
  if (Document()) Document()->path = path;
}

const std::string& CzeProject::ProjectName() const {
  return Document() ? Document()->projectName : kNoText;
}

const std::string& CzeProject::ScenarioName() const {
  return Document() ? Document()->scenarioName : kNoText;
}

bool CzeProject::IsModified() const { return Document() && Document()->modified; }

long CzeProject::CommitCount() const { return Document() ? Document()->commitCount : 0; }

void CzeProject::KeepCommittedNames() {
  if (Document()) Document()->keepCommitted = true;
}

const std::vector<std::string>& CzeProject::CommittedNames() const {
  return Document() ? Document()->committed : kNoNames;
}
