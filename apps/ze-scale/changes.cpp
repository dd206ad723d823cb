#include "changes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "keydata32.h"
#include "project_tree.h"
#include "rules/key_class.h"
#include "textnum32.h"
#include "values.h"
#include "zelist.h"

namespace zecli {

namespace {

// The quoted cost follows its own law, whatever the rules say.
constexpr double kQuotedCostExponent = 0.5504;
constexpr int kFigures = 3;

std::optional<double> ReadNumber(const std::string& text) {
  double number = 0;
  if (convert_todouble(text.c_str(), &number) != 0) return std::nullopt;
  return number;
}

View Attributes(const View& object) { return object.FindNoCase("attributes"); }

struct Value {
  bool present = false;
  std::string text;
  std::optional<double> number;
  std::string units;
  std::string currency;
};

Value ReadValue(const View& value) {
  Value read;
  if (!value.Exists()) return read;
  read.present = true;
  if (value.IsNumber()) {
    read.number = value.Number();
    read.text = ExactNumber(*read.number);
  } else if (value.IsString()) {
    read.text = value.Text();
    // A relocated value is written back as a number text, with its
    // currency on a second line on some objects.
    const auto line = read.text.find('\n');
    read.number = ReadNumber(read.text.substr(0, line));
    if (line != std::string::npos) read.currency = read.text.substr(line + 1);
  } else if (value.IsObject()) {
    if (const View number = value.FindNoCase("value"); number.IsNumber()) {
      read.number = number.Number();
      read.text = ExactNumber(*read.number);
    }
    read.units = TextOf(value.FindNoCase("units"));
    read.currency = TextOf(value.FindNoCase("currency"));
  } else {
    read.text = TreeOf(value).dump();
  }
  return read;
}

// Whether a value reads the same before and after the job.
bool SameValue(const Value& old, const Value& now) {
  return old.text == now.text && old.units == now.units;
}

// The fields every row of a value has: where it is, and what it was and is.
void SetValues(ChangeRow& row, std::string_view area, std::string_view object,
               std::string_view attribute, const Value& old, const Value& now) {
  row.area = area;
  row.object = object;
  row.attribute = attribute;
  row.oldValue = old.text;
  row.newValue = now.text;
  row.oldNumber = old.number;
  row.newNumber = now.number;
}

// A template limit as the range check reads it: a number text, trailing
// blanks removed; anything else is no limit.
std::optional<double> Limit(const View& slot, const char* item) {
  const View text = slot.FindNoCase(item);
  if (!text.IsString()) return std::nullopt;
  std::string limit = TextOf(text);
  while (!limit.empty() && limit.back() == ' ') limit.pop_back();
  if (limit.empty()) return std::nullopt;
  return ReadNumber(limit);
}

std::optional<double> Maximum(const View& slot) {
  if (slot.FindNoCase("Max").Exists()) return Limit(slot, "Max");
  const View length = slot.FindNoCase("Data Length");
  if (!length.IsString()) return std::nullopt;
  const std::string_view digits = length.Text();
  int n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return std::pow(10.0, n) - 1;
}

struct Rule {
  std::optional<double> exponent;
  std::string word;
};

Rule ReadRule(const std::string& rules, const std::string& section, const std::string& key) {
  Rule rule;
  char value[6144];
  char type = 's';
  double number = 0;
  if (!_ze_ld_8(rules.c_str(), section.c_str(), key.c_str(), value, &type, &number, "")) {
    return rule;
  }
  if (type == 'f') {
    rule.exponent = number;
    return rule;
  }
  char first[128];
  list_pop_first(value, first);
  rule.exponent = ReadNumber(first);
  rule.word = value;
  return rule;
}

// What the law gave before the range check: the power law rounded to three
// figures, and the whole-number rule. (The pipe size rules round up to a
// standard size, which no limit check here needs.)
double LawValue(double base, double exponent, double factor, const std::string& word) {
  double scaled = base * std::pow(factor, exponent);
  compiler_round_to_sigfig(scaled, kFigures, &scaled);
  if (SameNoCase(word, "_int_min_1.3_")) {
    double whole = 0;
    const double fraction = std::modf(scaled, &whole);
    scaled = fraction >= 0.3 ? whole + 1 : whole;
  }
  return scaled;
}

// What the electrical conversions may change, whatever the rules name.
constexpr const char* kElectricalAttributes[] = {
    "CpVoltageItem1",       "CpRequiredPowerItem1", "CpWireSizeItem1", "CpVoltageItem2",
    "CpRequiredPowerItem2", "CpWireSizeItem2",      "CpVoltageItem3",  "CpRequiredPowerItem3",
    "CpWireSizeItem3",      "CpRatedVoltage",       "CpCableSize",     "CpControlCableSizeItem1",
    "CpDriverPower"};

struct Visit {
  std::string key;
  std::string section;  // empty for the quoted cost
};

class Finder {
 public:
  Finder(const View& after, const std::string& rules, const JobSettings& settings)
      : m_after(after), m_rules(rules), m_settings(settings) {}

