// ze_scale: changes the capacity of an estimating project.
//
// A host builds one CzeScale for one scaling job, optionally sets the
// wire-size input units, checks IsValid, calls one of the two Scale entry
// points, may call ShowScalingErrors, and destroys the object. Everything
// runs on the caller's thread; the module-wide progress and pipe-standard
// values are shared by all contexts of the process, so only one context may
// scale at a time. No method throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "zeapi.h"

#define ZE_SCALE_API __attribute__((visibility("default")))

namespace zescale {
class RulesCache;
}

// A factor per area for the second Scale entry point, filled by the caller.
// A percent p gives the factor p / 100.
struct KORVAN_ANALYZER {
  struct Area {
    char szName[512];
    std::int32_t nPercent;
  };
  char szLeading[512];  // other data of the record, not read by the module
  Area aAreas[300];
  std::int32_t nCount;  // entries in use, from the first; at most 300
};

// The limits of card fields: a keyed data file whose sections are card
// kinds ("NB32") and whose keys are fields ("diameter", "length"). A key's
// value is a list text of eight items, four for "I-P" units and four for
// any other: minimum, maximum, a number and a text (an empty item is no
// limit). The host builds one, points CzeScale::m_pCardLimits at it for
// the card methods, and destroys it after the context is done with it; the
// context never creates or frees one. Not thread-safe.
class ZE_SCALE_API CCardLimits {
 public:
  // Opens the file at `path` (at most 255 characters; a longer path, which
  // the record cannot hold, is not opened). When it cannot be opened the
  // user is shown "File: <path> cannot be opened" and the record passes
  // every value. `units` chooses the set of items: "I-P" (any case) the
  // first four, any other text the second four.
  CCardLimits(const char* path, const char* units);
  // Closes the file if this record opened it; "File: <path> cannot be
  // closed" when that fails.
  ~CCardLimits();
  CCardLimits(const CCardLimits&) = delete;
  CCardLimits& operator=(const CCardLimits&) = delete;

  // 1 while the file is open.
  int IsOpen();
  // The number item of the key into *number and its text item into `text`
  // (128 characters); 1 when the number item is a number. 0 for a missing
  // section or key.
  int LookupNumber(const char* section, const char* key, double* number, char* text);
  // 1 when *newValue is within the key's limits (or there are none). 0
  // when it is beyond one: *newValue then becomes that limit, unless
  // `oldValue` was beyond it too, in which case it is left as it is.
  int CheckLimits(const char* section, const char* key, double oldValue, double* newValue);

  int m_bOpen;
  char m_szPath[256];
  char m_szUnits[16];
  char m_szValue[6144];
};

// What the module decided on one value, told to an observer (below) at the
// moment it decides. Texts and numbers are those the module read and wrote;
// every view is valid only for the call that hands the decision on.
enum class ZeDecisionStatus : std::int32_t {
  kScaled,        // the law changed the value
  kHeldMin,       // the law gave less than the template's minimum, which was kept
  kHeldMax,       // the law gave more than the template's maximum; the old value was kept
  kDefaultAdded,  // the object had no value; the scaled template default was added (or,
                  // as the note says, a heat exchanger's area computed from its tubes)
  kDeleted,       // a "_delete_" rule removed it (or, as the note says, a heat exchanger's
                  // own step; or a voltage item with no standard voltage)
  kRelocated,     // a relocation: units, labour hours by the MM factor, a cost's currency
  kUnchanged,     // visited, and the value is as it was
  kKept,          // a value that could not be stored (an overflow), kept as it was
  kNotScaled,     // a component that no rules section reaches
};

// What a decision is about. `kind` says which object of the project it is;
// `name` is the object's whole name as the reports show it and `component`
// the component it belongs to (empty outside components):
//   area                 the area's name
//   component, nozzle    the component's name (the nozzle rules work on the
//                        component's own values)
//   bulk                 "<component> / <section>", and for an entry of a
//                        bulk set "<component> / <section> <entry>"
//   entry                "<component> / <entry>"
//   stream               the stream's name
//   simulator object     "<case> / <object>"
//   raw material, product  the entry's name
//   card list            empty: the host that handed the list knows it. A
//                        card's decision has its old and new line as
//                        values; a field of it held at a card limit
//                        ("diameter", "length" of an NB32 card) is told
//                        just before the card's own decision, as held at
//                        the minimum or maximum with the law's value
enum class ZeObjectKind : std::int32_t {
  kArea,
  kComponent,
  kBulk,
  kNozzle,
  kEntry,  // an entry of a unit cost library
  kStream,
  kSimulatorObject,
  kRawMaterial,
  kProduct,
  kCardList,
};

