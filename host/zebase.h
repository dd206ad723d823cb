// zebase: the project object model.
//
// A CzeProject holds the whole project file in memory; every other object
// is a light handle onto that model and must not outlive its project.
// Attribute names are found without regard to letter case and keep the
// spelling of the file. Changes are made in the model at once; Commit()
// records that an object's changes are stored, and CzeProject::Save()
// writes the file. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelist.h"

namespace zemodel {
struct Node;      // an object of the model: area, component, bulk, entry ...
struct Document;  // a loaded project file
struct Template;  // a template of the model
struct Value;     // a JSON value of a loaded project file
}  // namespace zemodel

class CzeProject;
class CzeProjectObject;
class TList;

// Class ids the model knows.
enum : long {
  kClassArea = 155,
  kClassAreaTemplate = 2298,
  kRelativesComponents = 1000001,
};

// A slot: one attribute value, copied out of an object.
class CzeSlot {
 public:
  CzeSlot(void* = nullptr, int = 0) {}
  void Clear();
  int IsValid() const { return m_kind != Kind::None; }
  int IsList() const { return m_kind == Kind::List; }
  int IsText() const { return m_kind == Kind::Text; }
  int IsNumber() const { return m_kind == Kind::Number; }
  int HasUnits() const { return m_kind == Kind::Number && !m_units.empty(); }
  // A text slot's text; for a number or a list, its list text.
  const char* Text() const { return m_text.c_str(); }
  double Number() const { return m_number; }
  const char* Units() const { return m_units.c_str(); }
  CStrList List() const;
  // Makes the slot a list of the texts of `list`.
  int SetValue(const CStrList& list);
  // The number converted into `units` (measure32); the number as it is when
  // the slot has no units or they cannot be converted. A text slot whose
  // whole text is a number gives that number; any other slot gives 0.
  double GetValueInUnits(const char* units) const;

  // Used by the model to fill a slot.
  void SetNumber(double number, std::string units);
  void SetText(std::string text);

 private:
  enum class Kind { None, Number, Text, List };
  Kind m_kind = Kind::None;
  double m_number = 0;
  std::string m_units;
  std::string m_text;
  std::vector<std::string> m_list;
};

// A read-only view of one JSON value of an open project, either as it is
// now or as it was loaded (before any change the job made). Views are
// small and are copied; one that views nothing reads as null, and every
// member or element of it views nothing too. Valid while the project is
// open, whatever is changed meanwhile.
class CzeJsonValue {
 public:
  enum class Type { None, Null, Boolean, Integer, Float, String, Array, Object };

  CzeJsonValue() = default;
  bool Exists() const { return m_value != nullptr; }
  Type GetType() const;
  bool IsNumber() const {
    const Type type = GetType();
    return type == Type::Integer || type == Type::Float;
  }
  bool IsString() const { return GetType() == Type::String; }
  bool IsObject() const { return GetType() == Type::Object; }
  bool IsArray() const { return GetType() == Type::Array; }
  bool Boolean() const;
  // An integer's value (0 for any other value).
  long long Integer() const;
  // A number as a double (an integer converted); 0 for any other value.
  double Number() const;
  // The same, read once: none for a value that is not a number.
  std::optional<double> NumberValue() const;
  // A string's text (decoded); empty for any other value.
  std::string_view Text() const;
  // The member's name, when the value is an object's member.
  std::string_view Key() const;
  // Members or elements.
  std::size_t Size() const;
  CzeJsonValue operator[](std::size_t position) const;
  // The member of that exact name (the last, should it repeat).
  CzeJsonValue Find(std::string_view key) const;
  // The members of each of the `count` names `keys` at once, each as Find
  // finds it: found[i] views the member named keys[i] (nothing where there
  // is none). One pass over the members, however many names are asked for.
  void FindEach(const std::string_view* keys, CzeJsonValue* found, std::size_t count) const;
  template <std::size_t N>
  std::array<CzeJsonValue, N> FindEach(const std::array<std::string_view, N>& keys) const {
    std::array<CzeJsonValue, N> found;
    FindEach(keys.data(), found.data(), N);
    return found;
  }
  // The first member whose name equals `key` without regard to letter case.
  CzeJsonValue FindNoCase(std::string_view key) const;
  // The same value read as it is now.
  CzeJsonValue Now() const;
  // Whether both views read an object or an array of the very same members
  // or elements, in the same order (as a container that no change reached
  // reads as loaded and now).
  bool SameItems(const CzeJsonValue& other) const;