  void Object(const WalkedObject& object, const ChangeSink& sink) {
    if (object.kind == ObjectKind::Component && object.unreached) {
      ChangeRow row;
      row.area = object.area;
      row.object = object.name;
      row.status = ChangeStatus::NotScaled;
      row.note = "no rules section for item type \"" + object.itemType + "\"";
      sink(row);
    }
    if (object.sections.empty()) return;
    const double factor = *m_settings.factorOf(object.area);
    const bool relocating = factor == 1;

    const View afterObject = At(m_after, object.pointer);
    const View oldAttributes = Attributes(object.object);
    const View newAttributes = Attributes(afterObject);
    const bool ownSection = !SameNoCase(object.sections.front(), "_Nozzles");
    const bool quoted =
        ownSection && ReadValue(oldAttributes.FindNoCase("CpQuotedCost")).number.has_value();
    const std::vector<Visit>& visits = VisitsOf(object.sections, quoted);
    // At factor 1 the rules pass reads, writes or reports nothing unless a
    // CM or MM factor asks for it.
    if (relocating && m_settings.cm == 1 && m_settings.mm == 1) {
      ElectricalRows(object, oldAttributes, newAttributes, {}, sink);
      return;
    }
    for (const auto& visit : visits) {
      ChangeRow& row = m_row;
      Clear(row);
      if (Row(object, oldAttributes, newAttributes, visit, factor, row)) sink(row);
    }
    ElectricalRows(object, oldAttributes, newAttributes, visits, sink);
  }

 private:
  // Emptied for the next row; its texts keep their room.
  static void Clear(ChangeRow& row) {
    for (std::string* text : {&row.area, &row.object, &row.attribute, &row.oldValue, &row.newValue,
                              &row.units, &row.currency, &row.note}) {
      text->clear();
    }
    row.oldNumber.reset();
    row.newNumber.reset();
    row.status = ChangeStatus::Unchanged;
    row.lawValue.reset();
    row.limit.reset();
    row.cost = false;
  }

  // The keys an object's sections visit, each once (the first section that
  // names a key takes it), after the quoted cost when the object has one;
  // the same for every object with those sections.
  const std::vector<Visit>& VisitsOf(const std::vector<std::string>& sections, bool quoted) {
    std::string id = quoted ? "q" : "-";
    for (const auto& section : sections) id.append(section).push_back('\0');
    auto found = m_visitsOf.find(id);
    if (found != m_visitsOf.end()) return found->second;
    std::vector<Visit> visits;
    const auto visited = [&](const std::string& key) {
      for (const auto& visit : visits) {
        if (SameNoCase(visit.key, key)) return true;
      }
      return false;
    };
    if (quoted) visits.push_back({"CpQuotedCost", ""});
    for (const auto& section : sections) {
      for (const auto& key : KeysOf(section)) {
        if (!visited(key)) visits.push_back({key, section});
      }
    }
    return m_visitsOf.emplace(std::move(id), std::move(visits)).first->second;
  }

  // A section's keys and a key's rule, read from the rules file once.
  const std::vector<std::string>& KeysOf(const std::string& section) {
    auto found = m_keys.find(section);
    if (found == m_keys.end()) found = m_keys.emplace(section, SectionKeys(m_rules, section)).first;
    return found->second;
  }
  const Rule& RuleOf(const std::string& section, const std::string& key) const {
    auto found = m_ruleOf.find({section, key});
    if (found == m_ruleOf.end()) {
      found = m_ruleOf.emplace(std::pair(section, key), ReadRule(m_rules, section, key)).first;
    }
    return found->second;
  }