struct ZeDecisionValue {
  bool present = false;    // false: no such value (before: absent; after: removed)
  bool hasNumber = false;  // `number` holds the value
  double number = 0;
  std::string_view text;  // the value's text when it is not a number
  std::string_view units;
  std::string_view currency;
};

struct ZeDecision {
  ZeDecisionStatus status = ZeDecisionStatus::kUnchanged;
  std::string_view area;  // the area's whole name; empty for streams, raw materials and products
  ZeObjectKind kind = ZeObjectKind::kComponent;
  std::string_view component;
  std::string_view name;
  std::string_view attribute;  // empty for a component not scaled
  ZeDecisionValue before;
  ZeDecisionValue after;
  bool hasLaw = false;  // the law's value before any limit, and the limit kept
  double lawValue = 0;
  bool hasLimit = false;
  double limit = 0;
  bool hasExponent = false;  // the rule's exponent
  double exponent = 0;
  bool cost = false;        // a cost attribute (the totals add these)
  bool conversion = false;  // an electrical conversion, made before the rules whatever the factor
  std::string_view note;    // why, where the status alone does not say
};

// Set by a host on CzeScale::m_pObserver to be told every decision. Called
// on the scaling thread, in the order the module decides; it must not call
// back into the context. Owned by the host; the context never frees it.
class ZE_SCALE_API IzeScaleObserver {
 public:
  virtual ~IzeScaleObserver();
  virtual void Decided(const ZeDecision& decision) = 0;
};

class ZE_SCALE_API CzeScale {
 public:
  // Builds a scaling context. The project name, scenario name, rules file
  // path and report path are copied (a null text stays null); `unused` is
  // not read. Standalone (nonzero `standalone`): the module starts the
  // object model, logs in (the user of the setting ZE_SCALE_USER, "BM" by
  // default) and opens the project by its names, and ends all of that at
  // destruction. Hosted: `project` is the caller's and stays the caller's.
  // Opens the status window, the rules file, the report at `reportFile` and
  // "scaleError.rep" in the current folder (both emptied). Check IsValid().
  CzeScale(const char* projectName, const char* scenarioName, const char* rulesFile,
           const char* unused, const char* reportFile, int standalone, CzeProject* project);
  ~CzeScale();
  // A copy shares the project, the report streams and the open rules file
  // with the original; each is released once, by the last holder.
  CzeScale(const CzeScale& other);
  CzeScale& operator=(const CzeScale& other);

  // 1 when the context could start: the object model, the login and the
  // project.
  int IsValid();
  // Wire-size input units ("M" for metric); takes effect for a later Scale.
  void Set_WIRE_SIZE_UNITS_INPUT(CzeString units);

  // Writes m_szLine to the scaling report (0) or the error report (any
  // other value, which counts the line). Nothing when the report switch is
  // off.
  void AddToReport(int report);
  // Shows the error report in the error list dialog when it holds lines;
  // gives the dialog's result, or 0 when none was shown.
  int ShowScalingErrors();

  // One factor for every area (1 relocates only). Gives 1.
  int Scale(double factor, double cm, double mm, CzeString fromFrequency, CzeString toFrequency,
            int report, CStrList voltages, int electrical);
  // A factor per area; areas without an entry are not visited. Gives 1.
  int Scale(const KORVAN_ANALYZER& areas, double cm, double mm, CzeString fromFrequency,
            CzeString toFrequency, int report, CStrList voltages, int electrical);

  // Scales every component of an area; 0 when it is not a valid area.
  int ScaleAreaComponents(CzeProjectObject& area, double factor);
  // Scales one component, its nozzles and bulks, and commits it; 0 when it
  // is not valid.
  int ScaleOneComponent(CzeProjectObject& component, double factor);
  // The rules section of the component at hand (m_szItemType) into
  // `section` (512 characters); 0 when none applies.
  int GetReferenceObjectName(const char* shortCode, const char* classPart, char* section);
  // 1 (and `candidate` copied into `section`) when the candidate section
  // applies to the class part.
  int GetReferenceObjectName_2(const char* candidate, const char* classPart, char* section);

  // value x factor^exponent, rounded to `figures` significant figures
  // (0: not rounded).
  double ScaleEquation(double value, double exponent, int figures, double factor);
  // Holds a pipe diameter within the span of the standard sizes.
  void CheckNewValue(double* value);