 private:
  friend class CzeProject;
  CzeJsonValue(const zemodel::Value* value, const zemodel::Document* doc, bool asLoaded,
               unsigned char member = 0);
  // The state read: the value, its kept state, or one read into `scratch`.
  const zemodel::Value* State(zemodel::Value& scratch) const;
  // The same for a value the store may keep a state as loaded of.
  const zemodel::Value* KeptState(zemodel::Value& scratch) const;
  // The same for a view of a member of a number object that the model holds
  // compact (m_member: 1 its "value", 2 "units", 3 "currency"; 0: the view
  // is of m_value itself); null when the object has no such member.
  const zemodel::Value* Read(zemodel::Value& scratch) const;
  // The view of the n-th member of `compact`'s state `v` (1 to 3, as
  // m_member), or none when it has no such member.
  CzeJsonValue CompactMember(const zemodel::Value* v, unsigned char member) const;
  const zemodel::Value* m_value = nullptr;
  const zemodel::Document* m_doc = nullptr;
  bool m_asLoaded = false;
  unsigned char m_member = 0;
  // The state as loaded last found, and the model's count of kept values
  // then.
  mutable const zemodel::Value* m_state = nullptr;
  mutable std::size_t m_keptCount = 0;
};

// Every object of the model.
class CzeObject {
 public:
  virtual ~CzeObject() = default;
  CzeObject(const CzeObject&) = delete;
  CzeObject& operator=(const CzeObject&) = delete;

  int IsValid() const { return m_node != nullptr; }
  // Records that the object's changes are stored. Nonzero on success.
  int Commit();
  // The object's name; empty for an object that is not valid.
  const char* ObjectName() const;
  long ClassId() const;

  // The model behind the handle (null when not valid).
  zemodel::Node* Node() const { return m_node; }
  zemodel::Document* Document() const { return m_doc; }

 protected:
  CzeObject() = default;
  CzeObject(zemodel::Document* doc, zemodel::Node* node) : m_doc(doc), m_node(node) {}
  void Bind(zemodel::Document* doc, zemodel::Node* node) {
    m_doc = doc;
    m_node = node;
  }

 private:
  zemodel::Document* m_doc = nullptr;
  zemodel::Node* m_node = nullptr;
};

// An object that carries attributes.
class CzeValueObject : public CzeObject {
 public:
  // Number attribute (or a text whose whole text is a number, then with
  // empty units): nonzero, number and units copied out.
  int GetNumber(const char* name, double& number, char* units, std::size_t unitsSize) const;
  template <std::size_t N>
  int GetValue(const char* name, double& number, char (&units)[N]) const {
    return GetNumber(name, number, units, N);
  }
  // The number alone, for callers that want no units.
  int GetValue(const char* name, double& number, std::nullptr_t) const {
    return GetNumber(name, number, nullptr, 0);
  }
  // Any attribute: nonzero, its text form copied out. A number reads as the
  // list text of its number (shortest exact form) and its units
  // ("12.5, FEET"; "12.5" without units); a list as a list text.
  int GetText(const char* name, char* text, std::size_t size) const;
  template <std::size_t N>
  int GetValue(const char* name, char (&text)[N]) const {
    return GetText(name, text, N);
  }
  int GetValue(const char* name, CzeString& text) const;
  int GetValue(const char* name, CzeSlot& slot) const;
  // The same as GetText(name, rest, restSize) followed by
  // list_pop_first(rest, first, firstSize): the text form's first item into
  // `first`, the rest of its list text left in `rest`. A number with plain
  // units is read without making its list text.
  int GetTextHead(const char* name, char* first, std::size_t firstSize, char* rest,
                  std::size_t restSize) const;
  // GetTextHead for a caller that reads the first item as a number: where
  // the first item is the text of the attribute's number (a number with
  // plain units, as GetTextHead tells them), the number itself goes into
  // *number, `first` is not written and the result is 2. Otherwise the
  // same as GetTextHead.
  int GetNumberHead(const char* name, double* number, char* first, std::size_t firstSize,
                    char* rest, std::size_t restSize) const;
  // As GetNumber, then the inherited attributes of the object.
  int GetNumberWithInheritance(const char* name, double& number, char* units,
                               std::size_t unitsSize) const;
  template <std::size_t N>
  int GetValueWithInheritance(const char* name, double& number, char (&units)[N], int) const {
    return GetNumberWithInheritance(name, number, units, N);
  }