  bool Row(const WalkedObject& object, const View& oldAttributes, const View& newAttributes,
           const Visit& visit, double factor, ChangeRow& row) const {
    const Value old = ReadValue(oldAttributes.FindNoCase(visit.key));
    const Value now = ReadValue(newAttributes.FindNoCase(visit.key));
    if (!old.present && !now.present) return false;
    SetValues(row, object.area, object.name, visit.key, old, now);
    const Value& shown = now.present ? now : old;
    const View slot = object.slots.FindNoCase(visit.key);
    row.units = !shown.units.empty() ? shown.units : old.units;
    if (row.units.empty()) row.units = TextOf(slot.FindNoCase("Units"));
    row.cost = visit.section.empty() || zescale::ClassifyKey(visit.key) == zescale::KeyClass::kCost;
    row.currency = !shown.currency.empty() ? shown.currency : old.currency;
    if (row.currency.empty() && row.cost) row.currency = row.units;

    if (!old.present) {
      row.status = ChangeStatus::DefaultAdded;
      return true;
    }
    if (!now.present) {
      row.status = ChangeStatus::Deleted;
      return true;
    }
    const bool changed = !SameValue(old, now);
    if (factor == 1) {
      row.status = ChangeStatus::Relocated;
      return true;
    }
    row.status = changed ? ChangeStatus::Scaled : ChangeStatus::Unchanged;
    if (!old.number || !now.number) return true;
    Rule rule{kQuotedCostExponent, ""};
    if (!visit.section.empty()) rule = RuleOf(visit.section, visit.key);
    if (!rule.exponent) return true;
    const bool labour =
        !visit.section.empty() && zescale::ClassifyKey(visit.key) == zescale::KeyClass::kLabour;
    const double base = labour ? *old.number * m_settings.mm : *old.number;
    const double law = LawValue(base, *rule.exponent, factor, rule.word);
    const auto minimum = Limit(slot, "Min");
    const auto maximum = Maximum(slot);
    if (minimum && law < *minimum && *old.number >= *minimum) {
      row.status = ChangeStatus::HeldMin;
      row.lawValue = law;
      row.limit = minimum;
    } else if (maximum && law > *maximum && *old.number <= *maximum) {
      row.status = ChangeStatus::HeldMax;
      row.lawValue = law;
      row.limit = maximum;
    }
    return true;
  }

  // The electrical conversions that open every rules pass change voltages,
  // motor powers and wire sizes that the rules need not name. Each of those
  // the job changed or removed, and that no rule visit above has shown, gets
  // a row of its own: they follow the target site, as relocated values do.
  // `shown` holds the visits whose rows were written.
  void ElectricalRows(const WalkedObject& object, const View& oldAttributes,
                      const View& newAttributes, const std::vector<Visit>& shown,
                      const ChangeSink& sink) {
    for (const char* name : kElectricalAttributes) {
      const auto visited = [&](const Visit& visit) { return SameNoCase(visit.key, name); };
      if (std::any_of(shown.begin(), shown.end(), visited)) continue;
      const Value old = ReadValue(oldAttributes.FindNoCase(name));
      if (!old.present) continue;
      const Value now = ReadValue(newAttributes.FindNoCase(name));
      if (now.present && SameValue(old, now)) continue;
      ChangeRow& row = m_row;
      Clear(row);
      SetValues(row, object.area, object.name, name, old, now);
      row.units = now.present && !now.units.empty() ? now.units : old.units;
      row.status = now.present ? ChangeStatus::Relocated : ChangeStatus::Deleted;
      // A power or voltage that changed units: the units column has the new
      // ones, so the old value says its own.
      if (now.present && !old.units.empty() && old.units != row.units) {
        row.note = "old value in " + old.units;
      }
      sink(row);
    }
  }

  View m_after;
  const std::string& m_rules;
  const JobSettings& m_settings;
  std::map<std::string, std::vector<Visit>> m_visitsOf;
  ChangeRow m_row;
  std::map<std::string, std::vector<std::string>> m_keys;
  mutable std::map<std::pair<std::string, std::string>, Rule> m_ruleOf;
};

// The project's streams, simulator case objects, raw materials and products
// have no rules sections: the job multiplies their flows and rates. Each
// value that changed gets a row, with no area.
class StreamRows {
 public:
  StreamRows(const View& before, const View& after, const ChangeSink& sink)
      : m_before(before), m_after(after), m_sink(sink) {}

