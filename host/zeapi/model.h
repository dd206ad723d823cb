// The in-memory project model behind the handles of zebase.h.
//
// A Document owns every value read from the project file (value.h), so
// that every member, known or not, and the order of every array and object
// is written back as it was read. The nodes are an index
// onto those values: each points at its JSON object and holds the lookups
// (attribute names, children by position, name, id or class) that the
// handles need, so that no lookup scans.
//
// Stability: values, nodes and templates live in storage that never moves
// (the arena, deques), so the pointers and name views below stay valid for
// the life of the document, whatever is added, set or deleted.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textnum32.h"
#include "value.h"
#include "zebase.h"

namespace zemodel {

// How a project text of `size` bytes is best read or saved: once it is a
// few megabytes, on the CPUs the process may run on, in pieces of a few
// hundred kilobytes, some thirty-two a thread so that the threads end
// together; a smaller text goes as fast on one thread. The setting named
// `forced` (ZE_LOAD_PIECE_BYTES, ZE_SAVE_PIECE_BYTES) set to n splits any
// text into pieces of about n bytes (the tests read and save small texts
// so, as large ones are).
struct PieceSplit {
  std::size_t pieceBytes = 0;  // 0: one thread does it all
  unsigned threads = 1;
  bool forced = false;  // the pieces are the setting's
};
PieceSplit SplitFor(std::size_t size, const char* forced);
inline constexpr const char* kLoadPieces = "ZE_LOAD_PIECE_BYTES";
inline constexpr const char* kSavePieces = "ZE_SAVE_PIECE_BYTES";

// The text without blanks, tabs and carriage returns at either end.
inline std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Finds the members of one JSON object by name without regard to letter
// case. Small objects are scanned; larger ones get an open-addressing table
// of member positions: a few bytes a member.
class NameIndex {
 public:
  // Indexes every member. Returns the position of the first member whose
  // name repeats an earlier one (letter case ignored), or -1.
  std::ptrdiff_t Build(const Value& members);
  // Position of the member, or -1. The last position found is kept: a
  // caller mostly reads an attribute and then writes it by the same name.
  // `spelled` is what the document's table knows of `name` when the name
  // is a text of the table's (NameTable::Spelled), else null.
  std::ptrdiff_t Find(const Value& members, std::string_view name,
                      const NameTable::Spelling* spelled = nullptr) const;
  // Adds the member at `position` (the last one, just appended, with a
  // name no other member has).
  void Add(const Value& members, std::size_t position);

 private:
  std::ptrdiff_t Look(const Value& members, std::string_view name,
                      const NameTable::Spelling* spelled) const;
  void Place(const Value& members, std::size_t position);
  std::vector<std::uint32_t> m_slots;     // 0: empty; otherwise position + 1
  std::uint32_t m_count = 0;              // an object has at most 2^32 - 1 members (Value::size)
  mutable std::int32_t m_lastFound = -1;  // forgotten when members move (Build); -1: none
};

// An attributes object of a node and its index; `members` is null until the
// node has one.
struct Attributes {
  Value* members = nullptr;
  NameIndex index;

  Value* Find(std::string_view name, const NameTable::Spelling* spelled = nullptr) const;
};

enum class Kind : unsigned char {
  Project,
  Area,
  Component,
  Bulk,
  BulkEntry,
  UclEntry,
  Stream,
  SimCase,
  SimObject,
  Config,
  ConfigItem,
  ConfigEntry,
};

// Children of a node found by kind, a number (bulk id or class) and a name.
struct ChildKey {
  Kind kind;
  long number;
  std::string_view name;
  bool operator==(const ChildKey&) const = default;
};
struct ChildKeyHash {
  std::size_t operator()(const ChildKey& key) const;
};
using ChildMap = std::unordered_map<ChildKey, Node*, ChildKeyHash>;

// Opens the elements of a list by name, in list order. Callers list the
// names of a set and then open each element by its name; where names
// repeat, the n-th open of a name since the list was taken is the n-th
// element of that name (after the last, the first again), so that every
// element is opened once and none twice.
class NameCursor {
 public:
  // The names were listed again: every name starts from its first element.
  void Restart();
  // The next element of `kind` named `name` among `elements`, or null.
  Node* Open(const std::vector<Node*>& elements, Kind kind, std::string_view name);

