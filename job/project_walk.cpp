#include "project_walk.h"

#include <algorithm>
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

std::string Text(const View& object, const char* member) { return TextOf(object.Find(member)); }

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
    if (m_found.empty()) {
      for (std::size_t i = m_templates.Size(); i-- > 0;) {
        const View templ = m_templates[i];
        const View cls = templ.Find("class");
        const long id = IsWhole(cls) ? static_cast<long>(cls.Integer()) : 0;
        m_found[{templ.Find("name").Text(), id}] = {templ.Find("slots"), i + 1};
      }
    }
    const auto found = m_found.find({name, classId});
    if (found == m_found.end()) return;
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
void Fill(WalkedObject& walked, ObjectKind kind, const std::string& area, const View& object) {
  walked.kind = kind;
  walked.area = area;
  walked.object = object;
  walked.sections.clear();
  walked.itemType.clear();
  walked.unreached = false;
}

bool BulkSectionApplies(const BulkSection& bulk, std::optional<double> factor, bool every) {
  return every || bulk.atFactorOne || *factor != 1;
}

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
  std::vector<std::optional<long>> bulkIds;  // of the component at hand
  for (std::size_t a = part ? part->area : 0; a < (part ? part->area + 1 : areas.Size()); ++a) {
    const View area = areas[a];
    const std::string areaName = Text(area, "name");
    const auto factor = factorOf(areaName);
    if (!factor && !everySection) continue;

    if (!part || part->first == 0) {
      Fill(areaObject, ObjectKind::Area, areaName, area);
      areaObject.name = areaName;
      slots.Find(areaName, kClassAreaTemplate, areaObject);
      if (everySection || *factor != 1) areaObject.sections.emplace_back("AREA");
      visit(areaObject);
    }

    const View components = area.Find("components");
    if (!components.IsArray()) continue;
    const std::size_t last = part ? std::min(part->last, components.Size()) : components.Size();
    for (std::size_t c = part ? part->first : 0; c < last; ++c) {
      const View component = components[c];
      Fill(item, ObjectKind::Component, areaName, component);
      item.name = Text(component, "name");
      slots.Find(component.Find("template").Text(), 0, item);
      const ItemType type = ReadItemType(item.name);
      item.itemType = type.code;
      const std::string& section = sectionOf.Find(type);
      item.unreached = section.empty();
      const bool lib = text_equal_nocase(section, "LIB");
      if (!section.empty() && !lib) item.sections.push_back(section);
      const View nozzles = component.Find("nozzles");
      if (!lib && nozzles.GetType() == View::Type::Boolean && nozzles.Boolean()) {
        item.sections.emplace_back("_Nozzles");
      }
      visit(item);

      const auto visitEntries = [&](const View& owner, const char* member, ObjectKind kind,
                                    const std::string& section, const std::string& prefix) {
        const View entries = owner.Find(member);
        if (!entries.IsArray()) return;
        for (std::size_t e = 0; e < entries.Size(); ++e) {
          const View element = entries[e];
          Fill(entry, kind, areaName, element);
          entry.name = prefix;
          entry.name += Text(element, "name");
          slots.Find(element.Find("template").Text(), 0, entry);
          entry.sections.push_back(section);
          visit(entry);
        }
      };
      if (lib) {
        visitEntries(component, "ucl", ObjectKind::UclEntry, section, item.name + " / ");
        continue;
      }
      const View bulks = component.Find("bulks");
      if (!bulks.IsArray()) continue;
      // Each bulk's id, read once for all the bulk sections.
      bulkIds.clear();
      for (std::size_t b = 0; b < bulks.Size(); ++b) {
        const View id = bulks[b].Find("id");
        bulkIds.push_back(IsWhole(id) ? std::optional<long>(static_cast<long>(id.Integer()))
                                      : std::nullopt);
      }
      for (const BulkSection& bulkSection : kBulkSections) {
        if (!BulkSectionApplies(bulkSection, factor, everySection)) continue;
        for (std::size_t b = 0; b < bulkIds.size(); ++b) {
          if (bulkIds[b] != bulkSection.bulkId) continue;
          const View bulk = bulks[b];
          const std::string prefix = item.name + " / " + bulkSection.section;
          if (bulkSection.set) {
            visitEntries(bulk, "entries", ObjectKind::BulkEntry, bulkSection.section, prefix + " ");
            continue;
          }
          Fill(bulkObject, ObjectKind::Bulk, areaName, bulk);
          bulkObject.name = prefix;
          slots.Find(bulk.Find("template").Text(), 0, bulkObject);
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
    if (!everySection && !factorOf(Text(area, "name"))) continue;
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
