// Extraction and testing through the C interface: the C options as
// dezek::ExtractOptions, the C callbacks told through the C++ ones.
#include "library/c_support.h"

namespace {

using dezek::c_api::refuse;
using dezek::c_api::run;

int outcome_code(dezek::FileOutcome outcome) {
  switch (outcome) {
    case dezek::FileOutcome::ok: return DEZEK_OUTCOME_OK;
    case dezek::FileOutcome::crc_failed: return DEZEK_OUTCOME_CRC_FAILED;
    case dezek::FileOutcome::cannot_create: return DEZEK_OUTCOME_CANNOT_CREATE;
    case dezek::FileOutcome::unknown_method: return DEZEK_OUTCOME_UNKNOWN_METHOD;
    case dezek::FileOutcome::encrypted: return DEZEK_OUTCOME_ENCRYPTED;
    case dezek::FileOutcome::exists: return DEZEK_OUTCOME_EXISTS;
    case dezek::FileOutcome::lost: return DEZEK_OUTCOME_LOST;
  }
  // Reached only by a value outside the enumerators, which is then reported as a failure and not
  // as success.
  return DEZEK_OUTCOME_CRC_FAILED;
}

// Used by both extraction calls, so the flags mean the same in each. The two bits are independent;
// with flags 0, files are written under their full paths.
void apply_flags(int flags, dezek::ExtractOptions& options) {
  options.full_paths = (flags & DEZEK_EXTRACT_FLAT) == 0;
  options.test_only = (flags & DEZEK_EXTRACT_TEST) != 0;
}

// The caller's options, read as far as its struct reaches.
dezek::ExtractOptions options_of(const dezek_extract_options* c) {
  dezek::ExtractOptions options;
  if (c == nullptr) return options;
  // The one pointer is handed to every callback. The lambdas below capture it by value, so they do
  // not refer back to the options struct, but what it points to must last through the run.
  void* user = DEZEK_C_FIELD(c, user);
  if (const char* destination = DEZEK_C_FIELD(c, destination)) options.destination = destination;
  apply_flags(DEZEK_C_FIELD(c, flags), options);
  if (const char* const* masks = DEZEK_C_FIELD(c, masks)) {
    // The array ends at a null pointer, not at a count; without that last element the loop would
    // run past its end.
    for (; *masks != nullptr; ++masks) options.masks.emplace_back(*masks);
  }
  if (const auto select = DEZEK_C_FIELD(c, select)) {
    options.select = [select, user](const dezek::Entry& entry) {
      // This struct lives on the stack, so the caller's function may use the pointer only until it
      // returns.
      dezek_entry_info info{};
      info.struct_size = sizeof info;
      dezek::c_api::fill_entry_info(entry, &info);
      return select(user, &info) != 0;
    };
  }
  // These two C fields are worded the opposite way from the C++ options, so the test is for 0:
  // keep_existing 1 gives overwrite false, and remove_damaged 0 gives keep_damaged true.
  options.overwrite = DEZEK_C_FIELD(c, keep_existing) == 0;
  options.keep_damaged = DEZEK_C_FIELD(c, remove_damaged) == 0;
  options.tolerate_damage = DEZEK_C_FIELD(c, tolerate_damage) != 0;
  options.code_page = dezek::c_api::code_page_of(DEZEK_C_FIELD(c, code_page));
  options.on_volume_needed = dezek::c_api::volume_callback(DEZEK_C_FIELD(c, volume_needed), user);
  options.on_damage = dezek::c_api::damage_callback(DEZEK_C_FIELD(c, on_damage), user);
  if (const auto on_file = DEZEK_C_FIELD(c, on_file)) {
    options.on_file = [on_file, user](const dezek::Entry& entry, const std::string& path,
                                      dezek::FileOutcome outcome) {
      dezek_entry_info info{};
      info.struct_size = sizeof info;
      dezek::c_api::fill_entry_info(entry, &info);
      // The path text also belongs to this call; a caller that wants it later has to copy it.
      on_file(user, &info, path.c_str(), outcome_code(outcome));
    };
  }
  return options;
}

}  // namespace

extern "C" {

// DEZEK_OK says that the run came to its end, not that each file came out whole; that is what the
// errors count is for. Either count pointer may be null, and both counts are left unwritten if the
// run throws.
int dezek_extract(const char* path, const char* destination, int flags, long* files, long* errors) {
  if (path == nullptr) return refuse("a required pointer is null");
  return static_cast<int>(run(DEZEK_ERROR_WRITE, [&] {
    dezek::ExtractOptions options;
    if (destination != nullptr) options.destination = destination;
    apply_flags(flags, options);
    const dezek::ExtractSummary summary = dezek::extract(path, options);
    if (files != nullptr) *files = summary.files;
    if (errors != nullptr) *errors = summary.errors;
    return long{DEZEK_OK};
  }));
}

int dezek_extract_input(const dezek_input* input, const dezek_extract_options* options,
                        dezek_extract_summary* summary) {
  if (input == nullptr) return refuse("a required pointer is null");
  // Both sizes are checked before the run starts, so a refused call has extracted nothing.
  if (options != nullptr && options->struct_size == 0)
    return refuse("dezek_extract_options: struct_size is 0");
  if (summary != nullptr && summary->struct_size == 0)
    return refuse("dezek_extract_summary: struct_size is 0");
  return static_cast<int>(run(DEZEK_ERROR_WRITE, [&] {
    const dezek::ExtractSummary done = dezek::extract(input->input, options_of(options));
    if (summary != nullptr) {
      // Filled in at this library's own size first, because the caller's struct may be shorter and
      // setting its fields directly could write past its end.
      dezek_extract_summary full{};
      full.struct_size = sizeof full;
      full.files = done.files;
      full.errors = done.errors;
      full.broken_headers = done.broken_headers;
      full.main_header_intact = done.main_header_intact;
      full.lost = done.lost;
      full.damage = done.damage;
      dezek::c_api::copy_within(summary, full);
    }
    return long{DEZEK_OK};
  }));
}

}  // extern "C"
