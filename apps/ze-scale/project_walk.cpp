#include "project_walk.h"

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

std::string Text(const Json& object, const char* member) {
  const auto found = object.find(member);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const Json* Member(const Json& object, const char* member) {
  const auto found = object.find(member);
  return found == object.end() ? nullptr : &*found;
}

// The slots of the template named `name` (of class `classId`, 0 for an
// object's own template), or null.
const Json* FindSlots(const Json& project, const std::string& name, long classId) {
  const Json* templates = Member(project, "templates");
  if (!templates || !templates->is_array() || name.empty()) return nullptr;
  for (const auto& templ : *templates) {
    const long cls = templ.contains("class") && templ["class"].is_number_integer()
                         ? templ["class"].get<long>()
                         : 0;
    if (cls == classId && Text(templ, "name") == name) return Member(templ, "slots");
  }
  return nullptr;
}

WalkedObject Object(ObjectKind kind, const std::string& area, std::string name, std::string pointer,
                    const Json& object, const Json* slots) {
  WalkedObject walked;
  walked.kind = kind;
  walked.area = area;
  walked.name = std::move(name);
  walked.pointer = std::move(pointer);
  walked.object = &object;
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

void WalkProject(const Json& project, const std::string& rules, const AreaFactorOf& factorOf,
                 bool everySection, const std::function<void(const WalkedObject&)>& visit) {
  const Json* areas = Member(project, "areas");
  if (!areas || !areas->is_array()) return;
  for (std::size_t a = 0; a < areas->size(); ++a) {
    const Json& area = (*areas)[a];
    const std::string areaName = Text(area, "name");
    const auto factor = factorOf(areaName);
    if (!factor && !everySection) continue;
    const std::string areaPointer = "/areas/" + std::to_string(a);

    WalkedObject areaObject = Object(ObjectKind::Area, areaName, areaName, areaPointer, area,
                                     FindSlots(project, areaName, kClassAreaTemplate));
    if (everySection || *factor != 1) areaObject.sections.emplace_back("AREA");
    visit(areaObject);

    const Json* components = Member(area, "components");
    if (!components || !components->is_array()) continue;
    for (std::size_t c = 0; c < components->size(); ++c) {
      const Json& component = (*components)[c];
      WalkedObject item = Object(ObjectKind::Component, areaName, Text(component, "name"),
                                 areaPointer + "/components/" + std::to_string(c), component,
                                 FindSlots(project, Text(component, "template"), 0));
      const ItemType type = ReadItemType(item.name);
      item.itemType = type.code;
      const std::string section = FindSection(rules, type);
      item.unreached = section.empty();
      const bool lib = SameNoCase(section, "LIB");
      if (!section.empty() && !lib) item.sections.push_back(section);
      const Json* nozzles = Member(component, "nozzles");
      if (!lib && nozzles && nozzles->is_boolean() && nozzles->get<bool>()) {
        item.sections.emplace_back("_Nozzles");
      }
      visit(item);

      const auto visitEntries = [&](const Json& owner, const std::string& pointer,
                                    const char* member, ObjectKind kind, const std::string& section,
                                    const std::string& prefix) {
        const Json* entries = Member(owner, member);
        if (!entries || !entries->is_array()) return;
        for (std::size_t e = 0; e < entries->size(); ++e) {
          const Json& entry = (*entries)[e];
          WalkedObject object = Object(kind, areaName, prefix + Text(entry, "name"),
                                       pointer + "/" + member + "/" + std::to_string(e), entry,
                                       FindSlots(project, Text(entry, "template"), 0));
          object.sections.push_back(section);
          visit(object);
        }
      };
      if (lib) {
        visitEntries(component, item.pointer, "ucl", ObjectKind::UclEntry, section,
                     item.name + " / ");
        continue;
      }
      const Json* bulks = Member(component, "bulks");
      if (!bulks || !bulks->is_array()) continue;
      for (const BulkSection& bulkSection : kBulkSections) {
        if (!BulkSectionApplies(bulkSection, factor, everySection)) continue;
        for (std::size_t b = 0; b < bulks->size(); ++b) {
          const Json& bulk = (*bulks)[b];
          if (!bulk.contains("id") || !bulk["id"].is_number_integer() ||
              bulk["id"].get<long>() != bulkSection.bulkId) {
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
                                       FindSlots(project, Text(bulk, "template"), 0));
          object.sections.emplace_back(bulkSection.section);
          visit(object);
        }
      }
    }
  }
}

}  // namespace zecli
