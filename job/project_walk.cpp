#include "project_walk.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "bulk_sections.h"
#include "keydata32.h"
#include "textnum32.h"
#include "values.h"
#include "zelist.h"

namespace zecli {

namespace {

using zescale::BulkSection;
using zescale::kBulkSections;

constexpr long kClassAreaTemplate = 2298;

bool IsWhole(const View& value) { return value.GetType() == View::Type::Integer; }

// The slots of the template named `name` (of class `classId`, 0 for an
// object's own template), or none: the first such template. Found once a
// name and class.
class TemplateSlots {
 public:
  explicit TemplateSlots(const View& project) : m_templates(project.Find("templates")) {}

  // Gives the object the slots and their number.
  void Find(std::string_view name, long classId, WalkedObject& object) {
    object.slots = View();
    object.slotsId = 0;
    if (!m_templates.IsArray() || name.empty()) return;
    // Objects of one template mostly follow one another.
    if (m_last && m_lastClass == classId && text_equal(m_lastName, name)) {
      object.slots = m_last->first;
      object.slotsId = m_last->second;
      return;
    }
    if (m_found.empty()) {
      for (std::size_t i = m_templates.Size(); i-- > 0;) {
        const View templ = m_templates[i];
        const View cls = templ.Find("class");
        const long id = IsWhole(cls) ? static_cast<long>(cls.Integer()) : 0;
        m_found[{templ.Find("name").Text(), id}] = {templ.Find("slots"), i + 1};
      }
    }
    const auto found = m_found.find({name, classId});
    m_last = nullptr;
    if (found == m_found.end()) return;
    // The name kept is the template's own, which stays while the project is
    // open (the object's may be a text a later one reuses).
    m_last = &found->second;
    m_lastName = found->first.first;
    m_lastClass = classId;
    object.slots = found->second.first;
    object.slotsId = found->second.second;
  }

 private:
  struct Hash {
    std::size_t operator()(const std::pair<std::string_view, long>& key) const {
      return std::hash<std::string_view>()(key.first) ^ static_cast<std::size_t>(key.second);
    }
  };
  View m_templates;
  // The names view the project's texts, which stay while it is open.
  std::unordered_map<std::pair<std::string_view, long>, std::pair<View, std::size_t>, Hash> m_found;
  const std::pair<View, std::size_t>* m_last = nullptr;  // the template found last
  std::string_view m_lastName;
  long m_lastClass = 0;
};

// The section of each item type code met, found once.
class SectionOf {
 public:
  explicit SectionOf(const std::string& rules) : m_rules(rules) {}

  const std::string& Find(const ItemType& type) {
    auto found = m_found.find(type.code);
    if (found == m_found.end()) {
      const std::lock_guard<std::mutex> lock(RulesFileLock());
      found = m_found.emplace(type.code, zescale::FindSection(m_rules.c_str(), type).value_or(""))
                  .first;
    }
    return found->second;
  }

