// A large project file is loaded on several threads, its components read
// and built in pieces: the model is the one a load on one thread gives, and
// a file with a fault is refused with the same message. Small files are
// loaded so through ZE_LOAD_PIECE_BYTES, pieces of that many bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zeapi.h"

namespace {

// Loads in pieces of `bytes` (none: on one thread) while in scope.
class PieceBytes {
 public:
  explicit PieceBytes(const char* bytes) {
    if (const char* before = std::getenv(kName)) m_before = before;
    if (bytes) {
      ::setenv(kName, bytes, 1);
    } else {
      ::unsetenv(kName);
    }
  }
  ~PieceBytes() {
    if (m_before) {
      ::setenv(kName, m_before->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  PieceBytes(const PieceBytes&) = delete;
  PieceBytes& operator=(const PieceBytes&) = delete;

 private:
  static constexpr const char* kName = "ZE_LOAD_PIECE_BYTES";
  std::optional<std::string> m_before;
};

// A plant of `count` components in each of three areas (the second with
// none), with what the reader holds apart: names and texts spelled with
// escapes, number objects it keeps compact and ones it does not, numbers
// that keep their file text, members it does not know, inherited
// attributes, bulks and unit cost entries.
std::string Plant(int count) {
  std::string text = "{\n  \"format\": \"ze-project 1\",\n  \"project\": \"P\",\n  \"areas\": [\n";
  for (int area = 0; area < 3; ++area) {
    text += std::string(area ? ",\n" : "") + "    {\"name\": \"AREA " + std::to_string(area) +
            "\", \"attributes\": {\"CpAreaLength\": {\"value\": 80, \"units\": \"FEET\"}},\n" +
            "     \"components\": [";
    for (int i = 0; area != 1 && i < count; ++i) {
      const std::string n = std::to_string(area * 1000 + i);
      text +=
          std::string(i ? "," : "") + "\n      {\"name\": \"PUMP \\\"P-" + n +
          "\\\"\", \"class\": " + std::to_string(100 + i % 3) +
          ", \"template\": \"CENTRIF\", \"nozzles\": " + (i % 2 ? "true" : "false") +
          ",\n       \"attributes\": {\"CpFlow\": {\"value\": 1.50, \"units\": \"GPM\"}, " +
          "\"CpCost\": {\"value\": " + n + ", \"units\": \"USD\", \"currency\": \"EUR\"}, " +
          "\"CpOdd\": {\"units\": \"M\", \"value\": -0, \"note\": [1, {}]}, " +
          "\"Cp\\u00c9t\\u00e9\": \"caf\\u00e9 " + n + "\", \"CpList\": [\"a\", \"b\"], " +
          "\"CpBig\": 1e300, \"CpWhole\": " + n + "},\n" +
          "       \"inherited\": {\"CpDesignTemp\": {\"value\": 250, \"units\": \"DEG F\"}},\n" +
          "       \"bulks\": [{\"id\": 7115, \"attributes\": {}, \"entries\": [{\"name\": \"PIPE " +
          n +
          "\", \"attributes\": {\"CpPipeLength\": {\"value\": 167.0, \"units\": \"FEET\"}}}]}, " +
          "{\"id\": 7400, \"future\": null}],\n" + "       \"ucl\": [{\"name\": \"U" + n +
          "\"}], \"colour\": [true, false, null, {\"deep\": [[[\"x\"]]]}]}";
    }
    text += "\n     ]}";
  }
  text +=
      "\n  ],\n  \"streams\": [{\"name\": \"S\", \"class\": 0, \"components\": [{\"name\": "
      "\"water\"}]}],\n"
      "  \"templates\": [{\"name\": \"CENTRIF\", \"class\": 100, \"slots\": {\"CpFlow\": "
      "{\"Units\": "
      "\"GPM\"}}}]\n}\n";
  return text;
}

// The same text without its line breaks (it has none in its texts).
std::string OneLine(std::string text) {
  std::erase(text, '\n');
  return text;
}

// The model as the module reads it: each area's components in file order,
// each found again by its name, with its class, attributes, bulks and unit
// cost entries.
std::string View(CzeProject& project) {
  std::string view;
  CStrList areas;
  project.GetAreas(areas, 0);
  for (const std::string& areaName : areas.Items()) {
    CzeProjectObject area(areaName.c_str(), kClassArea, project, 0);
    view += "area " + areaName + "\n";
    std::unique_ptr<TList> components(area.GetRelatives(kRelativesComponents, 0));
    for (int c = 0; components && c < components->GetCount(); ++c) {
      std::unique_ptr<CzeProjectObject> component(components->GetAt(c).Instantiate(area, 0));
      const std::string name = component->ObjectName();
      CzeProjectObject found(name.c_str(), component->ClassId(), project, 0);
      view += "  " + name + " class " + std::to_string(component->ClassId()) +
              (found.IsValid() ? " found" : " lost") +
              (component->CanHaveNozzles() ? " nozzles" : "") + "\n";
      for (const char* attribute : {"CpFlow", "CpCost", "CpOdd", "Cp\xC3\x89t\xC3\xA9", "CpList",
                                    "CpBig", "CpWhole", "CpDesignTemp"}) {
        char text[256] = "";
        const int read = component->GetText(attribute, text, sizeof text);
        double inherited = 0;
        char units[64] = "";
        component->GetNumberWithInheritance(attribute, inherited, units, sizeof units);
        view += std::string("    ") + attribute + " " + std::to_string(read) + " " + text + " | " +
                std::to_string(inherited) + " " + units + "\n";
      }
      CzeInstallationBulkSet pipes(7115, component.get(), 0);
      CStrList entries;
      if (pipes.IsValid()) pipes.GetEntries(entries);
      for (const std::string& entryName : entries.Items()) {
        std::unique_ptr<CzeInstallationBulk> entry(pipes.InstantiateEntry(entryName.c_str()));
        double length = 0;
        view += "    pipe " + entryName + " " +
                std::to_string(entry && entry->GetValue("CpPipeLength", length, nullptr)) + " " +
                std::to_string(length) + "\n";
      }
      CzeInstallationBulk other(7400, component.get(), 0);
      CzeUCLEntrySet ucl(component.get(), 0);
      CStrList uclEntries;
      ucl.GetEntries(uclEntries);
      view += std::string("    bulk 7400 ") + (other.IsValid() ? "yes" : "no") + ", ucl " +
              std::to_string(uclEntries.GetLength()) + "\n";
    }
  }
  return view;
}

struct Loaded {
  std::string saved;  // the text Save() writes, or the message of a refusal
  std::string view;
};

// Loads `text` from a file (`open`: the text goes as the values are made,
// and is read again for a message) or from memory.
Loaded Load(const std::string& text, bool open) {
  std::string error;
  std::unique_ptr<CzeProject> project;
  if (open) {
    const std::filesystem::path file = zetest::FreshFolder() / "project.json";
    zetest::WriteFile(file, text);
    project = CzeProject::Open(file.string(), &error);
    if (!project) {
      // The file's path differs from load to load.
      const std::string prefix = file.string();
      if (error.compare(0, prefix.size(), prefix) == 0)
        error = "file" + error.substr(prefix.size());
    }
  } else {
    project = CzeProject::FromJson(text, "file", &error);
  }
  if (!project) return {error, {}};
  return {project->ToJson(), View(*project)};
}

// Pieces of an element each, of a few elements, and of a few pages (the
// pages a piece's thread has read are lent to its values).
const char* const kPieceBytes[] = {"1", "900", "20000"};

TEST(LoadInPieces, GivesTheModelOneThreadGives) {
  std::string example =
      zetest::ReadFile(std::string(ZE_SOURCE_DIR) + "/examples/plant/project.json");
  const struct {
    const char* what;
    std::string text;
  } files[] = {
      {"the example plant", example},
      {"a plant of every member form", Plant(60)},
      // An attribute named as the list of components: a list of texts.
      {"components that are no objects",
       R"({"areas": [{"name": "A", "components": [{"name": "C", "attributes": {"components": ["x"]}}]}]})"},
      {"no components", R"({"areas": [{"name": "A", "components": []}, {"name": "B"}]})"},
      // Without line breaks the text is not scanned in runs; the walk of
      // the whole hands the components on.
      {"a plant on one line", OneLine(Plant(60))},
      // What the scan of the brackets must see through: brackets, quotes
      // and backslashes in texts, lists named "components" elsewhere or
      // spelled with an escape, a list of components across lines.
      {"brackets in texts", R"({
  "areas": [
    {"name": "A ]}, [{", "attributes": {"components": {"value": 1}, "x\\": "\"[{"},
     "components"
       :
     [
       {"name": "C \"components\": [{\"", "ucl": [{"name": "]"}]}
       ,
       {"name": "D", "attributes": {"CpKey\\": "}"}}
     ]},
    {"name": "B", "attributes": {}},
    {"name": "F", "components": [{"name": "G"},
     {"name": "H"}], "attributes": {"Cp": [
     "{"]}}
  ],
  "streams": [{"name": "S", "components": [{"name": "water"}, {"name": "oil"}]}]
}
)"},
      {"components spelled with an escape", R"({
  "areas": [
    {"name": "A", "components": [{"name": "C"}]},
    {"name": "B", "component\u0073": [{"name": "E"}]}
  ]
}
)"},
  };
  for (const auto& file : files) {
    for (const bool open : {false, true}) {
      Loaded serial;
      {
        PieceBytes none(nullptr);
        serial = Load(file.text, open);
      }
      ASSERT_FALSE(serial.view.empty()) << file.what << ": " << serial.saved;
      for (const char* bytes : kPieceBytes) {
        PieceBytes pieces(bytes);
        const Loaded split = Load(file.text, open);
        EXPECT_EQ(split.saved, serial.saved) << file.what << ", pieces of " << bytes;
        EXPECT_EQ(split.view, serial.view) << file.what << ", pieces of " << bytes;
      }
    }
  }
}

TEST(LoadInPieces, RefusesAFileAsOneThreadDoes) {
  const std::string plant = Plant(60);
  // Faults in the last area's components, where a late piece reads them.
  const auto late = [&](const std::string& from, const std::string& to) {
    std::string text = plant;
    const std::size_t at = text.rfind(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    const char* what;
    std::string text;
    const char* message;  // what the file is refused with, after its line and column
  } files[] = {
      {"a syntax error", late("\"ucl\": [{", "\"ucl\": [{,"), "unexpected ','"},
      {"a member given twice", late("\"template\": \"CENTRIF\"", "\"name\": \"X\""),
       "repeats the member \"name\""},
      {"a lone surrogate", late("\\u00c9", "\\udc00"), "lone surrogate U+DC00"},
      {"a wrong type", late("\"class\": 101", "\"class\": 1.5"), "expected a whole number"},
      {"an attribute given twice", late("\"CpList\"", "\"cpflow\""),
       "repeats the attribute \"CpFlow\""},
      {"a component that is no object",
       late("\n      {\"name\": \"PUMP \\\"P-2059", "\n 7,{\"name\": \"PUMP \\\"P-2059"),
       "areas[2].components[59]: expected an object"},
      {"a line break in a text", late("caf\\u00e9", "caf\n"), "file:"},
      {"a list closed twice", late("\n     ]}", "\n     ]]}"), "file:"},
      {"a fault on one line", OneLine(late("\"class\": 101", "\"class\": 1.5")),
       "expected a whole number"},
      // A fault in a component comes before one in a later list, as one
      // thread's walk finds them.
      {"two faults",
       late("\"class\": 0,", "\"class\": \"0\",")
           .replace(plant.find("\"class\": 101"), 12, "\"class\": 1.5"),
       "areas[0].components[1].class: expected a whole number"},
  };
  for (const auto& file : files) {
    for (const bool open : {false, true}) {
      Loaded serial;
      {
        PieceBytes none(nullptr);
        serial = Load(file.text, open);
      }
      EXPECT_TRUE(serial.view.empty()) << file.what;
      EXPECT_NE(serial.saved.find(file.message), std::string::npos)
          << file.what << ": " << serial.saved;
      for (const char* bytes : kPieceBytes) {
        PieceBytes pieces(bytes);
        EXPECT_EQ(Load(file.text, open).saved, serial.saved)
            << file.what << ", pieces of " << bytes;
      }
    }
  }
}

}  // namespace
