// What a job changed, attribute by attribute, made from the decisions the
// module tells as it scales (ChangeRows, set as the context's observer).
// The module's reports stay as it writes them; this is told beside them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "batch_handoff.h"
#include "ze_scale.h"
#include "zebase.h"

namespace zecli {

enum class ChangeStatus {
  Scaled,        // the law changed the value
  HeldMin,       // the law gave less than the template's minimum, which was kept
  HeldMax,       // the law gave more than the template's maximum; the old value was kept
  DefaultAdded,  // the object had no value; the scaled template default was added
  Deleted,       // a "_delete_" rule removed it
  Relocated,     // factor 1: labour hours by the MM factor, costs given their currency
  Unchanged,     // visited, and the value is as it was
  Kept,          // the law's value could not be stored (it overflowed); the old value was kept
  NotScaled,     // a component that no rules section reaches
};

std::string_view StatusName(ChangeStatus status);

struct ChangeRow {
  std::string area;
  std::string object;  // the whole name
  std::string attribute;
  std::string oldValue;  // as the project file writes it; empty when absent
  std::string newValue;
  std::optional<double> oldNumber;
  std::optional<double> newNumber;
  std::string units;     // of the new value (of the old one when it was removed)
  std::string oldUnits;  // of the old value (of the new one when it was added)
  std::string currency;
  ChangeStatus status = ChangeStatus::Unchanged;
  std::optional<double> lawValue;  // held values: what the law gave
  std::optional<double> limit;     // held values: the limit that decided
  std::optional<double> exponent;  // the rule's
  std::string note;
  bool cost = false;  // a cost attribute, for the totals
};

// What the summary and the run record take from the rows, gathered as the
// rows are written (the table itself is not kept).
struct ChangeTally {
  struct Counts {
    int notReached = 0, scaled = 0, relocated = 0, held = 0, deleted = 0;
  };
  // Cost totals by area (and "project"), attribute and currency, in the
  // order first met.
  struct Total {
    std::string area, attribute, currency;
    double before = 0, after = 0;
  };
  std::map<std::string, Counts> byArea;
  std::map<ChangeStatus, int> byStatus;
  std::vector<Total> totals;
  std::vector<ChangeRow> notReached;  // the not-scaled rows
  std::vector<ChangeRow> held;        // the held-min and held-max rows

  void Add(const ChangeRow& row);

 private:
  // Adds the row's cost to the total of an area (or "project"), made when
  // first met; gives its place in `totals`.
  std::size_t AddCost(std::string_view area, const ChangeRow& row);
  // Orders the totals' keys as their texts, and finds one by views of its
  // texts (no strings made); every compiler compares the views alike.
  struct TotalKeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return Views(a) < Views(b);
    }
    template <typename Key>
    static std::tuple<std::string_view, std::string_view, std::string_view> Views(const Key& key) {
      return {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
    }
  };
  std::map<std::tuple<std::string, std::string, std::string>, std::size_t, TotalKeyLess> m_totalAt;
  // Where the counts of the last row's area and those of each status are
  // in the maps above, and the totals of the costs met in that area; a copy
  // of the tally finds them again.
  struct Places {
    Places() = default;
    Places(const Places&) {}
    Places& operator=(const Places&) {
      counts = nullptr;
      statusCounts.fill(nullptr);
      costs.clear();
      return *this;
    }
    Counts* counts = nullptr;
    std::string area;
    std::array<int*, static_cast<std::size_t>(ChangeStatus::NotScaled) + 1> statusCounts{};
    // A cost of the area: its attribute and currency, and where the area's
    // total and the project's are in `totals`. An area has a few.
    struct Cost {
      std::string attribute, currency;
      std::size_t area = 0, project = 0;
    };
    std::vector<Cost> costs;
  };
  Places m_places;
};

// A cost of the whole project in one currency before and after the job, and
// the part of it that the job visited; the rest is what it did not visit
// (areas without a factor, the own values of components no section
// reaches), left as it was. A visited value that no rule changes (a
// relocation leaves costs alone) is visited all the same.
struct ProjectCost {
  std::string attribute, currency;
  double before = 0, after = 0;
  double visitedBefore = 0, visitedAfter = 0;
  double left = 0;  // not visited, the same before and after
};

