// The rules section of a component: a section named by the full item type
// code wins; otherwise the short code's section applies, directly or through
// its "list" of candidate sections, each restricted by its "Class" key.
#include "keydata32.h"
#include "textnum32.h"
#include "ze_scale.h"
#include "zelist.h"

namespace {

// What the caller's section buffer holds, terminator included.
constexpr std::size_t kSectionSize = 512;

}  // namespace

int CzeScale::GetReferenceObjectName(const char* shortCode, const char* classPart, char* section) {
  // Without a rules file no section exists.
  if (!m_pszRulesFile) return 0;
  if (_ze_ld_27(m_pszRulesFile, m_szItemType)) {
    text_copy(section, kSectionSize, m_szItemType);
    return 1;
  }
  if (!_ze_ld_27(m_pszRulesFile, shortCode)) return 0;

  char candidates[6144];
  if (!_ze_ld_10(m_pszRulesFile, shortCode, "list", candidates, "")) {
    return GetReferenceObjectName_2(shortCode, classPart, section);
  }
  // The short code's own section is a candidate only when its list names it.
  char candidate[128];
  while (candidates[0] != '\0' && list_pop_first(candidates, candidate)) {
    if (GetReferenceObjectName_2(candidate, classPart, section)) return 1;
  }
  return 0;
}

int CzeScale::GetReferenceObjectName_2(const char* candidate, const char* classPart,
                                       char* section) {
  char classes[6144];
  // A section without a "Class" key applies to every class.
  const bool applies = !m_pszRulesFile ||
                       !_ze_ld_10(m_pszRulesFile, candidate, "Class", classes, "") ||
                       list_is_sublist(classes, classPart);
  if (!applies) return 0;
  text_copy(section, kSectionSize, candidate);
  return 1;
}
