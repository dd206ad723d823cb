// Lookups of the in-memory model: children, components and templates.
#include "model.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace zemodel {

PieceSplit SplitFor(std::size_t size, const char* forced) {
  constexpr std::size_t kSplitFrom = 4 * 1024 * 1024;
  constexpr std::size_t kLeastPiece = 256 * 1024;
  constexpr unsigned kMostThreads = 16;
  const unsigned threads = std::min(process_cpu_count(), kMostThreads);
  if (const char* setting = std::getenv(forced)) {
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(setting, &end, 10);
    if (end != setting && *end == '\0' && bytes > 0) {
      return {static_cast<std::size_t>(bytes), std::max(threads, 2u), true};
    }
  }
  if (threads < 2 || size < kSplitFrom) return {};
  return {std::max(kLeastPiece, size / (threads * 32)), threads, false};
}

namespace {

std::size_t Combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t ChildKeyHash::operator()(const ChildKey& key) const {
  std::size_t hash = std::hash<std::string_view>()(key.name);
  hash = Combine(hash, std::hash<long>()(key.number));
  return Combine(hash, static_cast<std::size_t>(key.kind));
}

std::size_t TemplateKeyHash::operator()(const TemplateKey& key) const {
  std::size_t hash = std::hash<std::string_view>()(key.name);
  hash = Combine(hash, std::hash<long>()(key.classId));
  return Combine(hash, static_cast<std::size_t>(key.units));
}

std::size_t ClassNameHash::operator()(const ClassName& key) const {
  return Combine(std::hash<std::string_view>()(key.name), std::hash<long>()(key.classId));
}

ChildKey KeyOf(const Node& child) {
  switch (child.kind) {
    case Kind::Bulk:
      return {child.kind, child.id, {}};
    case Kind::ConfigItem:
      return {child.kind, child.classId, {}};
    case Kind::SimObject:
      return {child.kind, child.classId, child.Name()};
    default:
      return {child.kind, 0, child.Name()};
  }
}

Node* Node::FindChild(Kind childKind, long number, std::string_view childName) const {
  const ChildKey key{childKind, number, childName};
  // A few children (a component's bulks) are scanned: as fast as a map,
  // and none to build. The first one of a key is the one found either way.
  constexpr std::size_t kScanned = 16;
  if (!childMap && children.size() <= kScanned) {
    for (Node* child : children) {
      if (KeyOf(*child) == key) return child;
    }
    return nullptr;
  }
  if (!childMap) {
    childMap = std::make_unique<ChildMap>();
    childMap->reserve(children.size());
    for (Node* child : children) childMap->emplace(KeyOf(*child), child);  // first one wins
  }
  const auto found = childMap->find(key);
  return found == childMap->end() ? nullptr : found->second;
}

Attributes& Node::WritableAttributes() {
  if (!attributes.members) {
    // A new member of the node's object: the values already there, and
    // every view of them, stay where they are.
    Value& object = doc->store.Member(*json, "attributes");
    doc->store.SetEmpty(object, Type::Object);
    attributes.members = &object;
    attributes.index.Build(object);
  }
  return attributes;
}

Node& Document::NewNode(Kind kind, Node* parent, Value& json) {
  Node& node = nodes.Add();
  node.doc = this;
  node.json = &json;
  node.parent = parent;
  node.kind = kind;
  if (parent) parent->children.push_back(&node);
  return node;
}

Node* Document::FindComponent(long classId, std::string_view name) const {
  if (!componentByName) {
    componentByName = std::make_unique<std::unordered_map<ClassName, Node*, ClassNameHash>>();
    for (const Node* area : areas) {
      for (Node* child : area->children) {
        if (child->kind == Kind::Component) {
          componentByName->emplace(ClassName{child->classId, child->Name()}, child);
        }
      }
    }
  }
  const auto found = componentByName->find(ClassName{classId, name});
  return found == componentByName->end() ? nullptr : found->second;
}

const Template* Document::FindAreaTemplate(long classId, std::string_view name,
                                           UnitsSet units) const {
  auto found = templateByClass.find(TemplateKey{classId, name, units});
  if (found == templateByClass.end()) {
    found = templateByClass.find(TemplateKey{classId, name, UnitsSet::Both});
  }
  return found == templateByClass.end() ? nullptr : found->second;
}

const Value* Template::Slot(std::string_view slot) const {
  if (!slots) return nullptr;
  const std::ptrdiff_t position = slotIndex.Find(*slots, slot);
  if (position < 0) return nullptr;
  return &(*slots)[static_cast<std::size_t>(position)];
}

const Value* SlotItemOf(const Value* items, std::string_view item) {
  if (!items) return nullptr;
  // A slot holds a handful of fixed items (display name, units, limits ...).
  for (const Value* value : *items) {
    if (text_equal_nocase(value->Key(), item)) return value;
  }
  return nullptr;
}

const Value* Template::SlotItem(std::string_view slot, std::string_view item) const {
  return SlotItemOf(Slot(slot), item);
}

void NameCursor::Restart() {
  m_opened.fill(0);
  for (auto& [name, group] : m_groups) group.opened = 0;
}

Node* NameCursor::Open(const std::vector<Node*>& elements, Kind kind, std::string_view name) {
  if (!m_built) {
    m_kind = kind;
    m_scanned = elements.size() <= kScanned;
    if (!m_scanned) {
      for (Node* element : elements) {
        if (element->kind == kind) m_groups[element->Name()].nodes.push_back(element);
      }
    }
    m_built = true;
  }
  if (m_scanned) {
    const auto named = [&](const Node* element) {
      return element->kind == m_kind && element->Name() == name;
    };
    std::size_t first = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (named(elements[i]) && count++ == 0) first = i;
    }
    if (count == 0) return nullptr;
    std::size_t skip = m_opened[first]++ % count;
    for (std::size_t i = first;; ++i) {
      if (named(elements[i]) && skip-- == 0) return elements[i];
    }
  }
  const auto found = m_groups.find(name);
  if (found == m_groups.end()) return nullptr;
  Group& group = found->second;
  return group.nodes[group.opened++ % group.nodes.size()];
}

void ListEntries(const Node& set, Kind kind, CStrList& list) {
  for (const Node* child : set.children) {
    if (child->kind == kind) list.Append(std::string(child->Name()).c_str(), 0);
  }
  if (set.entryCursor) set.entryCursor->Restart();
}

Node* OpenEntry(const Node& set, Kind kind, std::string_view name) {
  if (!set.entryCursor) set.entryCursor = std::make_unique<NameCursor>();
  return set.entryCursor->Open(set.children, kind, name);
}

}  // namespace zemodel
