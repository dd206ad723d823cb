#include "rules_check.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "key_class.h"
#include "keydata32.h"
#include "rule_words.h"
#include "suggest.h"
#include "textnum32.h"
#include "values.h"
#include "zelist.h"

namespace zecli {

namespace {

// The rule words the rules pass knows after an exponent.
const std::vector<std::string> kRuleWords(std::begin(zescale::kRuleWordNames),
                                          std::end(zescale::kRuleWordNames));
constexpr double kLowestExponent = 0;
constexpr double kHighestExponent = 1.5;

bool IsNumber(const std::string& text, double* number) {
  return convert_todouble(text.c_str(), number) == 0;
}

bool IsRuleWord(std::string_view text) {
  return zescale::ReadRuleWord(text) != zescale::RuleWord::kNone;
}

// Names without regard to letter case, as the rules and the model compare
// them; each keeps its first spelling.
class NameSet {
 public:
  void Add(std::string_view name) {
    if (Has(name)) return;
    m_set.emplace(name);
    m_names.emplace_back(name);
  }
  bool Has(std::string_view name) const { return m_set.find(name) != m_set.end(); }
  // In the order first added, each in its first spelling.
  const std::vector<std::string>& Names() const { return m_names; }

 private:
  std::vector<std::string> m_names;
  std::unordered_set<std::string, TextNoCaseHash, TextNoCaseEqual> m_set;
};

// One attribute rule of a section, as the rules file gives it.
struct RuleKey {
  std::string key;
  std::string value;
  int line = 0;
  bool deletes = false;  // `_delete_`: a key no object holds is no finding
};

struct RulesSection {
  std::string name;
  int line = 0;
  std::vector<RuleKey> keys;
};

std::vector<RulesSection> ReadSections(const std::string& rules) {
  std::vector<RulesSection> read;
  for (const auto& section : keydata_sections(rules.c_str())) {
    RulesSection& entry = read.emplace_back();
    entry.name = section;
    entry.line = keydata_line(rules.c_str(), section.c_str(), nullptr);
    char keys[6144];
    if (!_ze_ld_6(rules.c_str(), section.c_str(), keys, sizeof keys)) continue;
    char key[128];
    while (keys[0] != '\0' && list_pop_first(keys, key)) {
      if (text_equal_nocase(key, "Class") || text_equal_nocase(key, "list")) continue;
      RuleKey& rule = entry.keys.emplace_back();
      rule.key = key;
      rule.line = keydata_line(rules.c_str(), section.c_str(), key);
      char value[6144];
      _ze_ld_10(rules.c_str(), section.c_str(), key, value, "");
      rule.value = value;
      char first[128];
      list_pop_first(value, first);
      rule.deletes = zescale::IsDeleteWord(first);
    }
  }
  return read;
}

struct TextPlace {
  std::size_t operator()(const std::pair<const char*, std::size_t>& text) const {
    return std::hash<const char*>()(text.first) ^ text.second;
  }
};

// What the objects that go through one section hold, as far as the
// section's keys ask: the keys none of them holds yet, and, while there is
// one, every name they and their templates hold (to tell the closest).
struct Held {
  bool reached = false;
  std::vector<std::string_view> missing;
  NameSet names;
  // Where the texts of the names added are, and their lengths: the model
  // keeps one text for each spelling of a member name, so that a name met
  // again is known by where its text is, without folding it. (Nothing
  // changes the project while it is checked.)
  std::unordered_set<std::pair<const char*, std::size_t>, TextPlace> texts;
  std::unordered_set<std::size_t> templates;  // whose slots are added

  void Add(const WalkedObject& object) {
    const auto add = [this](const View& members) {
      // Every test of a view reads its value anew: its kind and size once.
      const std::size_t count = members.IsObject() ? members.Size() : 0;
      for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = members[i].Key();
        if (texts.insert({name.data(), name.size()}).second) names.Add(name);
      }
    };
    add(object.attributes);
    if (object.slotsId != 0 && templates.insert(object.slotsId).second) add(object.slots);
    missing.erase(std::remove_if(missing.begin(), missing.end(),
                                 [this](std::string_view key) { return names.Has(key); }),
                  missing.end());
  }
  bool Holds(std::string_view key) const {
    return std::none_of(missing.begin(), missing.end(),
                        [key](std::string_view name) { return text_equal_nocase(name, key); });
  }
};

// The sections last met, spelt as met: an object mostly goes through a
// section that one of the objects just before it went through, which is
// found here by its spelling, without folding it.
class RecentSections {
 public:
  using Map = std::unordered_map<std::string, Held, TextNoCaseHash, TextNoCaseEqual>;
  Held& Find(const std::string& section, Map& held) {
    for (std::size_t i = 0; i < kKept; ++i) {
      if (m_names[i] == section && m_held[i] != nullptr) return *m_held[i];
    }
    m_next = (m_next + 1) % kKept;
    m_names[m_next] = section;
    m_held[m_next] = &held[section];  // entries of an unordered_map stay where they are
    return *m_held[m_next];
  }