  // Sets a number with units. Null or empty units keep the units the
  // attribute has, so that no write drops them by accident. A new attribute
  // goes after the others. 0 (nothing changed) for a number that is not
  // finite, which the file cannot hold, or a name longer than 127 bytes.
  int SetValue(const char* name, double number, const char* units, int);
  // Sets a text. The two-line text "<number>\n<units>" sets a number and
  // its units (an empty second line keeps the units the attribute has). On
  // an attribute that holds a number, a number text keeps it a number with
  // its units. Any other text makes the attribute a text.
  int SetValue(const char* name, const char* text, int);
  int SetValue(const char* name, const CzeSlot& slot, int);
  // SetValue(name, text) followed by CzeQWTLib::SetProcCurrFacetInfo(this,
  // name, costName), the attribute `name` found once: the cost attribute
  // records as its currency what `name` holds after the write. What
  // SetValue gives.
  int SetCurrencyOf(const char* costName, const char* name, const char* text);
  // Removes the attribute. Nonzero when it was there.
  int DeleteAttribute(const char* name);
  int DeleteSlots(const char* name);

  // The currency facet recorded on an attribute (empty if none).
  std::string GetCurrency(const char* name) const;

  // What GetNumber, GetValue(name, CzeString&) and GetCurrency give of one
  // attribute, found once, for a caller that reads all three.
  struct AttributeReading {
    bool hasNumber = false;  // GetNumber reads a number: `number` and `units`
    double number = 0;
    std::string_view units;     // whole: GetNumber cuts them to its buffer
    std::string text;           // GetValue's text form; only without a number
    std::string_view currency;  // GetCurrency's
  };
  // Nonzero when the object has the attribute. The views hold until the
  // attribute is next written.
  int ReadAttribute(const char* name, AttributeReading& reading) const;

  // The project's own spelling of an attribute name (the same text), kept
  // while the project is open: the calls above, given it, know the name by
  // its address and find it with fewer steps, on any object of the
  // project. The name itself when the object has no project.
  const char* AttributeName(const char* name) const;

 protected:
  using CzeObject::CzeObject;
};

// A list of object info nodes, owned by whoever asked for it.
class CzeObjectInfoNode {
 public:
  CzeObjectInfoNode(void* = nullptr, void* = nullptr, void* = nullptr, long = 0, long = 0,
                    void* = nullptr) {}
  // Loads the node from an element of a TList.
  void Load(const CzeObjectInfoNode& item) { *this = item; }
  // A new object for the node (owned by the caller), or null.
  CzeProjectObject* Instantiate(CzeProjectObject& parent, int) const;
  CzeProjectObject* InstantiateStream(CzeProject& project, int) const;

  // Used by the model.
  CzeObjectInfoNode(zemodel::Document* doc, zemodel::Node* node) : m_doc(doc), m_node(node) {}

 private:
  zemodel::Document* m_doc = nullptr;
  zemodel::Node* m_node = nullptr;
};

class TList {
 public:
  int GetCount() const { return static_cast<int>(m_items.size()); }
  const CzeObjectInfoNode& GetAt(int index) const {
    return m_items.at(static_cast<std::size_t>(index));
  }
  void Add(CzeObjectInfoNode node) { m_items.push_back(node); }

 private:
  std::vector<CzeObjectInfoNode> m_items;
};

class CzeProject : public CzeValueObject {
 public:
  // Opens <root>/<project>/<scenario>/project.json for a logged-in user.
  // Not valid when the user is not logged in, when the project lists
  // "access" and the user is not in it, when a name is empty, holds '/',
  // '\' or a NUL, or is "." or "..", or when the file cannot be loaded
  // (m_printf shows why). Saved when destroyed, if anything changed.
  CzeProject(long user, const char* projectName, const char* scenarioName, int, void*, void*, int);
  ~CzeProject() override;

