// The benchmark cases, each program figure next to the tool it is held
// against. Registered in this order by registerCases.
#pragma once

namespace bench {

// Case names, for the summary.
constexpr const char* wcName = "a_index_build/wc_-l";
constexpr const char* buildName = "a_index_build/peldra";
constexpr const char* startupName = "b_startup_valid_index/peldra";
constexpr const char* openName = "c_open_1000_line_directory/peldra";
constexpr const char* grepName = "d_find_nothing/grep_-c_-i_-F";
constexpr const char* findName = "d_find_nothing/peldra";
constexpr const char* scriptFindName = "e_script_find_nothing/peldra_--find";

// The text that occurs nowhere in a generated catalogue.
constexpr const char* absentText = "zqxjkv";

void registerCases();

}  // namespace bench