  // Applies the rules section to the object: first the electrical
  // conversions (voltages, motor powers, wire sizes), whatever the factor;
  // then for a factor of exactly 1 the relocation pass (its result), else
  // the quoted cost and the section's attribute rules (0 when the section
  // has no keys, 1 otherwise).
  int UpdateComponent(const char* section, CzeValueObject* object, double factor);
  // The template's maximum, minimum, units and display name of an
  // attribute (each written only when given); 1 when it gives a numeric
  // default, stored in *defaultValue.
  int GetTemplateInfo(CzeValueObject* object, const char* name, CzeString& maxText,
                      CzeString& minText, double* defaultValue, CzeString& units,
                      CzeString& displayName);
  // 0 when *value crossed a limit (and may have been changed), 1 otherwise.
  int InRange(const char* minText, const char* maxText, double original, double* value);
  // Rounds *value up to the first size of the table not below it.
  void FindInTable(const double* table, double* value);
  // The relocation pass of a factor of 1: labour hours follow the MM
  // factor, costs record their currency.
  int UpdateComponentForReloc(const char* section, CzeValueObject* object);

  int UpdateHeatExchangeComponent(const char* section, CzeValueObject* component, double factor);
  int UpdateHeatExchangeComponent2(const char* section, CzeValueObject* component, double factor);
  // The installation bulks of one bulk id of a component. Gives 1.
  int UpdateComponentNBs(const char* section, CzeValueObject* component, long bulkId,
                         double factor);
  // The unit cost library entries of a component.
  int UpdateLIBComponent(const char* section, CzeValueObject* component, double factor);

  // Multiplies the mass flows of the process streams, and of the simulator
  // case objects named by the simulator and system streams, by the factor.
  // Gives 1.
  int ScaleStreams(double factor);
  // The four mass flows of one stream or simulator case object, stored on
  // the object itself. Gives 1.
  int ScaleOneStream(CzeObject* object, double factor);
  // Multiplies the rates of the raw materials and products by the factor
  // and commits both configurations.
  void ScaleRawAndProd(double factor);

  // Card records: the fixed-column text lines held in a list slot. Every
  // card of a handled kind is recorded in the scaling report as its old and
  // new line. The list rebuilds give 0 for a slot that is not valid, and 1
  // otherwise; a slot that holds no list is left alone. A card longer than
  // 511 characters comes back whole and unchanged. The host stores the
  // slot back where it came from.
  // Component cards: LIB and NB32 cards, and the 1 card after a Y card.
  int ScaleCards(CzeSlot& slot, double factor);
  // Area cards: U06, U07 and U10 cards.
  int ScaleAreaCards(CzeSlot& slot, double factor);
  // One card: `oldCard` (at most 511 characters) is rebuilt into `newCard`
  // (512 characters), extended with blanks to 79 characters. Gives 1; 0 for
  // a card longer than 511 characters, when `newCard` is left empty.
  // LIB and NB32 cards.
  int ScaleEachCard(char* oldCard, char* newCard, double factor);
  // The 1 card that follows a Y card.
  int ScaleY1Card(char* oldCard, char* newCard, double factor);
  // U06, U07 and U10 cards.
  int ScaleUCards(char* oldCard, char* newCard, double factor);
  // Writes a slot's text, list (one item a line) or number with its units
  // into the scaling report as one labelled record; 0 when it is not
  // valid.
  int PrintZeSlot(CzeSlot& slot);

  int m_bReport;
  int m_bValid;
  int m_bOwnProject;
  CzeProject* m_pProject;
  // The host's card limits record, or null (every card value is then within
  // limits). Never created or freed by the context; copies share it.
  CCardLimits* m_pCardLimits;
  // The host's observer of the module's decisions, or null (none is told,
  // and every record is written as without one). Copies share it.
  IzeScaleObserver* m_pObserver;
  char* m_pszProjectName;
  char* m_pszScenarioName;
  double m_dMM;
  double m_dCM;
  char* m_pszRulesFile;
  char* m_pszReportFile;
  std::shared_ptr<std::FILE> m_fpReport;
  char* m_pszErrorFile;
  std::shared_ptr<std::FILE> m_fpErrors;
  int m_nErrors;
  char m_szUnits[64];
  char m_szLine[6144];
  char m_szItemType[512];
  CzeString m_strFromFrequency;
  CzeString m_strToFrequency;
  CStrList m_lstVoltages;
  int m_bElectrical;
  CzeString m_strWireSizeUnits;

 private:
  int GetScaleFactor(const KORVAN_ANALYZER& areas, const CzeString& name, double& factor);
  void CopySettings(const CzeScale& other);
  void Release();

  // What a standalone context started: the project and the object model,
  // ended by the last copy.
  std::shared_ptr<void> m_pSession;
  // The status window this context opened, closed by the last copy.
  std::shared_ptr<void> m_pStatusWindow;
  // Whether this copy holds an open of the rules file.
  int m_bRulesOpen = 0;

  // What the rules file answered, kept while this copy holds its open of
  // the file; null when it holds none, and every answer is read anew.
  zescale::RulesCache* KeptRules();
  std::shared_ptr<zescale::RulesCache> m_pRulesCache;
};