 private:
  static constexpr std::size_t kKept = 4;
  std::string m_names[kKept];
  Held* m_held[kKept] = {};
  std::size_t m_next = 0;
};

// What the check keeps of a component that no section reaches.
struct Unreached {
  std::string name;
  std::string itemType;
  std::string area;
};

using HeldMap = std::unordered_map<std::string, Held, TextNoCaseHash, TextNoCaseEqual>;
// The keys of each section that the check looks for in its objects.
using KeysMap =
    std::unordered_map<std::string, std::vector<std::string_view>, TextNoCaseHash, TextNoCaseEqual>;

// What one part of the walk met: the sections reached and what their
// objects hold while a key is missing within the part; the item types by
// their first component in the part; the components and areas that no
// section reaches, in the order of the walk.
struct PartSeen {
  HeldMap held;
  std::vector<std::pair<std::string, std::string>> itemTypes;  // code, name read
  std::vector<Unreached> unreached;
  std::vector<std::string> areas;
};

// Fills a part's record from the objects of the part. It only reads the
// project (through the views it is handed) and `keys`, so that parts are
// seen on threads of their own: the walk reads the rules file under
// RulesFileLock, and what the check itself reads of it is read when the
// parts are put together, on the calling thread.
class PartWalker {
 public:
  PartWalker(const KeysMap& keys, bool areaSection, PartSeen& seen)
      : m_keys(keys), m_areaSection(areaSection), m_seen(seen) {}

  void operator()(const WalkedObject& object) {
    for (const auto& section : object.sections) {
      Held& names = m_recent.Find(section, m_seen.held);
      if (!names.reached) {
        names.reached = true;
        const auto keys = m_keys.find(section);
        if (keys != m_keys.end()) names.missing = keys->second;
      }
      if (!names.missing.empty()) names.Add(object);
    }
    if (object.kind == ObjectKind::Component) {
      if (m_codes.insert(object.itemType).second) {
        m_seen.itemTypes.emplace_back(object.itemType, object.name);
      }
      if (object.unreached) m_seen.unreached.push_back({object.name, object.itemType, object.area});
    }
    if (object.kind == ObjectKind::Area && !m_areaSection) m_seen.areas.push_back(object.name);
  }

 private:
  const KeysMap& m_keys;
  const bool m_areaSection;
  PartSeen& m_seen;
  RecentSections m_recent;
  std::unordered_set<std::string> m_codes;
};

// Components a part of the walk takes, and the threads that see parts
// besides the calling one.
constexpr std::size_t kPartComponents = 256;
constexpr unsigned kMostHelpers = 3;

// The parts of the walk, seen by the calling thread and up to three more;
// the whole walk in one part where the project has only one.
std::vector<PartSeen> SeeParts(const View& project, const std::string& rules, const KeysMap& keys,
                               bool areaSection) {
  const AreaFactorOf everyArea = [](const std::string&) { return std::optional<double>(); };
  const std::vector<WalkPart> parts = WalkParts(project, everyArea, true, kPartComponents);
  // The parts are for helpers to take: with no CPU for one, the walk is one
  // part, which finds what the parts put together do.
  if (parts.size() <= 1 || process_cpu_count() < 2) {
    std::vector<PartSeen> seen(1);
    WalkProject(project, rules, everyArea, true, PartWalker(keys, areaSection, seen[0]));
    return seen;
  }
  std::vector<PartSeen> seen(parts.size());
  threads_each_part(parts.size(), kMostHelpers, [&](std::size_t p) {
    const View mine = project;  // a view keeps what it read last: each part reads its own
    WalkProjectPart(mine, rules, everyArea, true, PartWalker(keys, areaSection, seen[p]), parts[p]);
  });
  return seen;
}

struct Checker {
  const std::string& rules;
  std::vector<Finding> findings;

  void Add(int line, std::string text, bool unreached = false) {
    findings.push_back({line, std::move(text), unreached});
  }

