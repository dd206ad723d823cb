// What the rules file says about the sections and item types a context
// meets, read once and kept: a job asks the same few sections the same
// questions for every one of thousands of objects.
//
// What is kept is what the lookups gave, in the order they gave it, so an
// object is scaled exactly as if every lookup were made again. It is kept
// only while the context holds its own open of the rules file, which keeps
// the file's contents as they were read.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/key_class.h"

class CzeScale;

namespace zescale {

// The word of an attribute rule after its exponent.
enum class RuleWord { kNone, kWholeFromPointThree, kPipeDiameter, kDIPipeDiameter };

// One key of a section that names an attribute rule.
struct KeyRule {
  std::string key;      // as the section's key list gives it
  bool remove = false;  // "_delete_": the attribute is removed
  double exponent = 0;
  RuleWord word = RuleWord::kNone;
  KeyClass group = KeyClass::kOther;
};

// The attribute rules of a section, in key order; keys without a rule (the
// "Class" key, a key whose value does not begin with an exponent) are left
// out, as the pass leaves them alone.
struct SectionRules {
  bool found = false;  // the section's key list was read
  std::vector<KeyRule> keys;
};

// The rules section of a component's item type (GetReferenceObjectName).
struct ComponentSection {
  bool found = false;
  std::string section;
};

class RulesCache {
 public:
  // The rules of `section`.
  const SectionRules& Section(CzeScale& ctx, const char* section);
  // The section for the item type code at hand (ctx.m_szItemType) with its
  // short code and class part.
  const ComponentSection& ForItemType(CzeScale& ctx, const char* shortCode, const char* classPart);

 private:
  std::unordered_map<std::string, SectionRules> m_sections;
  std::unordered_map<std::string, ComponentSection> m_itemTypes;
};

// The rules of `section` read from the context's rules file now.
SectionRules ReadSectionRules(CzeScale& ctx, const char* section);
ComponentSection ReadComponentSection(CzeScale& ctx, const char* shortCode, const char* classPart);

}  // namespace zescale
