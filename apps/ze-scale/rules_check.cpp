#include "rules_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_set>

#include "keydata32.h"
#include "rules/key_class.h"
#include "suggest.h"
#include "textnum32.h"
#include "values.h"
#include "zelist.h"

namespace zecli {

namespace {

// The rule words the rules pass knows after an exponent.
const std::vector<std::string> kRuleWords = {"_int_min_1.3_", "_pipe_diameter_",
                                             "_di_pipe_diameter_"};
constexpr double kLowestExponent = 0;
constexpr double kHighestExponent = 1.5;

bool IsNumber(const std::string& text, double* number) {
  return convert_todouble(text.c_str(), number) == 0;
}

bool IsRuleWord(std::string_view text) {
  return std::any_of(kRuleWords.begin(), kRuleWords.end(),
                     [text](const std::string& word) { return SameNoCase(text, word); });
}

// Names without regard to letter case, as the rules and the model compare
// them; each keeps its first spelling.
class NameSet {
 public:
  void Add(std::string_view name) {
    if (m_folded.insert(Folded(name)).second) m_names.emplace_back(name);
  }
  bool Has(std::string_view name) const { return m_folded.count(Folded(name)) != 0; }
  // In the order first added, each in its first spelling.
  const std::vector<std::string>& Names() const { return m_names; }

 private:
  // Equal for names that SameNoCase takes as equal (ASCII letters folded).
  static std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
  }

  std::vector<std::string> m_names;
  std::unordered_set<std::string> m_folded;
};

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
    if (SameNoCase(first, "_delete_")) return;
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
  const std::vector<std::string> sections = keydata_sections(rules.c_str());
  if (sections.empty()) {
    checker.Add(0, "no sections: the file scales nothing");
  }

  // What the project reaches, and what its objects of each section hold.
  NameSet used;
  std::map<std::string, NameSet> held;  // by section, lower case
  NameSet wanted;                       // section names looked for and not found
  std::vector<WalkedObject> unreached;
  std::vector<std::string> areasUnreached;
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  WalkProject(
      project, rules, [](const std::string&) { return std::optional<double>(); }, true,
      [&](const WalkedObject& object) {
        for (const auto& section : object.sections) {
          used.Add(section);
          NameSet& names = held[lower(section)];
          const View attributes = object.object.Find("attributes");
          for (std::size_t i = 0; attributes.IsObject() && i < attributes.Size(); ++i) {
            names.Add(attributes[i].Key());
          }
          for (std::size_t i = 0; object.slots.IsObject() && i < object.slots.Size(); ++i) {
            names.Add(object.slots[i].Key());
          }
        }
        if (object.kind == ObjectKind::Component) {
          const ItemType type = ReadItemType(object.name);
          if (_ze_ld_27(rules.c_str(), type.shortCode.c_str())) used.Add(type.shortCode);
          if (object.unreached) {
            unreached.push_back(object);
            wanted.Add(type.lookupCode);
            if (!type.shortCode.empty()) wanted.Add(type.shortCode);
          }
        }
        if (object.kind == ObjectKind::Area && !_ze_ld_27(rules.c_str(), "AREA")) {
          areasUnreached.push_back(object.name);
        }
      });

  // The lists name sections; a name that is no section is wanted.
  for (const auto& section : sections) {
    char list[6144];
    if (!_ze_ld_10(rules.c_str(), section.c_str(), "list", list, "")) continue;
    const int line = keydata_line(rules.c_str(), section.c_str(), "list");
    char item[128];
    while (list[0] != '\0' && list_pop_first(list, item)) {
      if (_ze_ld_27(rules.c_str(), item)) {
        used.Add(item);
        continue;
      }
      wanted.Add(item);
      std::vector<std::string> others;
      for (const auto& name : sections) {
        if (!used.Has(name)) others.push_back(name);
      }
      checker.Add(line, "[" + section + "] list names [" + item +
                            "], which is no section of the file" +
                            DidYouMean(item, others.empty() ? sections : others, "[", "]"));
    }
  }

  for (const auto& section : sections) {
    const int sectionLine = keydata_line(rules.c_str(), section.c_str(), nullptr);
    const bool isUsed = used.Has(section);
    if (!isUsed) {
      checker.Add(sectionLine, "section [" + section +
                                   "] is used by no object of the project and no list" +
                                   DidYouMean(section, wanted.Names(), "[", "]"));
    }
    char keys[6144];
    if (!_ze_ld_6(rules.c_str(), section.c_str(), keys, sizeof keys)) continue;
    char key[128];
    while (keys[0] != '\0' && list_pop_first(keys, key)) {
      if (SameNoCase(key, "Class") || SameNoCase(key, "list")) continue;
      const int line = keydata_line(rules.c_str(), section.c_str(), key);
      char value[6144];
      _ze_ld_10(rules.c_str(), section.c_str(), key, value, "");
      checker.CheckValue(section, key, value, line);
      // Deleting what no object holds is what a second run does.
      char rule[6144];
      char first[128];
      text_copy(rule, value);
      list_pop_first(rule, first);
      const bool deletes = SameNoCase(first, "_delete_");
      const auto names = held.find(lower(section));
      if (!isUsed || deletes || names == held.end() || names->second.Has(key)) continue;
      checker.Add(line, "[" + section + "] " + key +
                            ": no object that the section reaches holds this attribute, nor "
                            "its template" +
                            DidYouMean(key, names->second.Names(), "`", "`"));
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
