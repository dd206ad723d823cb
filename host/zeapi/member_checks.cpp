// Checks of the members of a project file.
#include "member_checks.h"

#include <cstdint>
#include <limits>

namespace zemodel {

namespace {

constexpr const char* kAttributeShape =
    "expected a number, a text, a list of texts or an object with a number \"value\"";

// The attribute value shapes of the file (see attribute_value.h).
bool WellShaped(const Json& value) {
  if (value.is_number() || value.is_string()) return true;
  if (value.is_array()) {
    for (const Json& item : value) {
      if (!item.is_string()) return false;
    }
    return true;
  }
  if (!value.is_object()) return false;
  const auto number = value.find("value");
  if (number == value.end() || !number->is_number()) return false;
  for (const char* key : {"units", "currency"}) {
    const auto member = value.find(key);
    if (member != value.end() && !member->is_string()) return false;
  }
  return true;
}

// One level of the nesting walk: an object or array, and the position of
// the member or element it visits next.
struct Frame {
  const Json* value;
  std::size_t next;
};

// The path to the member or element each frame visited last.
std::vector<PathStep> PathOf(const std::vector<Frame>& frames) {
  std::vector<PathStep> path;
  for (const Frame& frame : frames) {
    const std::size_t index = frame.next - 1;
    if (frame.value->is_array()) {
      path.push_back(PathStep{true, index, {}});
    } else {
      const Members& members = frame.value->get_ref<const Members&>();
      path.push_back(
          PathStep{false, 0, (members.begin() + static_cast<std::ptrdiff_t>(index))->first});
    }
  }
  return path;
}

}  // namespace

Json* MemberChecks::Member(Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool MemberChecks::Nesting(const Json& root) {
  // Walked with a stack of its own: the point is not to recurse.
  std::vector<Frame> frames{{&root, 0}};
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next >= top.value->size()) {
      frames.pop_back();
      continue;
    }
    const std::size_t index = top.next++;
    const Json& child =
        top.value->is_array()
            ? (*top.value)[index]
            : (top.value->get_ref<const Members&>().begin() + static_cast<std::ptrdiff_t>(index))
                  ->second;
    if (!child.is_structured()) continue;
    if (frames.size() >= kMaxNesting) {
      m_problem = Problem{PathOf(frames), false,
                          "nested deeper than " + std::to_string(kMaxNesting) + " levels"};
      return false;
    }
    frames.push_back(Frame{&child, 0});
  }
  return true;
}

bool MemberChecks::Text(Json& object, const char* key, const std::string** out,
                        std::size_t maxLength) {
  Json* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  if (!member->is_string()) return Fail("expected a text");
  const std::string& text = member->get_ref<const std::string&>();
  if (maxLength > 0 && text.size() > maxLength) {
    return Fail("name longer than " + std::to_string(maxLength) + " characters");
  }
  *out = &text;
  return true;
}

bool MemberChecks::Whole(Json& object, const char* key, long* out, bool* present) {
  Json* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  const bool fits = (member->is_number_unsigned() &&
                     member->get<std::uint64_t>() <=
                         static_cast<std::uint64_t>(std::numeric_limits<long>::max())) ||
                    (member->is_number_integer() && !member->is_number_unsigned());
  if (!fits) return Fail("expected a whole number");
  *out = static_cast<long>(member->get<std::int64_t>());
  if (present) *present = true;
  return true;
}

bool MemberChecks::Flag(Json& object, const char* key, bool* out) {
  Json* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  if (!member->is_boolean()) return Fail("expected true or false");
  *out = member->get<bool>();
  return true;
}

bool MemberChecks::TextList(Json& object, const char* key, std::vector<std::string>* out,
                            bool* present) {
  Json* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  if (!member->is_array()) return Fail("expected an array");
  for (std::size_t i = 0; i < member->size(); ++i) {
    Step item(*this, i);
    if (!(*member)[i].is_string()) return Fail("expected a text");
    out->push_back((*member)[i].get<std::string>());
  }
  *present = true;
  return true;
}

bool MemberChecks::AttributesOf(Json& object, const char* key, Attributes* out) {
  Json* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  if (!member->is_object()) return Fail("expected an object");
  Members& members = member->get_ref<Members&>();
  for (auto& [name, value] : members) {
    if (name.size() <= kMaxAttributeName && WellShaped(value)) continue;
    Step attribute(*this, name);  // the path is built only for the message
    if (name.size() > kMaxAttributeName) {
      return Fail("attribute name longer than " + std::to_string(kMaxAttributeName) + " characters",
                  true);
    }
    return AttributeValue(value);
  }
  out->members = &members;
  const std::ptrdiff_t repeated = out->index.Build(members);
  if (repeated >= 0) {
    const std::string& name = (members.begin() + repeated)->first;
    const std::ptrdiff_t first = out->index.Find(members, name);
    Step attribute(*this, name);
    return Fail("repeats the attribute \"" + (members.begin() + first)->first +
                    "\" (letter case is ignored)",
                true);
  }
  return true;
}

bool MemberChecks::AttributeValue(const Json& value) {
  if (value.is_number() || value.is_string()) return true;
  if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      Step item(*this, i);
      if (!value[i].is_string()) return Fail("expected a text");
    }
    return true;
  }
  if (!value.is_object()) return Fail(kAttributeShape);
  const auto number = value.find("value");
  if (number == value.end()) return Fail("expected a number \"value\"");
  if (!number->is_number()) {
    Step step(*this, "value");
    return Fail("expected a number");
  }
  for (const char* key : {"units", "currency"}) {
    const auto member = value.find(key);
    if (member == value.end() || member->is_string()) continue;
    Step step(*this, key);
    return Fail("expected a text");
  }
  return true;
}

}  // namespace zemodel
