/*
 * Flattens an entry or a damage report into a Python tuple in which position alone identifies a
 * value, so reordering the arguments changes what the Python side reads.
 */
#include "python/entries.h"

namespace py = pybind11;

namespace dezek::python {
namespace {

const char* kind_name(DamageKind kind) {
  switch (kind) {
    case DamageKind::data_before_archive: return "data_before_archive";
    case DamageKind::unreadable: return "unreadable";
    case DamageKind::ends_early: return "ends_early";
    case DamageKind::missing_volume: return "missing_volume";
  }
  // Reached only by a value outside the four cases, each of which returns.
  return "unreadable";
}

}  // namespace

py::tuple entry_tuple(const Entry& entry) {
  // An empty optional, a date with no moment, becomes None; the cast gives py::int_ the same
  // integer type whatever time_t is.
  const std::optional<std::time_t> modified = entry.modified();
  return py::make_tuple(
      py::bytes(entry.path), py::bytes(entry.name), py::bytes(entry.stored_name), entry.size,
      entry.packed_size, entry.crc32, entry.dos_time, entry.attributes, entry.host_os, entry.method,
      entry.version, entry.folder, entry.encrypted, entry.split, entry.split_before, entry.header_intact,
      entry.volume, entry.offset, entry.uncertain,
      modified ? py::object(py::int_(static_cast<long long>(*modified))) : py::object(py::none()));
}

py::tuple damage_tuple(const Damage& damage) {
  return py::make_tuple(kind_name(damage.kind), damage.volume, py::bytes(damage.volume_name), damage.offset,
                        damage.length, py::bytes(damage.lost_path));
}

}  // namespace dezek::python
