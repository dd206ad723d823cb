/*
 * Parses rules file sections into key rules and keeps the results, together with item type
 * sections and template slots, so that repeated questions are answered from memory. Sections and
 * item types stay for the life of the cache, failed lookups included. Template slots last only
 * until the next KeepTemplates call, and a generation number tells each rule whether its own
 * shortcut to a slot still holds. Slots are keyed by the rule's address, so the rules passed in
 * must be the ones the cache itself keeps.
 */
#include "rules/rules_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "context/report_line.h"
#include "keydata32.h"
#include "rules/scaling_law.h"
#include "textnum32.h"
#include "ze_scale.h"
#include "zelist.h"

namespace zescale {

namespace {

// A key's rule: a plain number is the exponent alone; a list text gives the
// exponent (or "_delete_") and then the rule word. False for a key the pass
// leaves alone.
bool ReadKeyRule(const char* rulesFile, const char* section, const char* key, KeyRule& rule) {
  if (text_equal_nocase(key, "Class")) return false;
  // _ze_ld_8 always writes the rule text (the default "" when the key is
  // missing), so the buffer needs no clearing of its own.
  char text[6144];
  char type = '\0';
  double number = 0;
  if (!_ze_ld_8(rulesFile, section, key, text, &type, &number, "")) return false;
  rule.key = key;
  rule.exponent = number;
  rule.group = ClassifyKey(key);
  // Type 'f' is a plain number, already in the exponent. Otherwise the first list item is popped
  // off the text, which leaves the rule word at its head for ReadRuleWord.
  if (type != 'f') {
    char item[128];
    list_pop_first(text, item);
    if (IsDeleteWord(item)) {
      rule.remove = true;
      return true;
    }
    if (convert_todouble(item, &rule.exponent) != 0) return false;
  }
  rule.word = ReadRuleWord(text);
  return true;
}

}  // namespace

SectionRules ReadSectionRules(CzeScale& ctx, const char* section) {
  SectionRules rules;
  char keys[6144];
  if (ctx.m_pszRulesFile == nullptr || !_ze_ld_6(ctx.m_pszRulesFile, section, keys, sizeof keys)) {
    return rules;
  }
  // Set before any key is parsed: a section whose keys are all left out still counts as found, and
  // UpdateComponent then returns 1 instead of 0.
  rules.found = true;
  char key[128];
  while (list_pop_first(keys, key)) {
    KeyRule rule;
    if (ReadKeyRule(ctx.m_pszRulesFile, section, key, rule)) rules.keys.push_back(std::move(rule));
  }
  return rules;
}

ComponentSection ReadComponentSection(CzeScale& ctx, const char* shortCode, const char* classPart) {
  char section[512];
  ComponentSection found;
  found.found = ctx.GetReferenceObjectName(shortCode, classPart, section) != 0;
  if (found.found) found.section = section;
  return found;
}

double KeyRule::Power(double factor) const {
  const auto bits = std::bit_cast<std::uint64_t>(factor);
  // The flag is needed because the initial m_powerFactor of 0 is also the bit pattern of the
  // factor 0.0. Comparing bits lets a NaN factor match itself.
  if (!m_powerKnown || m_powerFactor != bits) {
    m_power = ScalePower(factor, exponent);
    m_powerFactor = bits;
    m_powerKnown = true;
  }
  return m_power;
}

TemplateInfo AskTemplate(CzeScale& ctx, CzeValueObject* object, const char* name) {
  TemplateInfo info;
  info.hasDefault = ctx.GetTemplateInfo(object, name, info.max, info.min, &info.defaultValue,
                                        info.units, info.displayName);
  // The maximum may come from the data length: a length of 3 without a "Max" item gives the text
  // "999" and so a limit of 999.
  info.limits = ReadLimits(info.min.Text(), info.max.Text());
  return info;
}

std::size_t RulesCache::SlotKeyHash::operator()(const SlotKey& key) const {
  const std::size_t a = std::hash<const void*>()(key.templ);
  const std::size_t b = std::hash<const void*>()(key.rule);
  return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

void RulesCache::KeepTemplates(bool keep) {
  m_templatesKept = keep;
  m_slots.clear();
  // Clearing the slots leaves the rules' m_info pointers dangling; the new generation keeps them
  // from being followed.
  ++m_generation;
}

const TemplateInfo& RulesCache::Template(CzeScale& ctx, CzeValueObject* object, const void* templ,
                                         const KeyRule& rule) {
  if (rule.m_templ == templ && rule.m_templGeneration == m_generation) return *rule.m_info;
  const SlotKey key{templ, &rule};
  auto kept = m_slots.find(key);
  if (kept == m_slots.end()) {
    kept = m_slots.emplace(key, AskTemplate(ctx, object, rule.key.c_str())).first;
  }
  rule.m_templ = templ;
  // The address stays good while other slots are added, since an unordered_map does not move its
  // elements when it rehashes.
  rule.m_info = &kept->second;
  rule.m_templGeneration = m_generation;
  return kept->second;
}

const SectionRules& RulesCache::Section(CzeScale& ctx, const char* section) {
  const auto kept = m_sections.find(std::string_view(section));
  if (kept != m_sections.end()) return kept->second;
  return m_sections.emplace(section, ReadSectionRules(ctx, section)).first->second;
}

const ComponentSection& RulesCache::ForItemType(CzeScale& ctx, const char* shortCode,
                                                const char* classPart) {
  // The answer depends on the three texts only (each at most 511
  // characters); a NUL cannot be in any.
  char key[3 * 512];
  std::size_t length = 0;
  for (const char* text : {static_cast<const char*>(ctx.m_szItemType), shortCode, classPart}) {
    // The cap makes three texts with their NULs fit the 1536 bytes exactly. The NULs keep "AB",
    // "C" apart from "A", "BC".
    const std::size_t size = std::min<std::size_t>(std::strlen(text), 511);
    std::memcpy(key + length, text, size);
    length += size;
    key[length++] = '\0';
  }
  const std::string_view found(key, length);
  const auto kept = m_itemTypes.find(found);
  if (kept != m_itemTypes.end()) return kept->second;
  return m_itemTypes.emplace(std::string(found), ReadComponentSection(ctx, shortCode, classPart))
      .first->second;
}

}  // namespace zescale

zescale::RulesCache* CzeScale::KeptRules() {
  // With null the callers read the rules file afresh for each object.
  if (!m_bRulesOpen) return nullptr;
  if (!m_pRulesCache) m_pRulesCache = std::make_shared<zescale::RulesCache>();
  return m_pRulesCache.get();
}