  // Loads a project file, or gives null and the reason in *error
  // ("<file>:<line>:<column>: <member path>: <what is wrong>"). `read`, when
  // given, is handed the file's bytes as read, before the load makes its
  // values of them (and again should the load read the file once more: the
  // model is then made of that reading).
  static std::unique_ptr<CzeProject> Open(
      const std::string& path, std::string* error,
      const std::function<void(std::string_view bytes)>& read = {});
  // Loads a project from JSON text; `name` stands for the file in messages
  // and is where Save() writes (null: Save() fails).
  static std::unique_ptr<CzeProject> FromJson(std::string_view json, const char* name,
                                              std::string* error);

  // Fills `list` with the area names in file order. Returns 1. Opening the
  // areas by these names then opens each area once, also where two share
  // a name: the n-th open of a name since the list was taken is the n-th
  // area of that name.
  int GetAreas(CStrList& list, int);
  // The streams of a class (0 process, 3005 simulator, 3205
  // system/simulator) as a list owned by the caller, or null when none.
  TList* GetStreams(long classId);
  int LoadUnits(int) { return 1; }

  // Writes the file atomically (a temporary file in the same folder,
  // flushed, synced and renamed over the old one). Nonzero on success;
  // otherwise *error tells why and the old file is untouched.
  int Save(std::string* error = nullptr);
  // Whether Save() to `path` can make its temporary file beside the file
  // (a link followed): false, with the reason, for a name too long for it.
  static bool CanSaveAt(const std::string& path, std::string* error);
  // The JSON text of the project as Save() writes it.
  std::string ToJson() const;
  // Appends the JSON value `json` to the array `member` of the file's top
  // object (made an empty array first when missing or not an array). Every
  // other byte of the file is saved as it was. Nonzero on success; 0 when
  // `json` is not a JSON text.
  int AppendJson(const char* member, std::string_view json);
  // The project's JSON as Save() would write it (`asLoaded` false), or as
  // the file held it when loaded (true). The second keeps no copy of the
  // project: the model keeps the former state of the values it changes.
  CzeJsonValue JsonView(bool asLoaded) const;
  // From now on a change keeps no state as loaded (what was kept stays):
  // the view as loaded then shows what changes from here on as it is. For
  // a caller that has read what it needs as loaded, or reads only what it
  // does not change; a large job changes millions of values.
  void StopKeepingAsLoaded();
  const std::string& Path() const;
  // From now on Save() writes to `path` (a copy of the file moved elsewhere).
  void SetPath(const std::string& path);
  // The file's "project" and "scenario" names (empty when it gives none).
  const std::string& ProjectName() const;
  const std::string& ScenarioName() const;
  bool IsModified() const;
  // What Commit() recorded: how many commits, and the names committed since
  // KeepCommittedNames() (none before: a job commits every object, and
  // nothing reads the list but tests and tools that check what was
  // committed).
  long CommitCount() const;
  void KeepCommittedNames();
  const std::vector<std::string>& CommittedNames() const;

 private:
  explicit CzeProject(std::unique_ptr<zemodel::Document> doc);
  std::unique_ptr<zemodel::Document> m_owned;
  bool m_saveOnClose = false;
};

class CzeProjectObject : public CzeValueObject {
 public:
  // The object of that name and class (areas: 155; any other class: a
  // component of that class in any area); not valid if none.
  CzeProjectObject(const char* name, long classId, CzeProject& project, int);
  CzeProjectObject(zemodel::Document* doc, zemodel::Node* node) : CzeValueObject(doc, node) {}

  int CanHaveNozzles() const;
  // Relatives of a class (1000001: an area's components in file order), as
  // a list owned by the caller, or null when there are none.
  TList* GetRelatives(long classId, int) const;
};

// Installation bulks of a component, by bulk id. Ids 7115, 7135, 7145 and
// 7175 are sets of entries; the others single bulks. Either is valid when
// the component has a bulk of that id (the first one in the file); a set
// has no entries when the bulk lists none.
//
// Every entry set opens entries by the names GetEntries lists, each once:
// where entries share a name, the n-th InstantiateEntry of that name since
// the names were listed gives the n-th entry of that name.
class CzeInstallationBulk : public CzeValueObject {
 public:
  CzeInstallationBulk(long bulkId, CzeValueObject* component, int);
  CzeInstallationBulk(zemodel::Document* doc, zemodel::Node* node) : CzeValueObject(doc, node) {}
};

