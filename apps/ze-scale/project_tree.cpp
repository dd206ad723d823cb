// Reading a project file into an nlohmann tree with RapidJSON's iterative
// reader, over the file a buffer at a time: several times faster than
// nlohmann's own parser, and without the text in memory.
#include "project_tree.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zecli {

namespace {

class TreeHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeHandler> {
 public:
  Json root;

  bool Null() { return Put(Json(nullptr)); }
  bool Bool(bool value) { return Put(Json(value)); }
  // Whole numbers as nlohmann's parser holds them: unsigned unless
  // negative.
  bool Int(int value) { return Int64(value); }
  bool Uint(unsigned value) { return Uint64(value); }
  bool Int64(std::int64_t value) {
    return value >= 0 ? Uint64(static_cast<std::uint64_t>(value)) : Put(Json(value));
  }
  bool Uint64(std::uint64_t value) { return Put(Json(value)); }
  bool Double(double value) { return Put(Json(value)); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return Put(Json(std::string(text, length)));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    m_key.assign(text, length);
    return true;
  }
  bool StartObject() { return Put(Json::object(), true); }
  bool StartArray() { return Put(Json::array(), true); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  bool Put(Json value, bool opens = false) {
    Json* placed = nullptr;
    if (m_open.empty()) {
      root = std::move(value);
      placed = &root;
    } else if (m_open.back()->is_object()) {
      // A key given twice: the last value at the first place, as nlohmann's
      // parser has it.
      Json& member = (*m_open.back())[m_key];
      member = std::move(value);
      placed = &member;
    } else {
      m_open.back()->push_back(std::move(value));
      placed = &m_open.back()->back();
    }
    // Ancestors are not added to while a descendant is open, so the
    // pointers to the open objects and arrays stay valid.
    if (opens) m_open.push_back(placed);
    return true;
  }

  bool Close() {
    m_open.pop_back();
    return true;
  }

  std::vector<Json*> m_open;
  std::string m_key;
};

template <typename Stream>
std::optional<Json> TreeOf(Stream& stream) {
  TreeHandler handler;
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
  if (!reader.Parse<kFlags>(stream, handler)) return std::nullopt;
  return std::move(handler.root);
}

}  // namespace

std::optional<Json> ReadProjectTree(const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
  if (!in) return std::nullopt;
  char buffer[64 * 1024];
  rapidjson::FileReadStream bytes(in.get(), buffer, sizeof buffer);
  // A byte order mark before the text is skipped, as the model skips it.
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::FileReadStream> stream(bytes);
  return TreeOf(stream);
}

std::optional<Json> ParseProjectTree(const std::string& text) {
  rapidjson::StringStream stream(text.c_str());
  return TreeOf(stream);
}

}  // namespace zecli
