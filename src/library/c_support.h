// What the files of the C interface share: the guard that keeps exceptions
// out of C and records the last error, the growable structs read and
// written within their struct_size, and C callbacks as C++ ones.
#pragma once

#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <type_traits>

#include "dezek/dezek.h"
#include "dezek/dezek.hpp"

struct dezek_input {
  dezek::Input input;
};

namespace dezek::c_api {

// Records a failure as the calling thread's last error and returns `code`.
// Never throws: when even the text cannot be kept, it is left empty.
int fail(int code, const char* what, const std::string& volume = {}, int system_error = 0) noexcept;

// DEZEK_ERROR_ARGUMENT, recorded with why.
inline int refuse(const char* why) noexcept { return fail(DEZEK_ERROR_ARGUMENT, why); }

const char* code_text(int code) noexcept;

// Runs `call`, which returns a count or DEZEK_OK; whatever it throws
// becomes an error code and the thread's last error: an Error its own
// code, running out of memory DEZEK_ERROR_MEMORY, anything else (a C++
// caller's callback, the standard library) `fallback`.
template <typename Call>
long run(int fallback, Call call) noexcept {
  try {
    return call();
  } catch (const Error& error) {
    return fail(-static_cast<int>(error.code()), error.what(), error.volume(), error.system_error());
  } catch (const std::bad_alloc&) {
    return fail(DEZEK_ERROR_MEMORY, code_text(DEZEK_ERROR_MEMORY));
  } catch (const std::exception& error) {
    return fail(fallback, error.what());
  } catch (...) {
    return fail(fallback, code_text(fallback));
  }
}

// Whether `field` lies wholly within the struct_size the caller gave.
#define DEZEK_C_FITS(object, field)                                                       \
  (offsetof(std::remove_cvref_t<decltype(*(object))>, field) + sizeof((object)->field) <= \
   (object)->struct_size)

// A field of a caller's growable struct, or its zero when the caller's
// struct has no room for it.
#define DEZEK_C_FIELD(object, field) \
  (DEZEK_C_FITS(object, field) ? (object)->field : std::remove_cvref_t<decltype((object)->field)>{})

// Copies `full` over the caller's struct as far as its struct_size reaches
// and no further; struct_size keeps the caller's value.
template <typename Struct>
void copy_within(Struct* out, const Struct& full) noexcept {
  const std::size_t size = out->struct_size;
  std::memcpy(static_cast<void*>(out), &full, size < sizeof full ? size : sizeof full);
  out->struct_size = size;
}

// `entry` in full into the caller's struct; its strings point into `entry`.
void fill_entry_info(const Entry& entry, dezek_entry_info* info) noexcept;

// `damage` into the caller's struct; its strings point into `damage`.
void fill_damage(const Damage& damage, dezek_damage* out) noexcept;

std::function<bool(const std::string&)> volume_callback(dezek_volume_callback callback, void* user);
std::function<void(const Damage&)> damage_callback(dezek_damage_callback callback, void* user);

// The code page a C option names: NULL or "" is 437.
inline std::string code_page_of(const char* number) {
  return number == nullptr || *number == '\0' ? "437" : number;
}

// What dezek_open_options says, into OpenOptions or ListOptions, which
// share these fields; nothing when `options` is null (all defaults).
template <typename Options>
void take_open_options(const dezek_open_options* options, Options& into) {
  if (options == nullptr) return;
  void* user = DEZEK_C_FIELD(options, user);
  into.code_page = code_page_of(DEZEK_C_FIELD(options, code_page));
  into.tolerate_damage = DEZEK_C_FIELD(options, tolerate_damage) != 0;
  into.on_volume_needed = volume_callback(DEZEK_C_FIELD(options, volume_needed), user);
  into.on_damage = damage_callback(DEZEK_C_FIELD(options, on_damage), user);
}

}  // namespace dezek::c_api