 private:
  struct Group {
    std::vector<Node*> nodes;
    std::size_t opened = 0;
  };
  // Up to this many elements are scanned, their opens counted by the
  // position of a name's first element; more are grouped by name.
  static constexpr std::size_t kScanned = 16;
  bool m_built = false;  // elements never change once loaded
  bool m_scanned = false;
  Kind m_kind = Kind::Project;  // the kind the cursor was first asked for
  std::array<std::size_t, kScanned> m_opened{};
  std::unordered_map<std::string_view, Group> m_groups;
};

struct Node {
  zemodel::Document* doc = nullptr;
  Value* json = nullptr;  // this object in the file
  Node* parent = nullptr;
  Kind kind = Kind::Project;
  bool nozzles = false;
  bool hasType = false;  // `id` is a simulator case type the file gives
  long classId = 0;
  long id = 0;                          // bulk id; simulator case type
  const Value* name = nullptr;          // null: no name
  const Value* templateName = nullptr;  // null: no template
  Attributes attributes;
  std::unique_ptr<Attributes> inherited;            // null: nothing inherited
  std::vector<Node*> children;                      // components, bulks, entries, items, objects
  mutable std::unique_ptr<ChildMap> childMap;       // built on the first lookup
  mutable std::unique_ptr<NameCursor> entryCursor;  // entries opened by name

  std::string_view Name() const { return name ? name->Text() : std::string_view(); }
  // The first child of that kind, number and name (see KeyOf), or null.
  Node* FindChild(Kind childKind, long number, std::string_view childName) const;
  // Gives the node an attributes object if it has none yet.
  Attributes& WritableAttributes();
};

// A large project has some hundred thousand nodes.
static_assert(sizeof(Node) <= 152, "keep the node's small members together");

// Lists the names of the set's entries of `kind` in file order; OpenEntry
// then opens them by name, each once (see NameCursor).
void ListEntries(const Node& set, Kind kind, CStrList& list);
Node* OpenEntry(const Node& set, Kind kind, std::string_view name);

// The key a child is found by: bulks by id, items by class, simulator case
// objects by class and name, entries by name.
ChildKey KeyOf(const Node& child);

// The nodes of a document, in blocks that never move (a deque's blocks of
// 512 bytes hold three nodes and cost a tenth more).
class NodeStore {
 public:
  Node& Add() {
    if (m_blocks.empty() || m_used == m_blockSize) {
      if (!m_blocks.empty() && m_blockSize < kMaxBlock) m_blockSize *= 2;
      m_blocks.push_back(std::make_unique<Node[]>(m_blockSize));
      m_used = 0;
    }
    return m_blocks.back()[m_used++];
  }
  // The nodes of `other` are this store's from now on (and `other` is
  // empty): the nodes a thread of the load made in a store of its own.
  void Adopt(NodeStore& other) {
    for (auto& block : other.m_blocks) m_blocks.push_back(std::move(block));
    other.m_blocks.clear();
    other.m_used = 0;
    other.m_blockSize = 16;
    // New nodes go in a block of their own: the last one adopted may be
    // full, and this store's own may have been.
    m_used = m_blockSize;
  }

 private:
  static constexpr std::size_t kMaxBlock = 1024;
  std::vector<std::unique_ptr<Node[]>> m_blocks;
  std::size_t m_blockSize = 16;  // a small project has few nodes
  std::size_t m_used = 0;
};

enum class UnitsSet : unsigned char { Both, IP, Metric };

struct Template {
  const Value* name = nullptr;
  long classId = 0;
  UnitsSet units = UnitsSet::Both;
  const Value* slots = nullptr;  // null: no slots
  NameIndex slotIndex;
  mutable std::unique_ptr<CzeTemplate> handle;  // what GetATemplate hands out

  // The items of a slot, or null.
  const Value* Slot(std::string_view slot) const;
  // The text of an item of a slot, or null.
  const Value* SlotItem(std::string_view slot, std::string_view item) const;
};

// The text of an item among a slot's items (null `items`: none), or null.
const Value* SlotItemOf(const Value* items, std::string_view item);

struct TemplateKey {
  long classId;
  std::string_view name;
  UnitsSet units;
  bool operator==(const TemplateKey&) const = default;
};
struct TemplateKeyHash {
  std::size_t operator()(const TemplateKey& key) const;
};

struct ClassName {
  long classId;
  std::string_view name;
  bool operator==(const ClassName&) const = default;
};
struct ClassNameHash {
  std::size_t operator()(const ClassName& key) const;
};

struct Document {
  std::string path;            // names the file in messages; Save() writes here (empty: nowhere)
  std::string source;          // the file's text while it is loaded (then empty)
  std::size_t sourceSize = 0;  // the size of the file's text once loaded
  bool sourceGone = false;     // parts of `source` were given back while it was read
  Arena arena;
  NameTable names;  // the member names of every value of the document
  ValueStore store{arena, names};
  Value* root = nullptr;
  // The file text of keys and strings spelled with escapes (flags kRawKey,
  // kRawText): their values hold the decoded text.
  std::unordered_map<const Value*, std::string_view> rawKeys;
  std::unordered_map<const Value*, std::string_view> rawTexts;
  NodeStore nodes;
  Node* project = nullptr;
  std::vector<Node*> areas;
  NameCursor areaCursor;  // areas opened by name
  std::unordered_map<long, std::vector<Node*>> streamsByClass;
  std::unordered_map<long, Node*> configByClass;
  std::unordered_map<std::string_view, std::vector<Node*>> simCasesByName;
  std::deque<Template> templates;
  std::unordered_map<std::string_view, Template*> templateByName;
  std::unordered_map<TemplateKey, Template*, TemplateKeyHash> templateByClass;
  mutable std::unique_ptr<std::unordered_map<ClassName, Node*, ClassNameHash>> componentByName;
  std::string projectName;
  std::string scenarioName;
  bool hasAccessList = false;
  std::vector<std::string> access;

