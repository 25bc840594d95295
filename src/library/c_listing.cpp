// dezek_listing: an archive's entries, volumes and damage from its headers,
// held for the C caller to walk by index.
#include "library/c_support.h"

// Owns the whole C++ result. The name and path pointers handed out below point into it, so they
// stay valid until dezek_listing_free() and no longer.
struct dezek_listing {
  dezek::Listing listing;
};

namespace {

using dezek::c_api::refuse;
using dezek::c_api::run;

}  // namespace

extern "C" {

int dezek_list(const dezek_input* input, const dezek_open_options* options, dezek_listing** listing) {
  // Checked before anything is written through `listing`. Past this line the caller's handle is
  // null unless the call succeeds, so a failed listing can still be passed to
  // dezek_listing_free().
  if (input == nullptr || listing == nullptr) return refuse("a required pointer is null");
  *listing = nullptr;
  // Null options mean all defaults. A struct_size of 0 would make every field count as absent, so
  // it is refused instead of being taken for defaults.
  if (options != nullptr && options->struct_size == 0) return refuse("dezek_open_options: struct_size is 0");
  // The listing and its allocation both happen inside run(), so no exception reaches C; one that
  // is neither an Error nor a lack of memory comes back as DEZEK_ERROR_READ.
  return static_cast<int>(run(DEZEK_ERROR_READ, [&] {
    dezek::ListOptions list;
    dezek::c_api::take_open_options(options, list);
    *listing = new dezek_listing{dezek::list(input->input, list)};
    return long{DEZEK_OK};
  }));
}

size_t dezek_listing_count(const dezek_listing* listing) {
  return listing == nullptr ? 0 : listing->listing.entries.size();
}

int dezek_listing_entry(const dezek_listing* listing, size_t index, dezek_entry_info* info) {
  if (listing == nullptr || info == nullptr) return refuse("a required pointer is null");
  if (info->struct_size == 0) return refuse("dezek_entry_info: struct_size is 0");
  // The index is unsigned, so this one test covers the whole range; an empty listing refuses every
  // index.
  if (index >= listing->listing.entries.size()) return refuse("no entry at that index");
  dezek::c_api::fill_entry_info(listing->listing.entries[index], info);
  return DEZEK_OK;
}

size_t dezek_listing_volume_count(const dezek_listing* listing) {
  return listing == nullptr ? 0 : listing->listing.volumes.size();
}

// Out of range or a null listing gives null without recording a last error, and `size` is then
// left untouched. `size` itself may be null.
const char* dezek_listing_volume(const dezek_listing* listing, size_t index, int64_t* size) {
  if (listing == nullptr || index >= listing->listing.volumes.size()) return nullptr;
  const dezek::Volume& volume = listing->listing.volumes[index];
  if (size != nullptr) *size = volume.size;
  return volume.name.c_str();
}

size_t dezek_listing_damage_count(const dezek_listing* listing) {
  return listing == nullptr ? 0 : listing->listing.damage.size();
}

int dezek_listing_damage(const dezek_listing* listing, size_t index, dezek_damage* damage) {
  if (listing == nullptr || damage == nullptr) return refuse("a required pointer is null");
  if (damage->struct_size == 0) return refuse("dezek_damage: struct_size is 0");
  if (index >= listing->listing.damage.size()) return refuse("no damage at that index");
  dezek::c_api::fill_damage(listing->listing.damage[index], damage);
  return DEZEK_OK;
}

int dezek_listing_solid(const dezek_listing* listing) { return listing != nullptr && listing->listing.solid; }

int dezek_listing_main_header_intact(const dezek_listing* listing) {
  return listing != nullptr && listing->listing.main_header_intact;
}

// The failure that cut the listing short, negated into the C error codes. A null listing and a
// complete one both give DEZEK_OK.
int dezek_listing_stopped(const dezek_listing* listing) {
  if (listing == nullptr || !listing->listing.stopped) return DEZEK_OK;
  return -static_cast<int>(*listing->listing.stopped);
}

void dezek_listing_free(dezek_listing* listing) { delete listing; }

}  // extern "C"
