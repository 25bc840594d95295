// The library's entries and damage reports as plain tuples, which
// dezek/__init__.py turns into ZekInfo and Damage objects: the names stay
// bytes here, decoded there in one place.
#pragma once

#include <pybind11/pybind11.h>

#include "dezek/dezek.hpp"

namespace dezek::python {

// (path, name, stored_name, size, packed_size, crc32, dos_time, attributes,
//  host_os, method, version, folder, encrypted, split_after, split_before,
//  header_intact, volume, offset, modified), `modified` a POSIX time or
// None.  Needs the GIL.
pybind11::tuple entry_tuple(const Entry& entry);

// (kind, volume, volume_name, offset, length, lost_path), `kind` the
// DamageKind's name.  Needs the GIL.
pybind11::tuple damage_tuple(const Damage& damage);

}  // namespace dezek::python