// Whether the totals add an attribute: the module's cost keys and the
// quoted cost, which it scales as a cost.
bool IsCostAttribute(std::string_view attribute);

// Costs in the order the totals show them: total cost, material cost,
// quoted cost, then any other by name; each by currency.
bool CostBefore(std::string_view attribute, std::string_view currency, std::string_view other,
                std::string_view otherCurrency);

// The cost attributes of every area, component, bulk, bulk entry and unit
// cost library entry of the project as loaded, by attribute and currency
// (the currency facet, else the units); those of the areas that `visited`
// says the job does not visit are also its part left as it was.
std::vector<ProjectCost> ProjectCosts(const CzeJsonValue& project,
                                      const std::function<bool(std::string_view area)>& visited);

// Once the job has run: adds to the part left as it was the own costs of
// the components no section reached (the tally's not-scaled rows, read in
// `project` as it is now, which the pass leaves as they were), makes the
// costs after the job from the rows' changes, and the visited part of
// both; puts them in the order above.
void AddVisitedCosts(const ChangeTally& tally, const CzeJsonValue& project,
                     std::vector<ProjectCost>& costs);

using ChangeSink = std::function<void(const ChangeRow&)>;

// The change table's rows made from the module's decisions, set on the
// context as its observer for the pass. An object's values get one row
// each, from the value before its first decision to the value after its
// last (its own section, the nozzle rules and the electrical conversions
// may each decide on it): first the values a rule or the quoted cost
// decided, in the order decided, then those only the electrical
// conversions changed or removed. A component no section reaches gets its
// not-scaled row before the rows of its nozzles. The rows of the streams,
// simulator case objects, raw materials and products, which a job by area
// scales after each area, come after every area's, one a value that
// changed. Card decisions make no rows.
class ChangeRows : public IzeScaleObserver {
 public:
  explicit ChangeRows(ChangeSink sink);
  ~ChangeRows() override;
  ChangeRows(const ChangeRows&) = delete;
  ChangeRows& operator=(const ChangeRows&) = delete;

  void Decided(const ZeDecision& decision) override;
  // Hands on the rows still held; called once, after the pass.
  void Finish();

 private:
  // Where a text is in its object's texts (Held::texts).
  struct Span {
    std::size_t at = 0, size = 0;
  };
  // A value as the table shows it, kept beyond the decision: a number is
  // written as the project file writes it when its row is made.
  struct Value {
    bool present = false;
    bool isText = false;  // `text` is the value; otherwise the number is
    Span text;
    std::optional<double> number;
    Span units;
    Span currency;
  };
  // What the decisions of one object told of one of its values.
  struct Entry {
    Span attribute;
    Value before, after;
    ZeDecisionStatus status = ZeDecisionStatus::kUnchanged;
    bool rule = false;      // a rule or the quoted cost decided on it, not only a conversion
    std::size_t order = 0;  // of its first rule decision, else of its first decision
    std::optional<double> lawValue, limit, exponent;
    bool cost = false;
    Span note;
    bool taken = false;  // a decision was taken in
  };
  // The entries of the object at hand, or of a stream or rate, and the
  // texts they keep, one after another. The entries past `used` and the
  // texts' room are kept from one object to the next.
  struct Held {
    std::vector<Entry> entries;
    std::size_t used = 0;
    std::size_t decided = 0;  // decisions taken in
    std::string texts;

    std::string_view Text(Span span) const { return {texts.data() + span.at, span.size}; }
    Span Put(std::string_view text) {
      const Span span{texts.size(), text.size()};
      if (!text.empty()) texts.append(text);
      return span;
    }
    void Clear() {
      used = 0;
      decided = 0;
      texts.clear();
    }
  };

  static void Copy(const ZeDecisionValue& from, Value& to, Held& held);
  static bool Same(const Held& held, const Value& a, const Value& b);
  static void PutValue(const Held& held, const Value& value, std::string& text);
  static Entry& EntryOf(Held& held, std::string_view attribute, bool rule);
  static void Take(Held& held, Entry& entry, const ZeDecision& decision);
  void Flush();
  void RuleRow(const Held& held, const Entry& entry);
  void ConversionRow(const Held& held, const Entry& entry);
  void StreamRows();
  void Start(ChangeRow& row, const Held& held, const Entry& entry);
  void Send(ChangeRow& row);

