// What the rules file says about the sections and item types a context
// meets, read once and kept: a job asks the same few sections the same
// questions for every one of thousands of objects.
//
// What is kept is what the lookups gave, in the order they gave it, so an
// object is scaled exactly as if every lookup were made again. It is kept
// only while the context holds its own open of the rules file, which keeps
// the file's contents as they were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "key_class.h"
#include "rule_words.h"
#include "rules/limits.h"
#include "zeapi.h"

class CzeScale;

namespace zescale {

struct TemplateInfo;

// One key of a section that names an attribute rule.
struct KeyRule {
  std::string key;      // as the section's key list gives it
  bool remove = false;  // "_delete_": the attribute is removed
  double exponent = 0;
  RuleWord word = RuleWord::kNone;
  KeyClass group = KeyClass::kOther;

  // factor^exponent as the scaling law computes it (ScalePower), kept for
  // the last factor asked: a job scales with one factor throughout.
  double Power(double factor) const;

 private:
  friend class RulesCache;
  // The template slot last read for this key: consecutive objects mostly
  // share their template. Valid while the cache's generation is the same.
  mutable const void* m_templ = nullptr;
  mutable const TemplateInfo* m_info = nullptr;
  mutable std::uint64_t m_templGeneration = 0;
  // The project's spelling of the key (AttributeName), for the generation.
  mutable const char* m_name = nullptr;
  mutable std::uint64_t m_nameGeneration = 0;
  mutable bool m_powerKnown = false;
  mutable std::uint64_t m_powerFactor = 0;  // its bits: NaN is a factor like any other
  mutable double m_power = 0;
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

// What a template slot gives for an attribute (GetTemplateInfo); a text
// the slot does not give is empty. The limits are read from `min` and
// `max` once, for every value checked against them.
struct TemplateInfo {
  CzeString max;
  CzeString min;
  CzeString units;
  CzeString displayName;
  double defaultValue = 0;
  int hasDefault = 0;
  Limits limits;
};

// What GetTemplateInfo gives for the attribute `name` of the object.
TemplateInfo AskTemplate(CzeScale& ctx, CzeValueObject* object, const char* name);

// The template GetTemplateInfo reads an object's attributes in.
CzeTemplate TemplateOf(CzeScale& ctx, const CzeValueObject& object);

// The names of the attributes every object of the pass is asked for, as
// the pass asks for them (see RulesCache::PassNames).
struct PassNames {
  const char* currencyUnit = "CpMaterialCurrencyUnit";
  const char* driverPower = "CpDriverPower";
};

class RulesCache {
 public:
  // The rules of `section`.
  const SectionRules& Section(CzeScale& ctx, const char* section);
  // The section for the item type code at hand (ctx.m_szItemType) with its
  // short code and class part.
  const ComponentSection& ForItemType(CzeScale& ctx, const char* shortCode, const char* classPart);

  // Template slots are kept only within one Scale call, while the project
  // stays the same, from KeepTemplates(true) to KeepTemplates(false).
  void KeepTemplates(bool keep);
  bool TemplatesKept() const { return m_templatesKept; }
  // What GetTemplateInfo gives for the rule's attribute of an object whose
  // template is `templ` (its Identity()).
  const TemplateInfo& Template(CzeScale& ctx, CzeValueObject* object, const void* templ,
                               const KeyRule& rule);
  // The name the rule's attribute is asked for by on the object: the
  // project's spelling of the key while template slots are kept (the
  // project stays the same), else the key.
  const char* AttributeName(const KeyRule& rule, const CzeValueObject& object) {
    if (!m_templatesKept) return rule.key.c_str();
    if (rule.m_nameGeneration != m_generation) {
      rule.m_name = object.AttributeName(rule.key.c_str());
      rule.m_nameGeneration = m_generation;
    }
    return rule.m_name;
  }
  // The same for the names of PassNames.
  const PassNames& Names(const CzeValueObject& object) {
    if (!m_templatesKept) return m_literalNames;
    if (m_namesGeneration != m_generation) {
      m_names.currencyUnit = object.AttributeName(m_literalNames.currencyUnit);
      m_names.driverPower = object.AttributeName(m_literalNames.driverPower);
      m_namesGeneration = m_generation;
    }
    return m_names;
  }

 private:
  struct SlotKey {
    const void* templ;
    const KeyRule* rule;
    bool operator==(const SlotKey&) const = default;
  };
  struct SlotKeyHash {
    std::size_t operator()(const SlotKey& key) const;
  };
  // Found by a view of the text, which makes no string of it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  template <typename T>
  using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
  TextMap<SectionRules> m_sections;
  TextMap<ComponentSection> m_itemTypes;
  bool m_templatesKept = false;
  std::uint64_t m_generation = 1;  // of m_slots: a new one each time it is emptied
  std::unordered_map<SlotKey, TemplateInfo, SlotKeyHash> m_slots;
  const PassNames m_literalNames{};
  PassNames m_names;
  std::uint64_t m_namesGeneration = 0;
};

// Keeps template slots for the life of the guard (a Scale call); nothing
// for a null cache.
class KeptTemplates {
 public:
  explicit KeptTemplates(RulesCache* cache) : m_cache(cache) {
    if (m_cache) m_cache->KeepTemplates(true);
  }
  ~KeptTemplates() {
    if (m_cache) m_cache->KeepTemplates(false);
  }
  KeptTemplates(const KeptTemplates&) = delete;
  KeptTemplates& operator=(const KeptTemplates&) = delete;

 private:
  RulesCache* m_cache;
};

// The rules of `section` read from the context's rules file now.
SectionRules ReadSectionRules(CzeScale& ctx, const char* section);
ComponentSection ReadComponentSection(CzeScale& ctx, const char* shortCode, const char* classPart);

}  // namespace zescale