  // One attribute rule as the rules pass reads it.
  void CheckValue(const std::string& section, const std::string& key, const std::string& value,
                  int line) {
    const std::string where = "[" + section + "] " + key + " = " + value + ": ";
    double exponent = 0;
    if (IsNumber(value, &exponent)) {
      CheckExponent(key, exponent, where, line);
      return;
    }
    char rest[6144];
    char first[128];
    text_copy(rest, value);
    list_pop_first(rest, first);
    const std::string word = rest;
    if (zescale::IsDeleteWord(first)) return;
    if (!IsNumber(first, &exponent)) {
      if (value.empty()) {
        Add(line, where + "no value; the key is passed over");
      } else if (IsRuleWord(first)) {
        Add(line, where +
                      "a rule word without an exponent; the key is passed over (write it "
                      "after the exponent, as in `0.5, " +
                      std::string(first) + "`)");
      } else {
        const auto closest = Closest(first, kRuleWords);
        Add(line, where + "\"" + first +
                      "\" is neither a number nor `_delete_`; the key is passed " + "over" +
                      (closest ? " (did you mean `" + *closest + "`?)" : std::string()));
      }
      return;
    }
    if (!word.empty() && !IsRuleWord(word)) {
      double decimals = 0;
      if (IsNumber(word, &decimals) && value.find(',') != std::string::npos) {
        Add(line, where + "a comma is a list separator here, so the exponent is " + first +
                      " and \"" + word + "\" a rule word the rules do not know (did you mean `" +
                      first + "." + word + "`?)");
        return;
      }
      Add(line, where + "\"" + word + "\" is not a rule word; the value is converted to the " +
                    "template's units instead" + DidYouMean(word, kRuleWords, "`", "`"));
    }
    CheckExponent(key, exponent, where, line);
  }

  // A key the section gives more than once: the last counts, as the
  // module reads the file; told at the first, naming every line.
  void CheckRepeatedKeys(const std::string& section) {
    char keys[6144];
    if (!_ze_ld_6(rules.c_str(), section.c_str(), keys, sizeof keys)) return;
    char key[128];
    while (keys[0] != '\0' && list_pop_first(keys, key)) {
      const std::vector<int> lines = keydata_key_lines(rules.c_str(), section.c_str(), key);
      if (lines.size() < 2) continue;
      std::vector<std::string> where;
      for (const int line : lines) where.push_back(std::to_string(line));
      char value[6144];
      _ze_ld_10(rules.c_str(), section.c_str(), key, value, "");
      Add(lines.front(),
          "[" + section + "] " + key + " is given " +
              (lines.size() == 2 ? std::string("twice") : std::to_string(lines.size()) + " times") +
              ", on lines " + ListedInText(where) + ": the module reads the last (" + key + " = " +
              value + ") and passes over " + (lines.size() == 2 ? "the other" : "the others"));
    }
  }