  bool modified = false;
  long commitCount = 0;
  bool keepCommitted = false;  // names are added to `committed`
  std::vector<std::string> committed;

  Node& NewNode(Kind kind, Node* parent, Value& json);
  // A component of any area by class and name (built on the first lookup).
  Node* FindComponent(long classId, std::string_view name) const;
  // The template of that class and name for a units set, one for both sets
  // when there is no better one.
  const Template* FindAreaTemplate(long classId, std::string_view name, UnitsSet units) const;
};

// A name a caller asks for, as a view, with what the document's table knows
// of it when it is a text of the table's (else null): see
// CzeValueObject::AttributeName.
struct AskedName {
  std::string_view text;
  const NameTable::Spelling* spelled = nullptr;
};
inline AskedName Asked(const Document& doc, const char* name) {
  const NameTable::Spelling* spelled = doc.names.Spelled(name);
  return {spelled ? std::string_view(name, spelled->size) : std::string_view(name), spelled};
}

// The node's own attribute `name` (null for none), the name asked for so.
inline Value* FindAttribute(const Node& node, const char* name) {
  const AskedName asked = Asked(*node.doc, name);
  return node.attributes.Find(asked.text, asked.spelled);
}

// Gives the text of the file again (false and *error when it cannot).
using ReadAgain = std::function<bool(std::string* text, std::string* error)>;

// Loads a project file from its text; null and the message in *error when
// the text is refused. `name` names the file in messages. With `readAgain`
// the text goes as the values are made (a large file is then never held
// whole beside them), and is read again only to tell what is wrong with it
// or for the full reader.
std::unique_ptr<Document> LoadDocument(std::string text, const std::string& name,
                                       std::string* error, const ReadAgain& readAgain = {});

// Where the text of a saved document goes, a buffer at a time.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // False when the text cannot be taken (the save then stops).
  virtual bool Take(std::string_view text) = 0;
  // Takes the whole of `buffer`; a sink that keeps it gives back another
  // (of any size and contents) in its place. By default its text is taken.
  virtual bool TakeBuffer(std::string& buffer) { return Take(buffer); }
};
// Writes the text Save() writes into `sink`; false when the sink failed.
bool WriteDocument(const Document& doc, TextSink& sink);

class DocumentWriter;
// The text Save() writes in pieces, in the order of the file, whose texts
// can be made at once on several threads: each list or object of `cutFrom`
// elements or more (outside such another) is cut into runs of elements
// that took about `pieceBytes` of the file read, and the text around them
// is made at once. The pieces' texts one after another are the document's.
class DocumentPieces {
 public:
  DocumentPieces(const Document& doc, std::size_t pieceBytes, std::uint32_t cutFrom);
  ~DocumentPieces();
  DocumentPieces(const DocumentPieces&) = delete;
  DocumentPieces& operator=(const DocumentPieces&) = delete;
  std::size_t Count() const { return m_pieces.size(); }

  // Makes the texts of pieces, on one thread (a maker for each thread).
  class Maker {
   public:
    explicit Maker(const DocumentPieces& pieces);
    ~Maker();
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;
    // The text of piece `index` into `sink`; false when the sink failed.
    bool Write(std::size_t index, TextSink& sink);

   private:
    const DocumentPieces& m_pieces;
    std::unique_ptr<DocumentWriter> m_writer;
  };

  // A run of elements [first, last) of `container` at `level`, or (no
  // container) a text made already.
  struct Piece {
    const Value* container = nullptr;
    std::size_t level = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::string text;
  };

 private:
  const Document& m_doc;
  std::vector<Piece> m_pieces;
};
// The same text as one string.
std::string DocumentText(const Document& doc);
// Replaces doc.path with the document's text atomically (a link is followed
// and the file it names replaced). Nonzero on success; otherwise *error
// tells why and the old file is untouched. A file the user may not write
// is refused.
int SaveDocument(const Document& doc, std::string* error);
// Whether a save to `path` can make its temporary file beside the file it
// replaces: a name that the folder's file system takes.
bool SaveNameFits(const std::string& path, std::string* error);

// Open projects, in the order they were opened.
void RegisterDocument(Document* doc);
void UnregisterDocument(Document* doc);
const std::vector<Document*>& OpenDocuments();

// The projects root given at zeInitialize (empty before).
const std::string& ProjectsRoot();

}  // namespace zemodel