  void All() {
    Objects("/streams", "", "");
    const View cases = m_before.FindNoCase("simulator_cases");
    for (std::size_t i = 0; cases.IsArray() && i < cases.Size(); ++i) {
      Objects("/simulator_cases/" + std::to_string(i) + "/objects",
              TextOf(cases[i].FindNoCase("name")) + " / ", "");
    }
    const View configurations = m_before.FindNoCase("configurations");
    for (std::size_t i = 0; configurations.IsArray() && i < configurations.Size(); ++i) {
      const View cls = configurations[i].FindNoCase("class");
      const long id = cls.GetType() == View::Type::Integer ? static_cast<long>(cls.Integer()) : 0;
      if (id != kRawMaterials && id != kProducts) continue;
      Objects("/configurations/" + std::to_string(i) + "/entries",
              id == kRawMaterials ? "raw material " : "product ", "");
    }
  }

 private:
  static constexpr long kRawMaterials = 1805;
  static constexpr long kProducts = 1905;

  void Objects(const std::string& pointer, const std::string& prefix, const std::string& area) {
    const View before = At(m_before, pointer);
    const View after = At(m_after, pointer);
    if (!before.IsArray() || !after.IsArray()) return;
    for (std::size_t i = 0; i < before.Size() && i < after.Size(); ++i) {
      const View old = before[i];
      const View now = after[i];
      const std::string shown = prefix + TextOf(old.FindNoCase("name"));
      const View oldAttributes = Attributes(old);
      const View newAttributes = Attributes(now);
      if (!newAttributes.IsObject()) continue;
      for (std::size_t m = 0; m < newAttributes.Size(); ++m) {
        const View value = newAttributes[m];
        const std::string_view key = value.Key();
        // A value the stream inherited is written to the stream itself.
        View was = oldAttributes.FindNoCase(key);
        if (!was.Exists()) was = old.FindNoCase("inherited").FindNoCase(key);
        const Value oldValue = ReadValue(was);
        const Value newValue = ReadValue(value);
        if (SameValue(oldValue, newValue)) continue;
        ChangeRow row;
        SetValues(row, area, shown, key, oldValue, newValue);
        row.units = newValue.units.empty() ? oldValue.units : newValue.units;
        row.currency = newValue.currency;
        row.status = oldValue.present ? ChangeStatus::Scaled : ChangeStatus::DefaultAdded;
        m_sink(row);
      }
    }
  }

  View m_before;
  View m_after;
  const ChangeSink& m_sink;
};

}  // namespace

void ChangeTally::Add(const ChangeRow& row) {
  ++byStatus[row.status];
  Counts& counts = byArea[row.area];
  counts.notReached += row.status == ChangeStatus::NotScaled;
  counts.scaled += row.status == ChangeStatus::Scaled;
  counts.relocated += row.status == ChangeStatus::Relocated;
  counts.held += row.status == ChangeStatus::HeldMin || row.status == ChangeStatus::HeldMax;
  counts.deleted += row.status == ChangeStatus::Deleted;
  if (row.status == ChangeStatus::NotScaled) notReached.push_back(row);
  if (row.status == ChangeStatus::HeldMin || row.status == ChangeStatus::HeldMax) {
    held.push_back(row);
  }
  if (!row.cost || row.currency.empty()) return;
  AddCost(row.area, row);
  AddCost("project", row);
}

void ChangeTally::AddCost(const std::string& area, const ChangeRow& row) {
  const auto [at, added] =
      m_totalAt.try_emplace(std::tuple(area, row.attribute, row.currency), totals.size());
  if (added) {
    totals.push_back(
        {area, row.attribute, row.currency, row.oldNumber.value_or(0), row.newNumber.value_or(0)});
    return;
  }
  totals[at->second].before += row.oldNumber.value_or(0);
  totals[at->second].after += row.newNumber.value_or(0);
}

const char* StatusName(ChangeStatus status) {
  switch (status) {
    case ChangeStatus::Scaled:
      return "scaled";
    case ChangeStatus::HeldMin:
      return "held-min";
    case ChangeStatus::HeldMax:
      return "held-max";
    case ChangeStatus::DefaultAdded:
      return "default-added";
    case ChangeStatus::Deleted:
      return "deleted";
    case ChangeStatus::Relocated:
      return "relocated";
    case ChangeStatus::Unchanged:
      return "unchanged";
    case ChangeStatus::NotScaled:
      break;
  }
  return "not-scaled";
}

void FindChanges(const View& before, const View& after, const std::string& rules,
                 const JobSettings& settings, const ChangeSink& sink) {
  Finder finder(after, rules, settings);
  WalkProject(before, rules, settings.factorOf, false,
              [&](const WalkedObject& object) { finder.Object(object, sink); });
  StreamRows(before, after, sink).All();
}

}  // namespace zecli
