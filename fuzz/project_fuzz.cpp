// The project file loader: a loaded project is read through every handle,
// each attribute into buffers of several sizes, changed, saved and loaded
// again, and the text loaded again is the text saved.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "zeapi.h"

namespace {

constexpr std::size_t kSizes[] = {1, 2, 7, 128, 6144};

// Reads one attribute every way a caller can, then changes it.
void Exercise(CzeValueObject& object, const std::string& name) {
  const char* key = name.c_str();
  for (const std::size_t size : kSizes) {
    std::string buffer(size, 'x');
    // A text that is read is terminated within its buffer.
    if (object.GetText(key, buffer.data(), size) && std::strlen(buffer.c_str()) >= size) {
      std::abort();
    }
    double number = 0;
    object.GetNumber(key, number, buffer.data(), size);
    object.GetNumberWithInheritance(key, number, buffer.data(), size);
  }
  CzeString text;
  object.GetValue(key, text);
  CzeSlot slot;
  object.GetValue(key, slot);
  slot.GetValueInUnits("FEET");
  object.GetCurrency(key);
  double number = 0;
  if (object.GetValue(key, number, nullptr) && std::isfinite(number * 2)) {
    object.SetValue(key, number * 2, "", 0);
  } else if (slot.IsValid()) {
    object.SetValue(key, slot, 0);
  }
}

void ExerciseAll(CzeValueObject& object, const nlohmann::json& json) {
  if (!json.is_object()) return;
  for (const char* member : {"attributes", "inherited"}) {
    const auto found = json.find(member);
    if (found == json.end() || !found->is_object()) continue;
    for (const auto& [name, value] : found->items()) Exercise(object, name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zefuzz::AsText(data, size);
  std::string error;
  const std::unique_ptr<CzeProject> project = CzeProject::FromJson(text, "fuzz.json", &error);
  if (!project) {
    if (error.empty()) std::abort();  // a refusal always tells why
    return 0;
  }
  // The loader took it, so it is JSON; its members tell what to open.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return 0;  // nlohmann is stricter about some texts
  ExerciseAll(*project, json);
  CStrList areas;
  project->GetAreas(areas, 1);
  const auto jsonAreas = json.value("areas", nlohmann::json::array());
  for (int i = 0; i < areas.GetLength(); ++i) {
    CzeProjectObject area(areas.GetTextAt(i, nullptr).Text(), kClassArea, *project, 0);
    if (!area.IsValid()) continue;
    if (jsonAreas.is_array() && static_cast<std::size_t>(i) < jsonAreas.size()) {
      ExerciseAll(area, jsonAreas[i]);
    }
    const std::unique_ptr<TList> components(area.GetRelatives(kRelativesComponents, 0));
    if (!components) continue;
    for (int c = 0; c < components->GetCount(); ++c) {
      const std::unique_ptr<CzeProjectObject> component(components->GetAt(c).Instantiate(area, 0));
      if (!component) continue;
      CzeTemplate templ(*component, 0);
      CzeString out;
      templ.GetSlotUnits("CpX", out);
      CzeUCLEntrySet ucl(component.get(), 0);
      CStrList names;
      ucl.GetEntries(names);
      for (const auto& name : names.Items()) {
        const std::unique_ptr<CzeUCLEntry> entry(ucl.InstantiateEntry(name.c_str()));
        if (entry) entry->SetValue("CpFuzz", 1.5, "FEET", 0);
      }
      for (const long id : {7115L, 7185L}) {
        CzeInstallationBulkSet bulks(id, component.get(), 0);
        CStrList entries;
        bulks.GetEntries(entries);
        for (const auto& name : entries.Items()) {
          const std::unique_ptr<CzeInstallationBulk> entry(bulks.InstantiateEntry(name.c_str()));
          if (entry) entry->SetValue("CpFuzz", "12\nFEET", 0);
        }
      }
    }
  }
  for (const long classId : {0L, 3005L, 3205L}) {
    const std::unique_ptr<TList> streams(project->GetStreams(classId));
    if (!streams) continue;
    for (int s = 0; s < streams->GetCount(); ++s) {
      const std::unique_ptr<CzeProjectObject> stream(
          streams->GetAt(s).InstantiateStream(*project, 0));
      if (stream) stream->SetValue("Total Mass Flow", 3, "", 0);
    }
  }

  // What is saved loads again, and saves as the same text.
  const std::string saved = project->ToJson();
  const std::unique_ptr<CzeProject> again = CzeProject::FromJson(saved, "saved.json", &error);
  if (!again) {
    std::fprintf(stderr, "the saved text does not load: %s\n", error.c_str());
    std::abort();
  }
  if (again->ToJson() != saved) {
    std::fprintf(stderr, "the saved text changes when loaded and saved again\n");
    std::abort();
  }
  return 0;
}
