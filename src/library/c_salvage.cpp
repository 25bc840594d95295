// Salvaging through the C interface.
#include "library/c_support.h"

namespace {

// Maps by name, so the C constants need not share the enum's numbering. A value outside the enum
// counts as a failed output.
int result_code(dezek::SalvageResult result) {
  switch (result) {
    case dezek::SalvageResult::written: return DEZEK_SALVAGE_WRITTEN;
    case dezek::SalvageResult::output_exists: return DEZEK_SALVAGE_OUTPUT_EXISTS;
    case dezek::SalvageResult::output_guarded: return DEZEK_SALVAGE_OUTPUT_GUARDED;
    case dezek::SalvageResult::output_failed: return DEZEK_SALVAGE_OUTPUT_FAILED;
  }
  return DEZEK_SALVAGE_OUTPUT_FAILED;
}

}  // namespace

extern "C" {

int dezek_salvage(const dezek_input* input, const char* output, const dezek_salvage_options* options,
                  dezek_salvage_summary* summary) {
  using dezek::c_api::refuse;
  // All arguments are checked before run(), so a refused call has not started salvaging and leaves
  // the summary as it was.
  if (input == nullptr || output == nullptr) return refuse("a required pointer is null");
  if (options != nullptr && options->struct_size == 0)
    return refuse("dezek_salvage_options: struct_size is 0");
  if (summary != nullptr && summary->struct_size == 0)
    return refuse("dezek_salvage_summary: struct_size is 0");
  return static_cast<int>(dezek::c_api::run(DEZEK_ERROR_WRITE, [&] {
    dezek::SalvageOptions salvage;
    if (options != nullptr) {
      // Fields beyond the caller's struct_size read as zero, which here means no overwriting and
      // no callbacks. `user` is copied into each callback, so what it points to must last until
      // the salvage ends.
      void* user = DEZEK_C_FIELD(options, user);
      salvage.overwrite = DEZEK_C_FIELD(options, overwrite) != 0;
      salvage.on_volume_needed = dezek::c_api::volume_callback(DEZEK_C_FIELD(options, volume_needed), user);
      salvage.on_damage = dezek::c_api::damage_callback(DEZEK_C_FIELD(options, on_damage), user);
      // Left unset when the caller gave no function, since a wrapper around a null pointer would
      // look callable. The path pointer is good for the duration of the callback only.
      if (const auto on_entry = DEZEK_C_FIELD(options, on_entry)) {
        salvage.on_entry = [on_entry, user](const std::string& path, bool kept) {
          on_entry(user, path.c_str(), kept ? 1 : 0);
        };
      }
    }
    const dezek::SalvageSummary done = dezek::salvage(input->input, output, salvage);
    // Reached only when salvage() returned; if it threw, the caller's summary keeps its old
    // contents.
    if (summary != nullptr) {
      dezek_salvage_summary full{};
      full.struct_size = sizeof full;
      // An output that exists or could not be written is reported here and not by the return
      // value, which is still DEZEK_OK. Callers have to look at both.
      full.result = result_code(done.result);
      full.kept = done.kept;
      full.left_out = done.left_out;
      full.header_carried_over = done.header_carried_over;
      dezek::c_api::copy_within(summary, full);
    }
    return long{DEZEK_OK};
  }));
}

}  // extern "C"
