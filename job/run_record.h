// The record of a run: scale-run.json in the job's folder, and the entry of
// the project's scaling history ("scaling_history", a member of the project
// file that older versions keep as they keep every member they do not know).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "inputs.h"
#include "scale_job.h"

namespace zecli {

// A time as the records write it, in UTC: "2026-12-25T01:02:03Z".
std::string IsoTime(std::chrono::system_clock::time_point when);

// The SHA-256 of a file's bytes in lower-case hex, or nothing when it cannot
// be read.
std::optional<std::string> FileSha256(const std::filesystem::path& file);
// The SHA-256 of bytes in memory, as FileSha256 gives that of a file.
std::optional<std::string> Sha256Of(std::string_view bytes);

// The run record's hash of the project file as the job read it
// (inputs.projectSha256). Where the job has one CPU, it is made of the bytes
// the load reads, which the reader given here is handed (the job's lock
// keeps other jobs from the file, and the project is saved over only while
// the file is as it was read); where it has more, the reader is empty and
// AfterProjectLoad hashes the file on a thread of its own, while the checks
// and the pass run, rather than hold up the load's threads.
std::function<void(std::string_view bytes)> ProjectSha256Reader(JobInputs& inputs);
void AfterProjectLoad(JobInputs& inputs);

// The history entry of this job: its time, the program version, the rules
// file and its SHA-256, the factor or the area factors, the CM and MM factors.
Json HistoryEntry(const Description& description, const JobInputs& inputs);

// What the warning of a job on a project scaled before says: the earlier
// factors and dates, and what this job's factor (none for area factors)
// makes of them: the factor they all come to, or for a relocation whether
// one was made already. Empty for a project without a history.
std::string EarlierScalingWarning(const View& project, std::optional<double> factor);

// A project's history is an array, or absent; anything else is refused (a
// job would otherwise replace it without a word).
bool CheckHistory(const View& project, const std::filesystem::path& file, std::string* fault);

// Appends the entry to the project's history, made an array if it is none;
// the rest of the file is saved as it was read. False when it cannot.
bool AddHistoryEntry(CzeProject& project, const Json& entry);

// Writes scale-run.json, its text kept in `outcome.runRecord`; false with
// the fault naming the file.
bool WriteRunRecord(const std::filesystem::path& file, const Description& description,
                    const JobInputs& inputs, JobOutcome& outcome, std::string* fault);

}  // namespace zecli