  // Components that no section reaches because the short code's sections
  // name classes and none names theirs: where a class named is close to
  // theirs and no component of the short code has it, a slip of the Class
  // line, told there once for all the components it leaves unscaled (which
  // are then no more told one by one).
  void CheckClasses(const std::unordered_map<std::string, ItemType>& itemTypes,
                    std::vector<Unreached>& unreached) {
    // The class parts that components of each short code have.
    std::unordered_map<std::string, std::unordered_set<std::string>> classesOf;
    for (const auto& [code, type] : itemTypes) classesOf[type.shortCode].insert(type.classPart);
    struct ClassSlip {
      int line = 0;
      std::string where;  // "[section] Class = value"
      std::string named;  // the class named
      std::string classPart;
      std::vector<std::string> itemTypes;
      std::size_t components = 0;
    };
    std::vector<ClassSlip> slips;
    std::unordered_map<std::string, std::optional<std::size_t>> slipOf;  // by item type code
    const auto find = [&](const ItemType& type) -> std::optional<std::size_t> {
      if (type.shortCode.empty() || !_ze_ld_27(rules.c_str(), type.shortCode.c_str())) return {};
      // The sections the short code's lookup tries, each with its classes.
      std::vector<std::string> candidates;
      char list[6144];
      if (_ze_ld_10(rules.c_str(), type.shortCode.c_str(), "list", list, "")) {
        char item[128];
        while (list[0] != '\0' && list_pop_first(list, item)) candidates.emplace_back(item);
      } else {
        candidates.push_back(type.shortCode);
      }
      struct Named {
        std::string section;
        std::string value;
      };
      std::vector<Named> named;
      std::vector<std::string> classes;
      for (const auto& candidate : candidates) {
        char value[6144];
        if (!_ze_ld_10(rules.c_str(), candidate.c_str(), "Class", value, "")) continue;
        char rest[6144];
        text_copy(rest, value);
        char item[128];
        while (rest[0] != '\0' && list_pop_first(rest, item)) {
          classes.emplace_back(item);
          named.push_back({candidate, value});
        }
      }
      std::optional<std::size_t> at;
      for (std::size_t i = 0; i < classes.size() && !at; ++i) {
        // The module compares classes with regard to letter case.
        if (text_equal_nocase(classes[i], type.classPart)) at = i;
      }
      if (!at) {
        const auto closest = Closest(type.classPart, classes);
        if (!closest) return {};
        at = static_cast<std::size_t>(std::find(classes.begin(), classes.end(), *closest) -
                                      classes.begin());
      }
      const std::string& name = classes[*at];
      if (classesOf[type.shortCode].count(name) != 0) return {};  // a class some component has
      const int line = keydata_line(rules.c_str(), named[*at].section.c_str(), "Class");
      for (std::size_t i = 0; i < slips.size(); ++i) {
        if (slips[i].line == line && slips[i].named == name &&
            slips[i].classPart == type.classPart) {
          return i;
        }
      }
      slips.push_back({line,
                       "[" + named[*at].section + "] Class = " + named[*at].value,
                       name,
                       type.classPart,
                       {},
                       0});
      return slips.size() - 1;
    };
    std::vector<Unreached> kept;
    for (auto& component : unreached) {
      auto found = slipOf.find(component.itemType);
      if (found == slipOf.end()) {
        found = slipOf.emplace(component.itemType, find(itemTypes.at(component.itemType))).first;
      }
      if (!found->second) {
        kept.push_back(std::move(component));
        continue;
      }
      ClassSlip& slip = slips[*found->second];
      if (std::find(slip.itemTypes.begin(), slip.itemTypes.end(), component.itemType) ==
          slip.itemTypes.end()) {
        slip.itemTypes.push_back(component.itemType);
      }
      ++slip.components;
    }
    unreached = std::move(kept);
    for (const auto& slip : slips) {
      std::vector<std::string> types;
      for (const auto& type : slip.itemTypes) types.push_back("\"" + type + "\"");
      const bool one = slip.components == 1;
      const std::string hint =
          text_equal_nocase(slip.named, slip.classPart)
              ? " (the letter case of a class counts: did you mean " + slip.classPart + "?)"
              : " (did you mean " + slip.classPart + "?)";
      Add(slip.line, slip.where + ": no component has the class " + slip.named + hint +
                         ", so no section reaches " +
                         (one ? std::string("the component")
                              : "the " + std::to_string(slip.components) + " components") +
                         " of item type" + (slip.itemTypes.size() == 1 ? " " : "s ") +
                         ListedInText(types) + "; " + (one ? "it is" : "they are") +
                         " left unscaled");
    }
  }

  void CheckExponent(const std::string& key, double exponent, const std::string& where, int line) {
    if (exponent < kLowestExponent || exponent > kHighestExponent) {
      Add(line, where + "the exponent " + ShownNumber(exponent) +
                    " is outside the usual range of the scaling law (0 to 1.5)");
    } else if (exponent == 0 && zescale::ClassifyKey(key) == zescale::KeyClass::kCost) {
      Add(line, where + "an exponent of 0 keeps the cost as it is whatever the factor");
    }
  }
};

}  // namespace