 private:
  const std::string& m_rules;
  std::unordered_map<std::string, std::string> m_found;
};

// Makes `walked` the object, keeping the room of its texts.
void Fill(WalkedObject& walked, ObjectKind kind, const std::string& area, const View& object,
          const View& attributes) {
  walked.kind = kind;
  walked.area = area;
  walked.object = object;
  walked.attributes = attributes;
  walked.sections.clear();
  walked.itemType.clear();
  walked.unreached = false;
}

bool BulkSectionApplies(const BulkSection& bulk, std::optional<double> factor, bool every) {
  return every || bulk.atFactorOne || *factor != 1;
}

// The members the walk reads of each kind of object, each object's found
// in one pass over its members.
enum AreaMember { kAreaName, kAreaComponents, kAreaAttributes };
constexpr std::array<std::string_view, 3> kAreaMembers = {"name", "components", "attributes"};
enum ComponentMember { kName, kTemplate, kNozzles, kBulks, kUcl, kAttributes };
constexpr std::array<std::string_view, 6> kComponentMembers = {"name",  "template", "nozzles",
                                                               "bulks", "ucl",      "attributes"};
enum EntryMember { kEntryName, kEntryTemplate, kEntryAttributes };
constexpr std::array<std::string_view, 3> kEntryMembers = {"name", "template", "attributes"};
enum BulkMember { kBulkId, kBulkTemplate, kBulkEntries, kBulkAttributes };
constexpr std::array<std::string_view, 4> kBulkMembers = {"id", "template", "entries",
                                                          "attributes"};

// The walk of every part, or of one.
void Walk(const View& project, const std::string& rules, const AreaFactorOf& factorOf,
          bool everySection, const std::function<void(const WalkedObject&)>& visit,
          const WalkPart* part) {
  const View areas = project.Find("areas");
  if (!areas.IsArray()) return;
  TemplateSlots slots(project);
  SectionOf sectionOf(rules);
  // One object of each depth, filled again for each object met.
  WalkedObject areaObject, item, entry, bulkObject;
  // The members of each bulk of the component at hand, and its id.
  std::vector<std::array<View, kBulkMembers.size()>> bulkMembers;
  std::vector<std::optional<long>> bulkIds;
  std::string prefix;  // of the names of a component's entries
  const std::size_t areaCount = areas.Size();
  for (std::size_t a = part ? part->area : 0; a < (part ? part->area + 1 : areaCount); ++a) {
    const View area = areas[a];
    const auto areaMembers = area.FindEach(kAreaMembers);
    const std::string areaName = TextOf(areaMembers[kAreaName]);
    const auto factor = factorOf(areaName);
    if (!factor && !everySection) continue;

    if (!part || part->first == 0) {
      Fill(areaObject, ObjectKind::Area, areaName, area, areaMembers[kAreaAttributes]);
      areaObject.name = areaName;
      slots.Find(areaName, kClassAreaTemplate, areaObject);
      if (everySection || *factor != 1) areaObject.sections.emplace_back("AREA");
      visit(areaObject);
    }

    const View& components = areaMembers[kAreaComponents];
    if (!components.IsArray()) continue;
    const std::size_t count = components.Size();
    const std::size_t last = part ? std::min(part->last, count) : count;
    for (std::size_t c = part ? part->first : 0; c < last; ++c) {
      const View component = components[c];
      const auto members = component.FindEach(kComponentMembers);
      Fill(item, ObjectKind::Component, areaName, component, members[kAttributes]);
      item.name.assign(members[kName].Text());
      slots.Find(members[kTemplate].Text(), 0, item);
      const ItemType type = ReadItemType(item.name);
      item.itemType = type.code;
      const std::string& section = sectionOf.Find(type);
      item.unreached = section.empty();
      const bool lib = text_equal_nocase(section, "LIB");
      if (!section.empty() && !lib) item.sections.push_back(section);
      const View& nozzles = members[kNozzles];
      if (!lib && nozzles.GetType() == View::Type::Boolean && nozzles.Boolean()) {
        item.sections.emplace_back("_Nozzles");
      }
      visit(item);

      const auto visitEntries = [&](const View& entries, ObjectKind kind,
                                    const std::string& section, const std::string& prefix) {
        if (!entries.IsArray()) return;
        const std::size_t size = entries.Size();
        for (std::size_t e = 0; e < size; ++e) {
          const View element = entries[e];
          const auto found = element.FindEach(kEntryMembers);
          Fill(entry, kind, areaName, element, found[kEntryAttributes]);
          entry.name = prefix;
          entry.name += found[kEntryName].Text();
          slots.Find(found[kEntryTemplate].Text(), 0, entry);
          entry.sections.push_back(section);
          visit(entry);
        }
      };
      if (lib) {
        prefix.assign(item.name).append(" / ");
        visitEntries(members[kUcl], ObjectKind::UclEntry, section, prefix);
        continue;
      }
      const View& bulks = members[kBulks];
      if (!bulks.IsArray()) continue;
      // Each bulk's members and id, read once for all the bulk sections.
      const std::size_t bulkCount = bulks.Size();
      bulkMembers.resize(bulkCount);
      bulkIds.clear();
      for (std::size_t b = 0; b < bulkCount; ++b) {
        bulkMembers[b] = bulks[b].FindEach(kBulkMembers);
        const View& id = bulkMembers[b][kBulkId];
        bulkIds.push_back(IsWhole(id) ? std::optional<long>(static_cast<long>(id.Integer()))
                                      : std::nullopt);
      }
      for (const BulkSection& bulkSection : kBulkSections) {
        if (!BulkSectionApplies(bulkSection, factor, everySection)) continue;
        for (std::size_t b = 0; b < bulkCount; ++b) {
          if (bulkIds[b] != bulkSection.bulkId) continue;
          const auto& bulk = bulkMembers[b];
          prefix.assign(item.name).append(" / ").append(bulkSection.section);
          if (bulkSection.set) {
            prefix += ' ';
            visitEntries(bulk[kBulkEntries], ObjectKind::BulkEntry, bulkSection.section, prefix);
            continue;
          }
          Fill(bulkObject, ObjectKind::Bulk, areaName, bulks[b], bulk[kBulkAttributes]);
          bulkObject.name = prefix;
          slots.Find(bulk[kBulkTemplate].Text(), 0, bulkObject);
          bulkObject.sections.emplace_back(bulkSection.section);
          visit(bulkObject);
        }
      }
    }
  }
}

}  // namespace

void WalkProject(const View& project, const std::string& rules, const AreaFactorOf& factorOf,
                 bool everySection, const std::function<void(const WalkedObject&)>& visit) {
  Walk(project, rules, factorOf, everySection, visit, nullptr);
}

void WalkProjectPart(const View& project, const std::string& rules, const AreaFactorOf& factorOf,
                     bool everySection, const std::function<void(const WalkedObject&)>& visit,
                     const WalkPart& part) {
  Walk(project, rules, factorOf, everySection, visit, &part);
}

std::vector<WalkPart> WalkParts(const View& project, const AreaFactorOf& factorOf,
                                bool everySection, std::size_t components) {
  std::vector<WalkPart> parts;
  const View areas = project.Find("areas");
  for (std::size_t a = 0; areas.IsArray() && a < areas.Size(); ++a) {
    const View area = areas[a];
    if (!everySection && !factorOf(TextOf(area.Find("name")))) continue;
    const View list = area.Find("components");
    const std::size_t count = list.IsArray() ? list.Size() : 0;
    std::size_t first = 0;
    do {
      const std::size_t last = std::min(count, first + std::max<std::size_t>(components, 1));
      parts.push_back({a, first, last});
      first = last;
    } while (first < count);
  }
  return parts;
}

std::mutex& RulesFileLock() {
  static std::mutex lock;
  return lock;
}

std::string TextOf(const View& value) { return std::string(value.Text()); }

}  // namespace zecli
