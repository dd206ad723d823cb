// Loading a project file: JSON text into the model, refused whole when any
// member has the wrong type.
//
// The text is read once into the document's values (json_reader.h); one
// walk then checks every member the model knows and builds the nodes and
// lookups. Members it does not know are left as they were read, so they are
// saved again. Only a refused text is read again, to tell the line and
// column of the problem.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "json_locator.h"
#include "json_reader.h"
#include "member_checks.h"
#include "model.h"

namespace zemodel {

namespace {

class Builder : public MemberChecks {
 public:
  // With `threads` above one, the components of the areas are built on
  // that many threads once the rest is built (see Components).
  explicit Builder(Document& doc, unsigned threads = 1)
      : MemberChecks(doc.store), m_doc(doc), m_threads(threads) {}

  bool Run();

 private:
  // A builder of the components of a run of an area's list, on a thread of
  // its own: its nodes in a store of its own, its names found through a
  // store of its own (with the document's names).
  Builder(Document& doc, ValueStore& names, NodeStore& nodes)
      : MemberChecks(names), m_doc(doc), m_nodes(&nodes) {}

  // A run of the components of one area, built on any thread.
  struct Chunk {
    Node* area;
    const Value* list;
    std::size_t begin;
    std::size_t end;
    std::vector<Node*> components;
    bool built = false;
  };
  // Builds the components of the areas whose lists were left (m_lists),
  // each list in chunks on the threads; false when any was not built.
  bool Components();
  bool BuildChunk(Chunk& chunk);
  Node& NewNode(Kind kind, Node* parent, Value& json);

  bool Common(Node& node);
  bool Area(Value& json);
  bool Component(Node& area, Value& json);
  bool Bulk(Node& component, Value& json);
  bool Child(Kind kind, Node& parent, Value& json);
  bool Stream(Value& json);
  bool SimCase(Value& json);
  bool Config(Value& json);
  bool TemplateOf(Value& json);

