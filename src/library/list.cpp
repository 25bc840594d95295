// dezek::list: the engine's catalog as public entries.
#include "archive/volume_name.h"
#include "commands/catalog.h"
#include "library/errors.h"
#include "library/input.h"

namespace dezek {
namespace {

// Appends entries and damage to the caller's listing as the catalog reports them, which fixes the
// order the indexes follow. It holds references, so options, page and listing must all outlive it.
class ListingEvents final : public CatalogEvents {
 public:
  ListingEvents(const ListOptions& options, const CodePage& page, Listing& listing)
      : options_(options), page_(page), listing_(listing) {}

  bool volume_needed(const std::string& name) override {
    // Without a callback the answer is no. The test comes first because calling an empty
    // std::function throws.
    return options_.on_volume_needed && options_.on_volume_needed(name);
  }
  void damage_found(const DamageReport& report) override {
    Damage damage = damage_of(report, &page_);
    // The callback runs before the push because the move empties `damage`. If it throws, this
    // damage is not added.
    if (options_.on_damage) options_.on_damage(damage);
    listing_.damage.push_back(std::move(damage));
  }
  void entry_found(const CatalogEntry& found) override {
    Entry entry = entry_of(found.header, &page_);
    // The header describes a single piece; the catalog's own values for size, checksum, split and
    // header state replace what entry_of() took from it.
    entry.packed_size = found.packed_size;
    entry.crc32 = found.file_crc;
    entry.split = found.split_after;
    entry.split_before = found.split_before;
    entry.header_intact = found.headers_intact;
    listing_.entries.push_back(std::move(entry));
  }

 private:
  const ListOptions& options_;
  const CodePage& page_;
  Listing& listing_;
};

}  // namespace

Listing list(const Input& input, const ListOptions& options) {
  // An unusable code page throws here, before the archive is opened.
  const CodePage page = code_page_or_throw(options.code_page);
  Listing listing;
  ListingEvents events(options, page, listing);
  // Entries and damage reach `listing` through the events during this call; volumes and flags are
  // copied from the catalog afterwards.
  const Catalog catalog =
      catalog_archive(input.name(), events, options.tolerate_damage, InputAccess::opener(input), true);
  // Nothing read at all: there is no listing to give.
  if (catalog.failure != Failure::none && listing.entries.empty() && catalog.volumes.size() <= 1)
    throw_failure(catalog.failure, input.name(), catalog.system_error, catalog.failure_offset);
  for (const CatalogVolume& volume : catalog.volumes) listing.volumes.push_back({volume.name, volume.size});
  listing.solid = catalog.solid;
  listing.main_header_intact = catalog.main_header_intact;
  // Something was read before the failure, so the partial listing is returned with the reason
  // noted in it instead of being lost to an exception.
  if (catalog.failure != Failure::none) {
    listing.stopped = error_code_of(catalog.failure);
    listing.stopped_offset = catalog.failure_offset;
  }
  return listing;
}

// The conversion to std::string selects another overload; passing the view on as it is would call
// this function again without end.
std::string next_volume_name(std::string_view volume) { return dezek::next_volume_name(std::string(volume)); }

}  // namespace dezek