  ChangeSink m_sink;
  std::string m_area, m_object;  // of the object at hand
  Held m_values;
  // The streams' and rates' values by object, in the order first decided.
  std::vector<std::pair<std::string, Held>> m_streams;
  std::vector<std::size_t> m_order;  // of the entries of the object at hand, as their rows go
  ChangeRow m_row;
  bool m_finished = false;
};

// Hands the module's decisions to another observer (a ChangeRows) on a
// thread of its own, a batch at a time and in the order decided, so that
// the module's pass goes on meanwhile. Everything the other observer does
// (its sink too) runs on that thread until Finish returns, and so does
// `finish` (the rows' own Finish), after the last decision. Without a
// thread (one CPU, or none can be started) it is not to be set: Threaded()
// says.
class DecisionRelay : public IzeScaleObserver {
 public:
  explicit DecisionRelay(IzeScaleObserver& to, std::function<void()> finish = {});
  ~DecisionRelay() override;
  DecisionRelay(const DecisionRelay&) = delete;
  DecisionRelay& operator=(const DecisionRelay&) = delete;

  bool Threaded() const { return m_handoff.Threaded(); }
  // What the rows threw on the relay's thread is thrown here, at the next
  // batch: the pass then ends where it is.
  void Decided(const ZeDecision& decision) override;
  // Hands on what is left, has `finish` called after it and waits until
  // both are done; what they threw is thrown here.
  void Finish();

 private:
  // A decision kept in its batch, in two cache lines rather than the five
  // of a ZeDecision: its numbers and flags, and its texts by their sizes,
  // one after another in the batch's texts (an object's names, which its
  // decisions repeat, may be the decision before's).
  struct Kept {
    enum Text {
      kArea,
      kComponent,
      kName,
      kAttribute,
      kNote,
      kBeforeText,
      kBeforeUnits,
      kBeforeCurrency,
      kAfterText,
      kAfterUnits,
      kAfterCurrency,
      kTexts
    };
    const char* names = nullptr;  // the area's, the component's and the name's
    const char* texts = nullptr;  // the rest, from the attribute on
    double beforeNumber = 0, afterNumber = 0, lawValue = 0, limit = 0, exponent = 0;
    std::uint32_t sizes[kTexts] = {};
    ZeDecisionStatus status = ZeDecisionStatus::kUnchanged;
    ZeObjectKind kind = ZeObjectKind::kComponent;
    std::uint16_t flags = 0;
  };
  // Decisions kept, with their texts in the batch: the texts never move
  // while the batch lives.
  struct Batch {
    std::vector<Kept> decisions;  // those past `count` keep their room
    std::size_t count = 0;
    bool last = false;  // `finish` is called once it is taken
    bool empty() const { return count == 0 && !last; }
    void clear() {
      count = 0;
      last = false;
      m_chunk = 0;
      m_used = 0;
    }
    // Keeps a copy of the decision and its texts: room for all of them is
    // made at once, and each is copied in without a check of its own.
    void Take(const ZeDecision& from);
    // The decision as it was told, its views into the batch.
    static ZeDecision View(const Kept& kept);

   private:
    char* Put(char* to, std::string_view text) {
      if (!text.empty()) std::memcpy(to, text.data(), text.size());
      return to + text.size();
    }
    // Room for `size` bytes more in the chunk in use, else in the next one;
    // where they go.
    char* Room(std::size_t size);

    // The texts of the decisions, one after another, in chunks that are
    // never moved nor grown. The chunks are kept from batch to batch.
    struct Chunk {
      std::unique_ptr<char[]> bytes;
      std::size_t size = 0;
    };
    std::vector<Chunk> m_chunks;
    std::size_t m_chunk = 0;  // in use
    std::size_t m_used = 0;   // of the chunk in use
  };

  IzeScaleObserver& m_to;
  std::function<void()> m_finish;
  BatchHandoff<Batch> m_handoff;  // last: its thread uses the rest
};

}  // namespace zecli