class CzeInstallationBulkSet : public CzeValueObject {
 public:
  CzeInstallationBulkSet(long bulkId, CzeValueObject* component, int);
  int GetEntries(CStrList& list) const;
  // The entry of that name (owned by the caller), or null.
  CzeInstallationBulk* InstantiateEntry(const char* name) const;
};

using CzeUCLObject = CzeValueObject;
using CzeUCLEntry = CzeInstallationBulk;  // an attribute-bearing entry

// The unit cost library entries of a component: valid for every valid
// component, without entries when it lists no "ucl".
class CzeUCLEntrySet : public CzeValueObject {
 public:
  CzeUCLEntrySet(CzeUCLObject* component, int);
  int GetEntries(CStrList& list) const;
  CzeUCLEntry* InstantiateEntry(const char* name) const;
};

// Configuration objects of the project by class id (2211, 2229, 1805, 1905).
class CzeProjectConfig : public CzeValueObject {
 public:
  CzeProjectConfig(CzeProject& project, long classId, void*, int);
};

// An item of a configuration by class id (2233 in 2229).
class CzeProjectConfigItem : public CzeValueObject {
 public:
  CzeProjectConfigItem(long classId, CzeProjectConfig* config, void*, int);
};

// The entries of a streams configuration (1805 raw materials, 1905 products).
class CzeProjectStreamsConfig : public CzeValueObject {
 public:
  CzeProjectStreamsConfig(CzeProject& project, long classId, int);
  int GetEntries(CStrList& list) const;
  CzeValueObject* InstantiateEntry(const char* name) const;
};

// A simulator case of the project, and its objects (705, 905 ...). The case
// is looked up in the open project whose "project" and "scenario" are the
// names given (the last opened first), by name and type (a case without a
// type has any).
class CzeSimCase : public CzeValueObject {
 public:
  CzeSimCase(void*, const char* caseName, const char* projectName, const char* scenarioName, int,
             int type);
};

class CzeSimCaseObject : public CzeValueObject {
 public:
  CzeSimCaseObject(const char* name, long classId, CzeSimCase& simCase, int);
};

// The template of an object, or of an area by class 2298, name and units
// set. Slot items are texts, as the template gives them; each getter is
// nonzero when the template gives the item.
// One slot of a template, found once for reading several of its items.
// Valid while the project that holds the template is open.
class CzeTemplateSlot {
 public:
  // 1 when the slot has the item (found without regard to letter case);
  // its text into `text`, a view into the project valid as the slot is.
  int GetItem(const char* item, std::string_view& text) const;
  int IsValid() const { return m_items != nullptr; }

 private:
  friend class CzeTemplate;
  const zemodel::Value* m_items = nullptr;
};

class CzeTemplate {
 public:
  // Looks through the open projects, the last opened first.
  CzeTemplate(long classId, const char* name, int isIP, int);
  CzeTemplate(const CzeValueObject& object, int);

  int GetSlotAttribute(const char* slot, const char* attribute, CzeString& out) const;
  int GetSlotUnits(const char* slot, CzeString& out) const;
  int GetSlotDefault(const char* slot, CzeString& out) const;
  int GetSlotMin(const char* slot, CzeString& out) const;
  int GetSlotMax(const char* slot, CzeString& out) const;
  // The slot of that name (not valid when the template has none), for
  // reading several items with one look-up of the slot.
  CzeTemplateSlot GetSlot(const char* slot) const;

  int IsValid() const { return m_template != nullptr; }
  const char* ObjectName() const;
  // The same for every handle of one template while its project is open,
  // and null for a handle that is not valid: what a caller that keeps what
  // it read of a template knows the template by.
  const void* Identity() const { return m_template; }

  // Used by the model.
  explicit CzeTemplate(const zemodel::Template* found) : m_template(found) {}

 private:
  const zemodel::Template* m_template = nullptr;
};

class CzeTemplateList {
 public:
  // The object's template, owned by the model (not freed by the caller);
  // nonzero when there is one.
  static int GetATemplate(const CzeValueObject* object, CzeTemplate** found);
};
