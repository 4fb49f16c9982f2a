#pragma once
// The ini reader (base/ini_file.h) against iniparser_load, the reference it
// keeps to: the same refusal, or the same entries with the same values.

#include <iniparser/iniparser.h>

#include <cstring>
#include <string>
#include <string_view>

#include "base/ini_file.h"
#include "fuzz_support.h"

namespace fuzz {

// iniparser's complaints, which the comparison does not need.
inline int ignoreIniparser(const char*, ...) { return 0; }

// `path` holds `text`.
inline void checkIniAsIniparser(const std::string& path, std::string_view text) {
  iniparser_set_error_callback(ignoreIniparser);
  dictionary* reference = iniparser_load(path.c_str());
  base_ini_file* file = nullptr;
  base_ini_parse(text.data(), text.size(), SIZE_MAX, &file, nullptr);
  const base::IniFilePtr parsed(file);
  check((reference != nullptr) == (parsed != nullptr), "the ini reader refuses what iniparser refuses");
  if (!reference) return;
  check(base_ini_count(file) == static_cast<size_t>(reference->n),
        "the ini reader holds iniparser's entries");
  for (ssize_t i = 0; i < reference->size; ++i) {
    if (!reference->key[i]) continue;
    const char* value = base_ini_get(file, reference->key[i]);
    const char* expected = reference->val[i];
    check(base_ini_has(file, reference->key[i]) &&
              (expected ? value && std::strcmp(value, expected) == 0 : value == nullptr),
          "the ini reader gives iniparser's values");
  }
  iniparser_freedict(reference);
}

}  // namespace fuzz
