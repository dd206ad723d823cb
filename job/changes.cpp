#include "changes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "key_class.h"
#include "project_walk.h"
#include "textnum32.h"
#include "values.h"

namespace zecli {

namespace {

bool IsStreamOrRate(ZeObjectKind kind) {
  return kind == ZeObjectKind::kStream || kind == ZeObjectKind::kSimulatorObject ||
         kind == ZeObjectKind::kRawMaterial || kind == ZeObjectKind::kProduct;
}

// How the table names a stream or rate: raw materials and products by their
// configuration.
std::string_view StreamPrefix(ZeObjectKind kind) {
  switch (kind) {
    case ZeObjectKind::kRawMaterial:
      return "raw material ";
    case ZeObjectKind::kProduct:
      return "product ";
    default:
      return "";
  }
}

}  // namespace

ChangeRows::ChangeRows(ChangeSink sink) : m_sink(std::move(sink)) {}

ChangeRows::~ChangeRows() = default;

void ChangeRows::Copy(const ZeDecisionValue& from, Value& to, Held& held) {
  to.present = from.present;
  to.number.reset();
  to.isText = from.present && (!from.text.empty() || !from.hasNumber);
  to.text = held.Put(to.isText ? from.text : std::string_view());
  if (from.present && from.hasNumber) to.number = from.number;
  to.units = held.Put(from.units);
  to.currency = held.Put(from.currency);
}

// A number is shown as the project file writes it; a text as it is.
void ChangeRows::PutValue(const Held& held, const Value& value, std::string& text) {
  if (!value.present || value.isText) {
    text.assign(held.Text(value.text));
    return;
  }
  char number[64];
  text.assign(number, ExactNumber(*value.number, number));
}

// Whether the two read the same, with their units: a number as the file
// writes it, which tells -0 from 0 and every NaN alike.
bool ChangeRows::Same(const Held& held, const Value& a, const Value& b) {
  if (a.present != b.present || a.isText != b.isText || held.Text(a.units) != held.Text(b.units)) {
    return false;
  }
  if (!a.present) return true;
  if (a.isText) return held.Text(a.text) == held.Text(b.text);
  const double x = *a.number;
  const double y = *b.number;
  return (x == y && std::signbit(x) == std::signbit(y)) || (std::isnan(x) && std::isnan(y));
}

ChangeRows::Entry& ChangeRows::EntryOf(Held& held, std::string_view attribute, bool rule) {
  const std::size_t order = held.decided++;
  for (std::size_t i = 0; i < held.used; ++i) {
    Entry& entry = held.entries[i];
    if (!text_equal_nocase(held.Text(entry.attribute), attribute)) continue;
    if (rule && !entry.rule) {
      entry.rule = true;
      entry.order = order;
    }
    return entry;
  }
  if (held.used == held.entries.size()) held.entries.emplace_back();
  Entry& entry = held.entries[held.used++];
  entry.attribute = held.Put(attribute);
  entry.status = ZeDecisionStatus::kUnchanged;
  entry.rule = rule;
  entry.order = order;
  entry.lawValue.reset();
  entry.limit.reset();
  entry.exponent.reset();
  entry.cost = false;
  entry.note = Span();
  entry.taken = false;
  return entry;
}

// The entry keeps the value before its first decision and takes the rest
// from the last.
void ChangeRows::Take(Held& held, Entry& entry, const ZeDecision& decision) {
  // A conversion that left a value the rules decided on as it was says
  // nothing more of it.
  if (entry.rule && decision.conversion && decision.status == ZeDecisionStatus::kUnchanged) return;
  const bool first = !entry.taken;
  if (first) Copy(decision.before, entry.before, held);
  entry.taken = true;
  Copy(decision.after, entry.after, held);
  entry.cost = entry.cost || decision.cost;
  // A later decision that left the value as it was (a cost's currency unit
  // written again with the text an earlier cost gave it) says nothing more.
  if (!first && decision.status == ZeDecisionStatus::kUnchanged) return;
  if (!decision.conversion || !entry.rule) entry.status = decision.status;
  entry.lawValue.reset();
  entry.limit.reset();
  if (decision.hasLaw) entry.lawValue = decision.lawValue;
  if (decision.hasLimit) entry.limit = decision.limit;
  if (decision.hasExponent) entry.exponent = decision.exponent;
  entry.note = held.Put(decision.note);
}

void ChangeRows::Decided(const ZeDecision& decision) {
  if (decision.kind == ZeObjectKind::kCardList) return;
  if (IsStreamOrRate(decision.kind)) {
    std::string name(StreamPrefix(decision.kind));
    name += decision.name;
    auto found = std::find_if(m_streams.begin(), m_streams.end(),
                              [&](const auto& held) { return held.first == name; });
    if (found == m_streams.end()) found = m_streams.insert(m_streams.end(), {name, Held()});
    Held& held = found->second;
    Take(held, EntryOf(held, decision.attribute, true), decision);
    return;
  }
  // The nozzle rules work on the component's own values: one object.
  if (decision.area != m_area || decision.name != m_object) {
    Flush();
    m_area.assign(decision.area);
    m_object.assign(decision.name);
  }
  if (decision.status == ZeDecisionStatus::kNotScaled) {
    Flush();
    ChangeRow& row = m_row;
    row = ChangeRow();
    row.area = m_area;
    row.object = m_object;
    row.status = ChangeStatus::NotScaled;
    row.note.assign(decision.note);
    m_sink(row);
    return;
  }
  Take(m_values, EntryOf(m_values, decision.attribute, !decision.conversion), decision);
}

void ChangeRows::Start(ChangeRow& row, const Held& held, const Entry& entry) {
  row.attribute = held.Text(entry.attribute);
  PutValue(held, entry.before, row.oldValue);
  PutValue(held, entry.after, row.newValue);
  row.oldNumber = entry.before.number;
  row.newNumber = entry.after.number;
  row.units.clear();
  row.oldUnits = held.Text(entry.before.units);
  row.currency.clear();
  row.status = ChangeStatus::Unchanged;
  row.lawValue.reset();
  row.limit.reset();
  row.exponent = entry.exponent;
  row.note.clear();
  row.cost = false;
}

// Each row says the units of both its values: a value added or removed has
// those of the other (a power or a voltage the conversions changed has two).
void ChangeRows::Send(ChangeRow& row) {
  if (row.oldUnits.empty()) row.oldUnits = row.units;
  if (row.units.empty()) row.units = row.oldUnits;
  m_sink(row);
}

void ChangeRows::RuleRow(const Held& held, const Entry& entry) {
  const Value& old = entry.before;
  const Value& now = entry.after;
  if (!old.present && !now.present) return;
  ChangeRow& row = m_row;
  Start(row, held, entry);
  const Value& shown = now.present ? now : old;
  row.units = held.Text(shown.units.size != 0 ? shown.units : old.units);
  row.cost = entry.cost;
  row.note = held.Text(entry.note);
  row.currency = held.Text(shown.currency.size != 0 ? shown.currency : old.currency);
  if (row.currency.empty() && row.cost) row.currency = row.units;
  if (!old.present) {
    row.status = ChangeStatus::DefaultAdded;
  } else if (!now.present) {
    row.status = ChangeStatus::Deleted;
  } else {
    switch (entry.status) {
      case ZeDecisionStatus::kRelocated:
        row.status = ChangeStatus::Relocated;
        break;
      case ZeDecisionStatus::kHeldMin:
      case ZeDecisionStatus::kHeldMax:
        row.status = entry.status == ZeDecisionStatus::kHeldMin ? ChangeStatus::HeldMin
                                                                : ChangeStatus::HeldMax;
        row.lawValue = entry.lawValue;
        row.limit = entry.limit;
        break;
      case ZeDecisionStatus::kKept:
        row.status = ChangeStatus::Kept;
        break;
      default:
        row.status = Same(held, old, now) ? ChangeStatus::Unchanged : ChangeStatus::Scaled;
        break;
    }
  }
  Send(row);
}

// A value that only the electrical conversions changed or removed: it
// follows the target site, as relocated values do.
void ChangeRows::ConversionRow(const Held& held, const Entry& entry) {
  const Value& old = entry.before;
  const Value& now = entry.after;
  if (!old.present || (now.present && Same(held, old, now))) return;
  ChangeRow& row = m_row;
  Start(row, held, entry);
  row.units = held.Text(now.present && now.units.size != 0 ? now.units : old.units);
  row.status = now.present ? ChangeStatus::Relocated : ChangeStatus::Deleted;
  Send(row);
}

void ChangeRows::Flush() {
  const std::vector<Entry>& entries = m_values.entries;
  if (m_values.used == 0) return;
  // Mostly in that order already: the entries are made as they are decided.
  m_order.resize(m_values.used);
  for (std::size_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
  const auto before = [&](std::size_t a, std::size_t b) {
    const Entry& x = entries[a];
    const Entry& y = entries[b];
    return x.rule != y.rule ? x.rule : x.order < y.order;
  };
  if (!std::is_sorted(m_order.begin(), m_order.end(), before)) {
    std::stable_sort(m_order.begin(), m_order.end(), before);
  }
  m_row.area = m_area;
  m_row.object = m_object;
  for (const std::size_t at : m_order) {
    const Entry& entry = entries[at];
    if (entry.rule) {
      RuleRow(m_values, entry);
    } else {
      ConversionRow(m_values, entry);
    }
  }
  m_values.Clear();
}

// One row a value that changed, with no area.
void ChangeRows::StreamRows() {
  for (const auto& [name, held] : m_streams) {
    for (std::size_t i = 0; i < held.used; ++i) {
      const Entry& entry = held.entries[i];
      const Value& old = entry.before;
      const Value& now = entry.after;
      if (Same(held, old, now)) continue;
      ChangeRow& row = m_row;
      row.area.clear();
      row.object = name;
      Start(row, held, entry);
      row.units = held.Text(now.units.size == 0 ? old.units : now.units);
      row.currency = held.Text(now.currency);
      row.status = old.present ? ChangeStatus::Scaled : ChangeStatus::DefaultAdded;
      Send(row);
    }
  }
  m_streams.clear();
}

void ChangeRows::Finish() {
  if (m_finished) return;
  m_finished = true;
  Flush();
  StreamRows();
}

namespace {

// Decisions handed to the relay's thread at once, and how many batches may
// wait for it (some 3 MB at most): enough that the pass goes on while the
// rows' thread catches up after a slow stretch (it was not given a CPU for a
// while, or its writers held it back), and that it is woken once in 8
// batches at most.
constexpr std::size_t kRelayBatch = 1024;
constexpr std::size_t kRelayAhead = 16;
// The least room made at once for a batch's texts.
constexpr std::size_t kRelayChunk = std::size_t{64} << 10;

}  // namespace

char* DecisionRelay::Batch::Room(std::size_t size) {
  if (m_chunk >= m_chunks.size() || m_chunks[m_chunk].size - m_used < size) {
    if (m_used != 0) {
      ++m_chunk;
      m_used = 0;
    }
    if (m_chunk >= m_chunks.size() || m_chunks[m_chunk].size < size) {
      // A chunk kept from before that is too small for these texts gives way.
      const std::size_t room = std::max(size, kRelayChunk);
      Chunk chunk{std::unique_ptr<char[]>(new char[room]), room};
      if (m_chunk < m_chunks.size()) {
        m_chunks[m_chunk] = std::move(chunk);
      } else {
        m_chunks.push_back(std::move(chunk));
      }
    }
  }
  char* at = m_chunks[m_chunk].bytes.get() + m_used;
  m_used += size;
  return at;
}

namespace {

// The flags of a kept decision.
enum : std::uint16_t {
  kBeforePresent = 1 << 0,
  kBeforeHasNumber = 1 << 1,
  kAfterPresent = 1 << 2,
  kAfterHasNumber = 1 << 3,
  kHasLaw = 1 << 4,
  kHasLimit = 1 << 5,
  kHasExponent = 1 << 6,
  kCost = 1 << 7,
  kConversion = 1 << 8,
};

}  // namespace

void DecisionRelay::Batch::Take(const ZeDecision& from) {
  if (count == decisions.size()) decisions.emplace_back();
  Kept& kept = decisions[count++];
  const Kept* previous = count > 1 ? &decisions[count - 2] : nullptr;
  const std::string_view texts[Kept::kTexts] = {
      from.area,       from.component,   from.name,          from.attribute,
      from.note,       from.before.text, from.before.units,  from.before.currency,
      from.after.text, from.after.units, from.after.currency};
  std::size_t size = 0;
  for (int i = 0; i < Kept::kTexts; ++i) {
    kept.sizes[i] = static_cast<std::uint32_t>(texts[i].size());
    size += texts[i].size();
  }
  // The decisions of an object follow one another: its names are kept once.
  bool sameNames = previous != nullptr;
  const char* previousName = previous ? previous->names : nullptr;
  for (int i = Kept::kArea; sameNames && i < Kept::kAttribute; ++i) {
    sameNames = previous->sizes[i] == kept.sizes[i] &&
                std::string_view(previousName, kept.sizes[i]) == texts[i];
    previousName += kept.sizes[i];
  }
  if (sameNames)
    size -= texts[Kept::kArea].size() + texts[Kept::kComponent].size() + texts[Kept::kName].size();
  char* to = Room(size);
  if (sameNames) {
    kept.names = previous->names;
  } else {
    kept.names = to;
    for (int i = Kept::kArea; i < Kept::kAttribute; ++i) to = Put(to, texts[i]);
  }
  kept.texts = to;
  for (int i = Kept::kAttribute; i < Kept::kTexts; ++i) to = Put(to, texts[i]);
  kept.beforeNumber = from.before.number;
  kept.afterNumber = from.after.number;
  kept.lawValue = from.lawValue;
  kept.limit = from.limit;
  kept.exponent = from.exponent;
  kept.status = from.status;
  kept.kind = from.kind;
  kept.flags = static_cast<std::uint16_t>(
      (from.before.present ? kBeforePresent : 0) | (from.before.hasNumber ? kBeforeHasNumber : 0) |
      (from.after.present ? kAfterPresent : 0) | (from.after.hasNumber ? kAfterHasNumber : 0) |
      (from.hasLaw ? kHasLaw : 0) | (from.hasLimit ? kHasLimit : 0) |
      (from.hasExponent ? kHasExponent : 0) | (from.cost ? kCost : 0) |
      (from.conversion ? kConversion : 0));
}

ZeDecision DecisionRelay::Batch::View(const Kept& kept) {
  const char* at = kept.names;
  const auto next = [&](int text) {
    const std::string_view view(at, kept.sizes[text]);
    at += kept.sizes[text];
    return view;
  };
  ZeDecision view;
  view.status = kept.status;
  view.kind = kept.kind;
  view.area = next(Kept::kArea);
  view.component = next(Kept::kComponent);
  view.name = next(Kept::kName);
  at = kept.texts;
  view.attribute = next(Kept::kAttribute);
  view.note = next(Kept::kNote);
  view.before.text = next(Kept::kBeforeText);
  view.before.units = next(Kept::kBeforeUnits);
  view.before.currency = next(Kept::kBeforeCurrency);
  view.after.text = next(Kept::kAfterText);
  view.after.units = next(Kept::kAfterUnits);
  view.after.currency = next(Kept::kAfterCurrency);
  view.before.present = kept.flags & kBeforePresent;
  view.before.hasNumber = kept.flags & kBeforeHasNumber;
  view.before.number = kept.beforeNumber;
  view.after.present = kept.flags & kAfterPresent;
  view.after.hasNumber = kept.flags & kAfterHasNumber;
  view.after.number = kept.afterNumber;
  view.hasLaw = kept.flags & kHasLaw;
  view.lawValue = kept.lawValue;
  view.hasLimit = kept.flags & kHasLimit;
  view.limit = kept.limit;
  view.hasExponent = kept.flags & kHasExponent;
  view.exponent = kept.exponent;
  view.cost = kept.flags & kCost;
  view.conversion = kept.flags & kConversion;
  return view;
}

DecisionRelay::DecisionRelay(IzeScaleObserver& to, std::function<void()> finish)
    : m_to(to), m_finish(std::move(finish)), m_handoff(kRelayAhead, [this](const Batch& batch) {
        for (std::size_t i = 0; i < batch.count; ++i) m_to.Decided(Batch::View(batch.decisions[i]));
        if (batch.last && m_finish) m_finish();
      }) {
  // Without a thread the caller sets the other observer itself.
  m_handoff.Start();
}

DecisionRelay::~DecisionRelay() = default;

void DecisionRelay::Decided(const ZeDecision& decision) {
  Batch& batch = m_handoff.Filling();
  batch.Take(decision);
  if (batch.count == kRelayBatch) {
    m_handoff.Hand();
    // The rows threw: the pass ends here, with their fault.
    if (m_handoff.Stopped()) m_handoff.Finish();
  }
}

void DecisionRelay::Finish() {
  if (m_handoff.Threaded()) m_handoff.Filling().last = true;
  m_handoff.Finish();
}

void ChangeTally::Add(const ChangeRow& row) {
  // Rows come area by area: the counts of the last area are kept at hand.
  if (!m_places.counts || row.area != m_places.area) {
    m_places.counts = &byArea[row.area];
    m_places.area = row.area;
    m_places.costs.clear();
  }
  int*& statusCount = m_places.statusCounts[static_cast<std::size_t>(row.status)];
  if (!statusCount) statusCount = &byStatus[row.status];
  ++*statusCount;
  Counts& counts = *m_places.counts;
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
  auto cost = std::find_if(m_places.costs.begin(), m_places.costs.end(), [&](const auto& cost) {
    return cost.attribute == row.attribute && cost.currency == row.currency;
  });
  if (cost != m_places.costs.end()) {
    for (const std::size_t at : {cost->area, cost->project}) {
      totals[at].before += row.oldNumber.value_or(0);
      totals[at].after += row.newNumber.value_or(0);
    }
    return;
  }
  // The area's total first, so that the totals keep the order first met.
  const std::size_t area = AddCost(row.area, row);
  m_places.costs.push_back({row.attribute, row.currency, area, AddCost("project", row)});
}

std::size_t ChangeTally::AddCost(std::string_view area, const ChangeRow& row) {
  const auto key =
      std::tuple(area, std::string_view(row.attribute), std::string_view(row.currency));
  auto at = m_totalAt.find(key);
  if (at == m_totalAt.end()) {
    at =
        m_totalAt.emplace(std::tuple(std::string(area), row.attribute, row.currency), totals.size())
            .first;
    totals.push_back({std::string(area), row.attribute, row.currency, row.oldNumber.value_or(0),
                      row.newNumber.value_or(0)});
    return at->second;
  }
  totals[at->second].before += row.oldNumber.value_or(0);
  totals[at->second].after += row.newNumber.value_or(0);
  return at->second;
}

bool IsCostAttribute(std::string_view attribute) {
  return zescale::ClassifyKey(attribute) == zescale::KeyClass::kCost ||
         text_equal_nocase(attribute, "CpQuotedCost");
}

namespace {

int CostRank(std::string_view attribute) {
  const std::string_view first[] = {"CpTotalCost", "CpMaterialCost", "CpQuotedCost"};
  for (std::size_t i = 0; i < std::size(first); ++i) {
    if (text_equal_nocase(attribute, first[i])) return static_cast<int>(i);
  }
  return static_cast<int>(std::size(first));
}

ProjectCost& CostOf(std::vector<ProjectCost>& costs, std::string_view attribute,
                    std::string_view currency) {
  auto at = std::find_if(costs.begin(), costs.end(), [&](const ProjectCost& cost) {
    return cost.attribute == attribute && cost.currency == currency;
  });
  if (at == costs.end()) {
    at = costs.insert(costs.end(),
                      ProjectCost{std::string(attribute), std::string(currency), 0, 0, 0, 0, 0});
  }
  return *at;
}

// Whether an attribute of the model is a cost, told once for each text of
// its name: the model keeps one text for each spelling of a member name,
// where it stays while the project is open, so a name met again is known by
// where its text is (a name at a place not met before is classified).
class CostNames {
 public:
  bool IsCost(std::string_view name) {
    Slot& slot = m_slots[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % kSlots];
    if (slot.data != name.data() || slot.size != name.size()) {
      slot = {name.data(), name.size(), IsCostAttribute(name)};
    }
    return slot.cost;
  }

 private:
  struct Slot {
    const char* data = nullptr;
    std::size_t size = 0;
    bool cost = false;
  };
  static constexpr std::size_t kSlots = 64;
  Slot m_slots[kSlots];
};

// The members of a cost attribute's number object that the totals read.
constexpr std::array<std::string_view, 3> kCostMembers = {"value", "currency", "units"};

// Calls `take(attribute, currency, number)` for each cost among `object`'s
// own attributes, in their order.
template <typename Take>
void ForEachOwnCost(const CzeJsonValue& object, CostNames& names, const Take& take) {
  const CzeJsonValue attributes = object.Find("attributes");
  // Every test of a view reads its value anew: its kind and size once.
  const std::size_t count = attributes.IsObject() ? attributes.Size() : 0;
  for (std::size_t j = 0; j < count; ++j) {
    const CzeJsonValue value = attributes[j];
    if (!names.IsCost(value.Key()) || !value.IsObject()) continue;
    const auto [member, currencyMember, unitsMember] = value.FindEach(kCostMembers);
    const std::optional<double> number = member.NumberValue();
    std::string_view currency = currencyMember.Text();
    if (currency.empty()) currency = unitsMember.Text();
    if (!number || currency.empty()) continue;
    take(value.Key(), currency, *number);
  }
}

// Adds the costs of `object`'s own attributes to `field` of each.
void AddOwnCosts(const CzeJsonValue& object, CostNames& names, std::vector<ProjectCost>& costs,
                 double ProjectCost::*field) {
  ForEachOwnCost(object, names,
                 [&](std::string_view attribute, std::string_view currency, double number) {
                   CostOf(costs, attribute, currency).*field += number;
                 });
}

// The costs one part of the project holds, in the order of a walk of the
// whole: each cost met names its attribute and currency by number, in the
// order the part first met them. The texts are the model's, which nothing
// changes while the costs are read.
struct PartCosts {
  std::vector<std::pair<std::string_view, std::string_view>> keys;
  std::vector<std::pair<std::uint32_t, double>> numbers;
  CostNames names;

  void Add(std::string_view attribute, std::string_view currency, double number) {
    std::size_t key = 0;
    while (key < keys.size() && (keys[key].first != attribute || keys[key].second != currency)) {
      ++key;
    }
    if (key == keys.size()) keys.emplace_back(attribute, currency);
    numbers.emplace_back(static_cast<std::uint32_t>(key), number);
  }
};

// Reads the costs of `object`'s attributes, and of the objects in its arrays.
void ReadCosts(const CzeJsonValue& object, PartCosts& part) {
  if (!object.IsObject()) return;
  ForEachOwnCost(object, part.names,
                 [&part](std::string_view attribute, std::string_view currency, double number) {
                   part.Add(attribute, currency, number);
                 });
  const std::size_t members = object.Size();
  for (std::size_t i = 0; i < members; ++i) {
    const CzeJsonValue member = object[i];
    if (!member.IsArray()) continue;
    const std::size_t items = member.Size();
    for (std::size_t j = 0; j < items; ++j) ReadCosts(member[j], part);
  }
}

// A part of the walk of the costs: the objects [first, last) of the array
// at position `member` of the area at position `area`, or the area's own
// attributes (`own`).
struct CostPart {
  std::size_t area = 0;
  bool own = false;
  std::size_t member = 0;
  std::size_t first = 0;
  std::size_t last = 0;
};

// Objects of an area's array that a part takes.
constexpr std::size_t kCostPartObjects = 256;
// Threads that read parts besides the calling one.
constexpr unsigned kMostCostHelpers = 3;

}  // namespace

bool CostBefore(std::string_view attribute, std::string_view currency, std::string_view other,
                std::string_view otherCurrency) {
  const int rank = CostRank(attribute);
  const int otherRank = CostRank(other);
  if (rank != otherRank) return rank < otherRank;
  if (attribute != other) return attribute < other;
  return currency < otherCurrency;
}

std::vector<ProjectCost> ProjectCosts(const CzeJsonValue& project,
                                      const std::function<bool(std::string_view area)>& visited) {
  // The parts are read on several threads; their numbers are then added up
  // in the order of one walk, so that each total is the same sum, to the
  // last bit, however the parts were read.
  std::vector<CostPart> parts;
  std::vector<bool> left;  // of each area: not visited, its costs left as they were
  const CzeJsonValue areas = project.Find("areas");
  const std::size_t areaCount = areas.IsArray() ? areas.Size() : 0;
  for (std::size_t a = 0; a < areaCount; ++a) {
    const CzeJsonValue area = areas[a];
    left.push_back(!visited(area.Find("name").Text()));
    if (!area.IsObject()) continue;
    parts.push_back({a, true, 0, 0, 0});
    const std::size_t members = area.Size();
    for (std::size_t m = 0; m < members; ++m) {
      const CzeJsonValue member = area[m];
      if (!member.IsArray()) continue;
      const std::size_t items = member.Size();
      for (std::size_t first = 0; first < items; first += kCostPartObjects) {
        parts.push_back({a, false, m, first, std::min(items, first + kCostPartObjects)});
      }
    }
  }
  std::vector<PartCosts> read(parts.size());
  threads_each_part(parts.size(), kMostCostHelpers, [&](std::size_t p) {
    const CostPart& part = parts[p];
    const CzeJsonValue mine = project;  // a view keeps what it read last: each part reads its own
    const CzeJsonValue area = mine.Find("areas")[part.area];
    if (part.own) {
      ForEachOwnCost(area, read[p].names,
                     [&](std::string_view attribute, std::string_view currency, double number) {
                       read[p].Add(attribute, currency, number);
                     });
      return;
    }
    const CzeJsonValue member = area[part.member];
    for (std::size_t j = part.first; j < part.last; ++j) ReadCosts(member[j], read[p]);
  });
  std::vector<ProjectCost> costs;
  std::vector<std::size_t> at;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    at.clear();
    for (const auto& [attribute, currency] : read[p].keys) {
      at.push_back(static_cast<std::size_t>(&CostOf(costs, attribute, currency) - costs.data()));
    }
    const bool leftAsItWas = left[parts[p].area];
    for (const auto& [key, number] : read[p].numbers) {
      ProjectCost& cost = costs[at[key]];
      cost.before += number;
      if (leftAsItWas) cost.left += number;
    }
  }
  return costs;
}

void AddVisitedCosts(const ChangeTally& tally, const CzeJsonValue& project,
                     std::vector<ProjectCost>& costs) {
  if (!tally.notReached.empty()) {
    // The components no section reached, by area and name; a name given
    // twice in an area counts as often as its rows, for its first
    // components in project order. The components are looked up in parts
    // on several threads, then taken in order.
    using Names = std::unordered_map<std::string_view, int>;
    std::unordered_map<std::string_view, Names> unreached;  // by area, then by name
    for (const auto& row : tally.notReached) ++unreached[row.area][row.object];
    struct Part {
      std::size_t area = 0;
      std::size_t first = 0;
      std::size_t last = 0;
      Names* names = nullptr;                           // of the area
      std::vector<std::pair<std::size_t, int*>> found;  // component, and its count
    };
    std::vector<Part> parts;
    const CzeJsonValue areas = project.Find("areas");
    const std::size_t areaCount = areas.IsArray() ? areas.Size() : 0;
    for (std::size_t a = 0; a < areaCount; ++a) {
      // Only the components of an area that has such rows are looked up.
      const CzeJsonValue area = areas[a];
      const auto names = unreached.find(area.Find("name").Text());
      if (names == unreached.end()) continue;
      const CzeJsonValue components = area.Find("components");
      const std::size_t count = components.IsArray() ? components.Size() : 0;
      for (std::size_t first = 0; first < count; first += kCostPartObjects) {
        parts.push_back({a, first, std::min(count, first + kCostPartObjects), &names->second, {}});
      }
    }
    threads_each_part(parts.size(), kMostCostHelpers, [&](std::size_t p) {
      Part& part = parts[p];
      const CzeJsonValue mine = project;
      const CzeJsonValue components = mine.Find("areas")[part.area].Find("components");
      for (std::size_t c = part.first; c < part.last; ++c) {
        const auto found = part.names->find(components[c].Find("name").Text());
        if (found != part.names->end()) part.found.emplace_back(c, &found->second);
      }
    });
    CostNames names;
    for (const Part& part : parts) {
      const CzeJsonValue components = areas[part.area].Find("components");
      for (const auto& [c, left] : part.found) {
        if (*left == 0) continue;
        --*left;
        AddOwnCosts(components[c], names, costs, &ProjectCost::left);
      }
    }
  }
  // Only the values the rows hold changed: the rest is as it was.
  std::vector<std::pair<double, double>> rows(costs.size());
  for (const auto& total : tally.totals) {
    if (total.area != "project") continue;
    ProjectCost& cost = CostOf(costs, total.attribute, total.currency);
    rows.resize(costs.size());
    rows[static_cast<std::size_t>(&cost - costs.data())] = {total.before, total.after};
  }
  for (std::size_t i = 0; i < costs.size(); ++i) {
    ProjectCost& cost = costs[i];
    cost.after = cost.before - rows[i].first + rows[i].second;
    cost.visitedBefore = cost.before - cost.left;
    cost.visitedAfter = cost.after - cost.left;
  }
  std::sort(costs.begin(), costs.end(), [](const ProjectCost& a, const ProjectCost& b) {
    return CostBefore(a.attribute, a.currency, b.attribute, b.currency);
  });
}

std::string_view StatusName(ChangeStatus status) {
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
    case ChangeStatus::Kept:
      return "kept";
    case ChangeStatus::NotScaled:
      break;
  }
  return "not-scaled";
}

}  // namespace zecli
