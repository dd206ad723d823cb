#include "project_walk.h"

#include <charconv>
#include <map>

#include "keydata32.h"
#include "textnum32.h"
#include "traversal/object_names.h"
#include "values.h"
#include "zelist.h"

namespace zecli {

namespace {

struct BulkSection {
  const char* section;
  long bulkId;
  bool atFactorOne;  // also applied when the job only relocates
  bool set;          // opened as a set of entries, each scaled; else the bulk itself
};

// The module's installation bulk sections, in the order it applies them.
constexpr BulkSection kBulkSections[] = {
    {"NB2", 7115, true, true},   {"NB32", 7135, false, true}, {"NB3", 7145, false, true},
    {"NB4", 7155, false, false}, {"NB5", 7165, false, false}, {"NB6", 7175, false, true},
    {"NB7", 7185, true, false},  {"NB8", 7195, false, false}, {"NB9", 7205, false, false},
};

constexpr long kClassAreaTemplate = 2298;

std::string TrimEnd(std::string text) {
  const auto last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

std::string Piece(const std::string& text, std::size_t from, std::size_t count) {
  return TrimEnd(std::string(zescale::Characters(text, from, count)));
}

std::string Text(const View& object, const char* member) { return TextOf(object.Find(member)); }

bool IsWhole(const View& value) { return value.GetType() == View::Type::Integer; }

// The slots of the template named `name` (of class `classId`, 0 for an
// object's own template), or none: the first such template. Found once a
// name and class.
class TemplateSlots {
 public:
  explicit TemplateSlots(const View& project) : m_templates(project.Find("templates")) {}

  View Find(const std::string& name, long classId) {
    if (!m_templates.IsArray() || name.empty()) return {};
    if (m_found.empty()) {
      for (std::size_t i = m_templates.Size(); i-- > 0;) {
        const View templ = m_templates[i];
        const View cls = templ.Find("class");
        const long id = IsWhole(cls) ? static_cast<long>(cls.Integer()) : 0;
        m_found[{Text(templ, "name"), id}] = templ.Find("slots");
      }
    }
    const auto found = m_found.find({name, classId});
    return found == m_found.end() ? View() : found->second;
  }

 private:
  View m_templates;
  std::map<std::pair<std::string, long>, View> m_found;
};

WalkedObject Object(ObjectKind kind, const std::string& area, std::string name, std::string pointer,
                    const View& object, const View& slots) {
  WalkedObject walked;
  walked.kind = kind;
  walked.area = area;
  walked.name = std::move(name);
  walked.pointer = std::move(pointer);
  walked.object = object;
  walked.slots = slots;
  return walked;
}

bool BulkSectionApplies(const BulkSection& bulk, std::optional<double> factor, bool every) {
  return every || bulk.atFactorOne || *factor != 1;
}

}  // namespace

ItemType ReadItemType(const std::string& objectName) {
  ItemType type;
  type.code = Piece(objectName, 0, zescale::kItemTypeLength);
  for (char& c : type.code) {
    if (c == '+' || c == '-') c = ' ';
  }
  type.lookupCode = type.code;
  type.classPart = Piece(type.code, 4, 10);
  if (!type.code.empty() && type.code[0] == 'C') {
    type.lookupCode = "Cost Known";
  } else if (!type.code.empty() && (type.code[0] == 'D' || type.code[0] == 'E')) {
    type.shortCode = Piece(type.code, 1, 3);
  } else {
    type.shortCode = Piece(type.code, 0, 4);
  }
  return type;
}

std::string FindSection(const std::string& rules, const ItemType& type) {
  const char* file = rules.c_str();
  if (_ze_ld_27(file, type.lookupCode.c_str())) return type.lookupCode;
  if (!_ze_ld_27(file, type.shortCode.c_str())) return {};
  const auto applies = [&](const char* candidate) {
    char classes[6144];
    return !_ze_ld_10(file, candidate, "Class", classes, "") ||
           list_is_sublist(classes, type.classPart.c_str());
  };
  char candidates[6144];
  if (!_ze_ld_10(file, type.shortCode.c_str(), "list", candidates, "")) {
    return applies(type.shortCode.c_str()) ? type.shortCode : std::string();
  }
  char candidate[128];
  while (candidates[0] != '\0' && list_pop_first(candidates, candidate)) {
    if (applies(candidate)) return candidate;
  }
  return {};
}

std::vector<std::string> SectionKeys(const std::string& rules, const std::string& section) {
  std::vector<std::string> keys;
  char list[6144];
  if (!_ze_ld_6(rules.c_str(), section.c_str(), list, sizeof list)) return keys;
  char key[128];
  while (list[0] != '\0' && list_pop_first(list, key)) {
    if (SameNoCase(key, "Class") || SameNoCase(key, "list")) continue;
    keys.emplace_back(key);
  }
  return keys;
}

void WalkProject(const View& project, const std::string& rules, const AreaFactorOf& factorOf,
                 bool everySection, const std::function<void(const WalkedObject&)>& visit) {
  const View areas = project.Find("areas");
  if (!areas.IsArray()) return;
  TemplateSlots slots(project);
  for (std::size_t a = 0; a < areas.Size(); ++a) {
    const View area = areas[a];
    const std::string areaName = Text(area, "name");
    const auto factor = factorOf(areaName);
    if (!factor && !everySection) continue;
    const std::string areaPointer = "/areas/" + std::to_string(a);

    WalkedObject areaObject = Object(ObjectKind::Area, areaName, areaName, areaPointer, area,
                                     slots.Find(areaName, kClassAreaTemplate));
    if (everySection || *factor != 1) areaObject.sections.emplace_back("AREA");
    visit(areaObject);

    const View components = area.Find("components");
    if (!components.IsArray()) continue;
    for (std::size_t c = 0; c < components.Size(); ++c) {
      const View component = components[c];
      WalkedObject item = Object(ObjectKind::Component, areaName, Text(component, "name"),
                                 areaPointer + "/components/" + std::to_string(c), component,
                                 slots.Find(Text(component, "template"), 0));
      const ItemType type = ReadItemType(item.name);
      item.itemType = type.code;
      const std::string section = FindSection(rules, type);
      item.unreached = section.empty();
      const bool lib = SameNoCase(section, "LIB");
      if (!section.empty() && !lib) item.sections.push_back(section);
      const View nozzles = component.Find("nozzles");
      if (!lib && nozzles.GetType() == View::Type::Boolean && nozzles.Boolean()) {
        item.sections.emplace_back("_Nozzles");
      }
      visit(item);

      const auto visitEntries = [&](const View& owner, const std::string& pointer,
                                    const char* member, ObjectKind kind, const std::string& section,
                                    const std::string& prefix) {
        const View entries = owner.Find(member);
        if (!entries.IsArray()) return;
        for (std::size_t e = 0; e < entries.Size(); ++e) {
          const View entry = entries[e];
          WalkedObject object = Object(kind, areaName, prefix + Text(entry, "name"),
                                       pointer + "/" + member + "/" + std::to_string(e), entry,
                                       slots.Find(Text(entry, "template"), 0));
          object.sections.push_back(section);
          visit(object);
        }
      };
      if (lib) {
        visitEntries(component, item.pointer, "ucl", ObjectKind::UclEntry, section,
                     item.name + " / ");
        continue;
      }
      const View bulks = component.Find("bulks");
      if (!bulks.IsArray()) continue;
      for (const BulkSection& bulkSection : kBulkSections) {
        if (!BulkSectionApplies(bulkSection, factor, everySection)) continue;
        for (std::size_t b = 0; b < bulks.Size(); ++b) {
          const View bulk = bulks[b];
          const View id = bulk.Find("id");
          if (!IsWhole(id) || static_cast<long>(id.Integer()) != bulkSection.bulkId) {
            continue;
          }
          const std::string pointer = item.pointer + "/bulks/" + std::to_string(b);
          const std::string prefix = item.name + " / " + bulkSection.section;
          if (bulkSection.set) {
            visitEntries(bulk, pointer, "entries", ObjectKind::BulkEntry, bulkSection.section,
                         prefix + " ");
            continue;
          }
          WalkedObject object = Object(ObjectKind::Bulk, areaName, prefix, pointer, bulk,
                                       slots.Find(Text(bulk, "template"), 0));
          object.sections.emplace_back(bulkSection.section);
          visit(object);
        }
      }
    }
  }
}

View At(const View& root, std::string_view pointer) {
  View value = root;
  while (!pointer.empty() && value.Exists()) {
    pointer.remove_prefix(1);  // the '/'
    const std::string_view token = pointer.substr(0, pointer.find('/'));
    pointer.remove_prefix(token.size());
    if (value.IsArray()) {
      std::size_t position = 0;
      const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), position);
      if (ec != std::errc() || end != token.data() + token.size()) return {};
      value = value[position];
    } else {
      value = value.Find(token);
    }
  }
  return value;
}

std::string TextOf(const View& value) { return std::string(value.Text()); }

}  // namespace zecli
