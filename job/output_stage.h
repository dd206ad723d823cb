// An output folder built under a temporary name beside it and renamed
// into place once the job has finished, so that the folder is either
// absent (or still empty) or complete: a job killed half way leaves only
// the temporary folder, which the next job there removes.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "inputs.h"

namespace zecli {

class OutputStage {
 public:
  OutputStage() = default;
  // A stage not finished is removed with all it holds.
  ~OutputStage();
  OutputStage(const OutputStage&) = delete;
  OutputStage& operator=(const OutputStage&) = delete;

  // Whether the temporary folder of DIR can be named beside it (a name not
  // too long for the file system); false with the fault otherwise.
  static bool NameFits(const std::filesystem::path& final, std::string* fault);

  // Makes the temporary folder ".<DIR name>.ze-output-<process id>.XXXXXX"
  // beside DIR (removing those of dead jobs first; with the modes of DIR
  // when it is there, else those of a new folder), copies project.json
  // (but for the folder of a dry run; for a job that `saves` it, an empty
  // file the save replaces) and projinfo into it, and points the job's folder, the
  // report, the change table, the page, the workbook and the project's save
  // there. False with the fault otherwise (nothing left behind).
  bool Begin(JobInputs& inputs, bool saves, std::string* fault);
  // Points the inputs back at DIR, for what is recorded and shown.
  void Restore(JobInputs& inputs) const;
  // The folder the job writes in now.
  const std::filesystem::path& Folder() const { return m_staged; }
  // Gives the project's copy its bytes if no save replaced it, syncs the
  // copies to the disk and renames the temporary folder into
  // place as DIR.
  bool Finish(std::string* fault);

 private:
  std::filesystem::path m_final;
  std::filesystem::path m_staged;
  std::vector<std::filesystem::path> m_copies;  // of project.json and projinfo
  std::filesystem::path m_source;               // the project, whose copy is made empty
  struct stat m_placed {};                      // the project's copy as Begin made it
  bool m_finished = false;
};

}  // namespace zecli