std::vector<Finding> CheckRules(const std::string& rules, const View& project) {
  Checker checker{rules, {}};
  const std::vector<RulesSection> sections = ReadSections(rules);
  if (sections.empty()) {
    checker.Add(0, "no sections: the file scales nothing");
  }

  // What the project reaches, and what its objects of each section hold.
  NameSet used;
  KeysMap keys;  // the keys looked for, by section
  HeldMap held;  // by section
  for (const auto& section : sections) {
    auto& looked = keys[section.name];
    for (const auto& rule : section.keys) {
      if (!rule.deletes) looked.emplace_back(rule.key);
    }
  }
  for (const auto& [section, looked] : keys) held[section].missing = looked;
  // Section names that components no section reaches are looked for by:
  // names the project uses, which an unused section may be a slip of.
  NameSet wanted;
  std::vector<Unreached> unreached;
  std::vector<std::string> areasUnreached;
  const bool areaSection = _ze_ld_27(rules.c_str(), "AREA");
  std::unordered_map<std::string, ItemType> itemTypes;  // by code, as read from the name
  // The parts in the order of the walk: a name missing at the end was
  // missing in every part, which then held all the names of its objects.
  for (PartSeen& part : SeeParts(project, rules, keys, areaSection)) {
    for (auto& [section, partHeld] : part.held) {
      auto& seen = partHeld;  // clang 14 cannot capture a structured binding
      Held& names = held[section];
      if (!names.reached) used.Add(section);
      names.reached = true;
      names.missing.erase(std::remove_if(names.missing.begin(), names.missing.end(),
                                         [&seen](std::string_view key) { return seen.Holds(key); }),
                          names.missing.end());
      if (names.missing.empty()) continue;
      for (const auto& name : seen.names.Names()) names.names.Add(name);
    }
    for (const auto& [code, name] : part.itemTypes) {
      if (itemTypes.count(code) != 0) continue;
      const ItemType& type = itemTypes.emplace(code, ReadItemType(name)).first->second;
      if (_ze_ld_27(rules.c_str(), type.shortCode.c_str())) used.Add(type.shortCode);
    }
    for (auto& component : part.unreached) {
      const ItemType& type = itemTypes.find(component.itemType)->second;
      wanted.Add(type.lookupCode);
      if (!type.shortCode.empty()) wanted.Add(type.shortCode);
      unreached.push_back(std::move(component));
    }
    for (auto& area : part.areas) areasUnreached.push_back(std::move(area));
  }

  // The lists name sections; a name that is no section is wanted.
  for (const auto& section : sections) {
    char list[6144];
    if (!_ze_ld_10(rules.c_str(), section.name.c_str(), "list", list, "")) continue;
    const int line = keydata_line(rules.c_str(), section.name.c_str(), "list");
    char item[128];
    while (list[0] != '\0' && list_pop_first(list, item)) {
      if (_ze_ld_27(rules.c_str(), item)) {
        used.Add(item);
        continue;
      }
      // The list's name may be the slip as well as the section's: the
      // section's finding suggests no name of a list.
      std::vector<std::string> others;
      for (const auto& other : sections) {
        if (!used.Has(other.name)) others.push_back(other.name);
      }
      if (others.empty()) {
        for (const auto& other : sections) others.push_back(other.name);
      }
      checker.Add(line, "[" + section.name + "] list names [" + item +
                            "], which is no section of the file" +
                            DidYouMean(item, others, "[", "]"));
    }
  }

  checker.CheckClasses(itemTypes, unreached);
  for (const auto& section : sections) checker.CheckRepeatedKeys(section.name);

  for (const auto& section : sections) {
    const bool isUsed = used.Has(section.name);
    if (!isUsed) {
      checker.Add(section.line, "section [" + section.name +
                                    "] is used by no object of the project and no list" +
                                    DidYouMean(section.name, wanted.Names(), "[", "]"));
    }
    const Held& names = held.find(section.name)->second;
    for (const auto& rule : section.keys) {
      checker.CheckValue(section.name, rule.key, rule.value, rule.line);
      // Deleting what no object holds is what a second run does.
      if (!isUsed || rule.deletes || !names.reached || names.Holds(rule.key)) continue;
      checker.Add(rule.line, "[" + section.name + "] " + rule.key +
                                 ": no object that the section reaches holds this attribute, "
                                 "nor its template" +
                                 DidYouMean(rule.key, names.names.Names(), "`", "`"));
    }
  }

  for (const auto& area : areasUnreached) {
    checker.Add(
        0,
        "no section [AREA] reaches the area \"" + area + "\"; its own attributes are left unscaled",
        true);
  }
  for (const auto& component : unreached) {
    checker.Add(0,
                "no section reaches \"" + component.name + "\" (item type \"" + component.itemType +
                    "\") in \"" + component.area + "\"; it is left unscaled",
                true);
  }
  // The list checks ran first; every finding of a line in line order.
  std::stable_sort(checker.findings.begin(), checker.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.line != 0 && (b.line == 0 || a.line < b.line);
                   });
  return checker.findings;
}

std::string FindingLine(const std::filesystem::path& shownRules, const Finding& finding) {
  std::string line = shownRules.string();
  if (finding.line > 0) line += ":" + std::to_string(finding.line);
  return line + ": " + finding.text;
}

}  // namespace zecli