  Document& m_doc;
  unsigned m_threads = 1;
  NodeStore* m_nodes = nullptr;  // a thread's builder: where its nodes go
  // The areas' component lists left for Components.
  std::vector<std::pair<Node*, const Value*>> m_lists;
  std::vector<Node*>* m_components = nullptr;  // a thread's builder: its chunk's components
};

Node& Builder::NewNode(Kind kind, Node* parent, Value& json) {
  if (!m_nodes) return m_doc.NewNode(kind, parent, json);
  Node& node = m_nodes->Add();
  node.doc = &m_doc;
  node.json = &json;
  node.parent = parent;
  node.kind = kind;
  // An area's children are given it in file order once all are built.
  if (kind == Kind::Component) {
    m_components->push_back(&node);
  } else if (parent) {
    parent->children.push_back(&node);
  }
  return node;
}

bool Builder::BuildChunk(Chunk& chunk) {
  m_components = &chunk.components;
  chunk.components.reserve(chunk.end - chunk.begin);
  for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
    Value& element = (*chunk.list)[i];
    if (!element.IsObject() || !Component(*chunk.area, element)) return false;
  }
  return chunk.built = true;
}

bool Builder::Components() {
  // Some eight chunks a thread, so that the threads end together.
  std::size_t total = 0;
  for (const auto& list : m_lists) total += list.second->size;
  const std::size_t size = std::max<std::size_t>(1, total / (m_threads * 8));
  std::vector<Chunk> chunks;
  for (const auto& [area, list] : m_lists) {
    for (std::size_t begin = 0; begin < list->size; begin += size) {
      chunks.push_back(
          Chunk{area, list, begin, std::min<std::size_t>(list->size, begin + size), {}, false});
    }
  }
  // Each part is a builder with stores of its own that takes the next chunk
  // not yet taken; its nodes then go to the document's store.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex lock;
  const std::size_t builders = std::min<std::size_t>(m_threads, chunks.size());
  threads_each_part(builders, m_threads - 1, [&](std::size_t) {
    try {
      Arena arena;
      ValueStore names(arena, m_doc.names);
      NodeStore nodes;
      Builder builder(m_doc, names, nodes);
      for (std::size_t at; !failed && (at = next++) < chunks.size();) {
        if (!builder.BuildChunk(chunks[at])) failed = true;
      }
      const std::lock_guard<std::mutex> guard(lock);
      m_doc.nodes.Adopt(nodes);
    } catch (...) {
      failed = true;  // the other builders stop at their next chunk
      throw;
    }
  });
  if (failed) return false;
  for (Chunk& chunk : chunks) {
    std::vector<Node*>& children = chunk.area->children;
    if (chunk.begin == 0) children.reserve(children.size() + chunk.list->size);
    children.insert(children.end(), chunk.components.begin(), chunk.components.end());
  }
  return true;
}

bool Builder::Common(Node& node) {
  const Value& json = *node.json;
  if (!Text(json, "name", &node.name, kMaxObjectName)) return false;
  if (!Whole(json, "class", &node.classId)) return false;
  if (!Text(json, "template", &node.templateName, kMaxObjectName)) return false;
  if (!Flag(json, "nozzles", &node.nozzles)) return false;
  if (!AttributesOf(json, "attributes", &node.attributes)) return false;
  if (Member(json, "inherited")) {
    node.inherited = std::make_unique<Attributes>();
    if (!AttributesOf(json, "inherited", node.inherited.get())) return false;
  }
  return true;
}

bool Builder::Area(Value& json) {
  Node& area = NewNode(Kind::Area, nullptr, json);
  if (!Common(area)) return false;
  area.classId = kClassArea;  // areas are always areas, whatever the file says
  m_doc.areas.push_back(&area);
  const Value* list = Member(json, "components");
  if (m_threads > 1 && list && list->IsArray()) {
    m_lists.emplace_back(&area, list);  // built once the rest is (Components)
    return true;
  }
  return Array(json, "components", [&](Value& element) { return Component(area, element); });
}

bool Builder::Component(Node& area, Value& json) {
  Node& component = NewNode(Kind::Component, &area, json);
  if (!Common(component)) return false;
  if (!Array(json, "bulks", [&](Value& element) { return Bulk(component, element); })) {
    return false;
  }
  return Array(json, "ucl",
               [&](Value& element) { return Child(Kind::UclEntry, component, element); });
}

bool Builder::Bulk(Node& component, Value& json) {
  Node& bulk = NewNode(Kind::Bulk, &component, json);
  if (!Common(bulk) || !Whole(json, "id", &bulk.id)) return false;
  return Array(json, "entries",
               [&](Value& element) { return Child(Kind::BulkEntry, bulk, element); });
}

bool Builder::Child(Kind kind, Node& parent, Value& json) {
  return Common(NewNode(kind, &parent, json));
}

bool Builder::Stream(Value& json) {
  Node& stream = NewNode(Kind::Stream, nullptr, json);
  if (!Common(stream)) return false;
  m_doc.streamsByClass[stream.classId].push_back(&stream);
  return true;
}

bool Builder::SimCase(Value& json) {
  Node& simCase = NewNode(Kind::SimCase, nullptr, json);
  if (!Common(simCase) || !Whole(json, "type", &simCase.id, &simCase.hasType)) return false;
  m_doc.simCasesByName[simCase.Name()].push_back(&simCase);
  return Array(json, "objects",
               [&](Value& element) { return Child(Kind::SimObject, simCase, element); });
}

bool Builder::Config(Value& json) {
  Node& config = NewNode(Kind::Config, nullptr, json);
  if (!Common(config)) return false;
  m_doc.configByClass.emplace(config.classId, &config);
  if (!Array(json, "items",
             [&](Value& element) { return Child(Kind::ConfigItem, config, element); })) {
    return false;
  }
  return Array(json, "entries",
               [&](Value& element) { return Child(Kind::ConfigEntry, config, element); });
}

bool Builder::TemplateOf(Value& json) {
  Template& found = m_doc.templates.emplace_back();
  const Value* unitsSet = nullptr;
  if (!Text(json, "name", &found.name, kMaxObjectName) || !Whole(json, "class", &found.classId) ||
      !Text(json, "units_set", &unitsSet)) {
    return false;
  }
  if (unitsSet) {
    Step step(*this, "units_set");
    if (text_equal_nocase(unitsSet->Text(), "I-P")) {
      found.units = UnitsSet::IP;
    } else if (text_equal_nocase(unitsSet->Text(), "METRIC")) {
      found.units = UnitsSet::Metric;
    } else {
      return Fail("expected \"I-P\" or \"METRIC\"");
    }
  }
  if (const Value* slots = Member(json, "slots")) {
    Step step(*this, "slots");
    if (!slots->IsObject()) return Fail("expected an object");
    for (const Value* items : *slots) {
      Step slot(*this, std::string(items->Key()));
      if (items->Key().size() > kMaxAttributeName) {
        return Fail("slot name longer than " + std::to_string(kMaxAttributeName) + " characters",
                    true);
      }
      if (!items->IsObject()) return Fail("expected an object");
      for (const Value* item : *items) {
        if (item->IsString()) continue;
        Step itemStep(*this, std::string(item->Key()));
        return Fail("expected a text");
      }
    }
    found.slots = slots;
    found.slotIndex.Build(*slots);  // a repeated slot name: the first one counts
  }
  if (found.name) {
    m_doc.templateByName.emplace(found.name->Text(), &found);
    m_doc.templateByClass.emplace(TemplateKey{found.classId, found.name->Text(), found.units},
                                  &found);
  }
  return true;
}

bool Builder::Run() {
  Value& root = *m_doc.root;
  if (!root.IsObject()) return Fail("expected an object");
  Node& project = NewNode(Kind::Project, nullptr, root);
  m_doc.project = &project;
  const Value* text = nullptr;
  if (!Text(root, "format", &text)) return false;
  if (!Text(root, "project", &project.name)) return false;
  if (project.name) m_doc.projectName = project.name->Text();
  text = nullptr;
  if (!Text(root, "scenario", &text)) return false;
  if (text) m_doc.scenarioName = text->Text();
  if (!TextList(root, "access", &m_doc.access, &m_doc.hasAccessList)) return false;
  if (!AttributesOf(root, "attributes", &project.attributes)) return false;
  return Array(root, "areas", [&](Value& element) { return Area(element); }) &&
         Array(root, "streams", [&](Value& element) { return Stream(element); }) &&
         Array(root, "simulator_cases", [&](Value& element) { return SimCase(element); }) &&
         Array(root, "configurations", [&](Value& element) { return Config(element); }) &&
         Array(root, "templates", [&](Value& element) { return TemplateOf(element); }) &&
         (m_lists.empty() || Components());
}

std::string Located(std::string_view text, const std::string& name, std::size_t offset,
                    const std::string& rest) {
  const SourcePosition position = PositionAt(text, offset == text.npos ? 0 : offset);
  return name + ":" + std::to_string(position.line) + ":" + std::to_string(position.column) + ": " +
         rest;
}

std::string SyntaxMessage(std::string_view text, const std::string& name) {
  std::size_t offset = 0;
  std::string what;
  if (!FindSyntaxError(text, &offset, &what)) what = "not a JSON text";
  return Located(text, name, offset, what);
}

std::string ProblemMessage(std::string_view text, const std::string& name, const Problem& problem) {
  const std::size_t offset = problem.offset != std::string::npos
                                 ? problem.offset
                                 : FindMember(text, problem.path, problem.atKey);
  const std::string path = PathText(problem.path);
  return Located(text, name, offset, path.empty() ? problem.what : path + ": " + problem.what);
}

}  // namespace

