// The objects of a project file that a job hands to the rules, and the rules
// sections each of them goes through, told from the project file and the
// rules file before the module runs: what the rules check is built on.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "item_type.h"
#include "zebase.h"

namespace zecli {

using Json = nlohmann::ordered_json;
// The project's values, as loaded or as they are now, read in the model.
using View = CzeJsonValue;

// A component's item type code and the texts its section is found by, as
// the module reads them.
using zescale::ItemType;
using zescale::ReadItemType;

enum class ObjectKind { Area, Component, Bulk, BulkEntry, UclEntry };

struct WalkedObject {
  ObjectKind kind = ObjectKind::Component;
  std::string area;  // the area's whole name
  std::string name;  // the object's whole name, as the change table shows it
  View object;
  View attributes;  // the object's "attributes", found with its other members
  View slots;       // its template's slots; none when it has none
  // The same number above 0 for the same template's slots; 0 for none.
  std::size_t slotsId = 0;
  std::vector<std::string> sections;  // the sections it goes through, in order
  // Components only: the item type code, and true when no section reaches
  // the component itself (its nozzles and bulks still have theirs).
  std::string itemType;
  bool unreached = false;
};

// The factor of an area: none when the job does not visit it.
using AreaFactorOf = std::function<std::optional<double>(const std::string& area)>;

// Visits the areas the job visits and, in each, the area object and its
// components with their bulks, bulk entries and unit cost library entries,
// in the order the module takes them. The sections are those that apply at
// the area's factor; with `everySection` (the rules check, which has no
// factor) every section that may apply at some factor. The object handed to
// `visit` is filled again for the next one.
void WalkProject(const View& project, const std::string& rules, const AreaFactorOf& factorOf,
                 bool everySection, const std::function<void(const WalkedObject&)>& visit);

// A part of a walk: the components [first, last) of the area at position
// `area` of the project's areas, after the area object itself when first is
// 0. The parts of the areas visited, in order, make the whole walk.
struct WalkPart {
  std::size_t area = 0;
  std::size_t first = 0;
  std::size_t last = 0;
};

// The areas the job visits cut into parts of at most `components`
// components each (an area without components is one part).
std::vector<WalkPart> WalkParts(const View& project, const AreaFactorOf& factorOf,
                                bool everySection, std::size_t components);

// WalkProject over one part only.
void WalkProjectPart(const View& project, const std::string& rules, const AreaFactorOf& factorOf,
                     bool everySection, const std::function<void(const WalkedObject&)>& visit,
                     const WalkPart& part);

// keydata32 keeps what it found last: threads that read the rules file at
// once hold this lock for each read.
std::mutex& RulesFileLock();

// A string's text, or empty.
std::string TextOf(const View& value);

}  // namespace zecli
