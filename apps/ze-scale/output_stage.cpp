#include "output_stage.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

OutputStage::~OutputStage() {
  if (m_staged.empty() || m_finished) return;
  std::error_code ignored;
  fs::remove_all(m_staged, ignored);
}

bool OutputStage::Begin(JobInputs& inputs, std::string* fault) {
  m_final = *inputs.outputFolder;
  const fs::path parent = m_final.parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  ffile_remove_dead(parent.c_str(), StagePrefix(m_final).c_str());
  std::string name =
      (parent / (StagePrefix(m_final) + std::to_string(::getpid()) + ".XXXXXX")).string();
  if (ec || ::mkdtemp(name.data()) == nullptr) {
    *fault = m_final.string() + ": the output folder cannot be made: " +
             (ec ? ec.message() : std::string(std::strerror(errno)));
    return false;
  }
  m_staged = name;
  kill_point("output: folder made");
  const fs::path project = m_staged / inputs.projectFile.filename();
  fs::copy_file(inputs.projectFile, project, ec);
  kill_point("output: project copied");
  if (!ec && fs::exists(inputs.projinfo)) fs::copy_file(inputs.projinfo, m_staged / "projinfo", ec);
  if (ec) {
    *fault = m_final.string() + ": the project cannot be copied there: " + ec.message();
    return false;
  }
  kill_point("output: projinfo copied");
  inputs.jobFolder = m_staged;
  inputs.reportFile = Moved(inputs.reportFile, m_final, m_staged);
  inputs.changesFile = Moved(inputs.changesFile, m_final, m_staged);
  inputs.project->SetPath(project.string());
  return true;
}

void OutputStage::Restore(JobInputs& inputs) const {
  if (m_staged.empty()) return;
  inputs.jobFolder = m_final;
  inputs.reportFile = Moved(inputs.reportFile, m_staged, m_final);
  inputs.changesFile = Moved(inputs.changesFile, m_staged, m_final);
}

bool OutputStage::Finish(std::string* fault) {
  if (m_staged.empty()) return true;
  kill_point("output: before the rename");
  // An empty DIR that was there is replaced; one that gained files
  // meanwhile is not, and the job's copy goes (the project is unchanged).
  if (::rename(m_staged.c_str(), m_final.c_str()) != 0) {
    *fault = m_final.string() +
             ": the finished output folder cannot be put in place: " + std::strerror(errno);
    return false;
  }
  m_finished = true;
  kill_point("output: renamed");
  return true;
}

}  // namespace zecli