namespace {

// A document of the text, without a byte order mark (which some editors put
// before UTF-8 text: it is not part of the JSON, and the file is saved
// without it), with the room the fast reader wants after it.
std::unique_ptr<Document> NewDocument(std::string text, const std::string& name) {
  auto doc = std::make_unique<Document>();
  doc->path = name;
  doc->source = std::move(text);
  if (doc->source.compare(0, 3, "\xEF\xBB\xBF") == 0) doc->source.erase(0, 3);
  doc->source.reserve(doc->source.size() + kReadPadding);
  return doc;
}

// The whole text of a document whose text went in part as it was read.
bool TextAgain(Document& doc, const ReadAgain& readAgain, std::string* error) {
  if (!doc.sourceGone) return true;
  // Its values may live in what the text lent the arena.
  doc.arena.Keep(std::move(doc.source));
  doc.source = std::string();
  std::string text;
  std::string reason;
  if (!readAgain(&text, &reason)) {
    if (error) *error = reason;
    return false;
  }
  doc.source = NewDocument(std::move(text), doc.path)->source;
  doc.sourceGone = false;
  return true;
}

}  // namespace

std::unique_ptr<Document> LoadDocument(std::string text, const std::string& name,
                                       std::string* error, const ReadAgain& readAgain) {
  auto doc = NewDocument(std::move(text), name);
  Problem problem;
  std::size_t offset = 0;
  ReadOutcome outcome = ReadOutcome::Read;
  const LoadSplit split = SplitFor(doc->source.size(), kLoadPieces);
  if (!ReadValuesFast(*doc, static_cast<bool>(readAgain), split)) {
    // What the fast reader made goes before the full reader reads the text.
    if (!TextAgain(*doc, readAgain, error)) return nullptr;
    doc = NewDocument(std::move(doc->source), name);
    outcome = ReadValues(*doc, &problem, &offset);
  }
  switch (outcome) {
    case ReadOutcome::NotJson:
      if (error) *error = SyntaxMessage(doc->source, name);
      return nullptr;
    case ReadOutcome::Refused:
      if (error) *error = ProblemMessage(doc->source, name, problem);
      return nullptr;
    case ReadOutcome::Read:
      break;
  }
  const bool built = Builder(*doc, split.pieceBytes > 0 ? split.threads : 1).Run();
  if (!built) {
    // What is wrong is told as one thread's walk finds it first (on
    // several, the areas' components are built after the rest).
    Builder serial(*doc);
    serial.Run();
    if (!TextAgain(*doc, readAgain, error)) return nullptr;
    if (error) *error = ProblemMessage(doc->source, name, serial.Failure());
    return nullptr;
  }
  // The values hold copies of every text they need: the file's text goes,
  // a third or more of the model's memory on a large plant, but for what
  // of it was lent to the arena (which then holds values).
  doc->sourceSize = doc->source.size();
  if (doc->sourceGone) doc->arena.Keep(std::move(doc->source));
  std::string().swap(doc->source);
  doc->store.KeepAsLoaded();
  return doc;
}

}  // namespace zemodel
