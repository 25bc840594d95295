/*
 * Carries out the choices the token policies make: emit has write_token call the writer method for
 * the chosen kind and checks the byte count it returns, while the other two functions collect what
 * the policies choose from.
 */
#include "packer/token_choice.h"

#include <cstdio>
#include <cstdlib>

namespace dezek::packing {
namespace {

unsigned write_token(TokenWriter& w, const Choice& c, uint8_t next_byte) {
  const auto coded = static_cast<uint16_t>(c.distance);
  switch (c.kind) {
    case Kind::literal: return w.literal(next_byte);
    case Kind::leave: return w.leave_literal_mode();
    case Kind::toggle: return w.toggle_table();
    case Kind::repeat: return w.repeat(false);
    case Kind::repeat_by_code: return w.repeat(true);
    case Kind::near: return w.near_match(c.index, c.length);
    case Kind::ring: return w.ring_match(c.index, c.length);
    case Kind::far: return w.far_match(coded, c.length);
    case Kind::long_match: return w.long_match(coded, c.length);
    case Kind::escape: return w.escape_match(coded, c.length);
  }
  return 0;
}

}  // namespace

// Must run before close_history: until then add compares against the whole list, so a distance
// held by two slots, or by a slot and the last match, is listed once.
void add_history_candidates(CandidateList& list, const TokenWriter& w, const MatchFinder& finder,
                            std::size_t pos, unsigned limit) {
  for (unsigned slot = 0; slot < 4; ++slot)
    list.add(finder, pos, effective_distance(w.ring_distance(slot)), limit);
  if (w.model().last_length > 0) list.add(finder, pos, effective_distance(w.model().last_distance), limit);
}

void forms_for(const TokenWriter& w, const Candidate& c, bool literal_mode, std::vector<Form>& out) {
  for_each_form(w, c, literal_mode, [&](const Form& form) { out.push_back(form); });
}

unsigned emit(TokenWriter& w, const Choice& c, uint8_t next_byte) {
  // Literal choices carry length 0 but write one byte; leave and toggle write none, which matches
  // their length 0.
  const unsigned planned = c.kind == Kind::literal ? 1 : c.length;
  const unsigned written = write_token(w, c, next_byte);
  if (written != planned) {
    std::fprintf(stderr, "packer: token wrote %u bytes, %u planned\n", written, planned);
    std::abort();
  }
  return written;
}

}  // namespace dezek::packing
