// What the token policies share: the copies found at a position, the ways
// the model allows to code each, their prices, and the writing of the
// chosen token.  Internal to the packer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "packer/match_finder.h"
#include "packer/token_writer.h"

namespace dezek::packing {

// The longest any token writes; a match is never searched beyond it.
constexpr unsigned MAX_TOKEN_LENGTH = 266;

// The decoder's window, laid out in front of the file (see MatchFinder).
constexpr std::size_t WINDOW_BYTES = 65536;

// What one flag bit costs on average once the flag byte codes (5 to 10
// bits for eight flag bits) are shared out: about one bit, 8.0 bits a
// flag byte on text and source trees.
constexpr double FLAG_BIT_COST = 1.0;

struct Candidate {
  uint32_t distance;  // effective: 1 to 65536
  unsigned length;    // bytes it reproduces, capped at what is left and MAX_TOKEN_LENGTH
};

enum class Kind : uint8_t {
  literal,
  leave,
  toggle,
  repeat,
  repeat_by_code,
  near,
  ring,
  far,
  long_match,
  escape
};

struct Choice {
  Kind kind = Kind::literal;
  uint32_t distance = 0;  // effective
  unsigned length = 0;
  unsigned index = 0;  // short-list position or ring slot
};

// A match form usable for a candidate, with the lengths it can code there.
struct Form {
  Choice choice;
  unsigned min_length;
  unsigned max_length;
};

class CandidateList {
 public:
  void clear() {
    items_.clear();
    history_ = SIZE_MAX;
  }
  // The candidates added so far are the distinct distances of the match
  // history; later ones come from the hash chain, which never repeats a
  // distance, so only the history needs looking through for duplicates.
  void close_history() { history_ = items_.size(); }
  // Adds the candidate when it reproduces more than `shorter_than_this`
  // bytes (and at least 2); returns its length, 0 when it was not added.
  unsigned add(const MatchFinder& finder, std::size_t pos, uint32_t distance, unsigned limit,
               unsigned shorter_than_this = 1) {
    if (distance == 0 || distance > 65536 || limit < 2) return 0;
    // The byte that would make it longer decides most candidates at once,
    // and the first two bytes most of the rest.
    if (shorter_than_this >= 2 && shorter_than_this < limit &&
        finder.at(pos + shorter_than_this) != finder.at(pos + shorter_than_this - distance)) {
      return 0;
    }
    if (!finder.pair_matches(pos, distance)) return 0;
    const std::size_t known = std::min(history_, items_.size());
    for (std::size_t i = 0; i < known; ++i) {
      if (items_[i].distance == distance) return 0;
    }
    const unsigned length = finder.match_length(pos, distance, limit);
    if (length < 2 || length <= shorter_than_this) return 0;
    items_.push_back({distance, length});
    return length;
  }
  const std::vector<Candidate>& items() const { return items_; }

 private:
  std::vector<Candidate> items_;
  std::size_t history_ = SIZE_MAX;
};

// Every way the model allows to code a copy from `c.distance` back.  With
// `literal_mode` only the escape match qualifies.
template <class Visit>
void for_each_form(const TokenWriter& w, const Candidate& c, bool literal_mode, Visit&& visit) {
  const auto coded = static_cast<uint16_t>(c.distance);
  if (literal_mode) {
    if (coded < 8192 && c.length >= 3)
      visit(Form{{Kind::escape, c.distance, 0, 0}, 3, std::min(c.length, 4u)});
    return;
  }
  const DecoderState& m = w.model();
  if (m.last_length > 0 && effective_distance(m.last_distance) == c.distance && c.length >= m.last_length) {
    visit(Form{{Kind::repeat, c.distance, 0, 0}, m.last_length, m.last_length});
  }
  for (unsigned slot = 0; slot < 4; ++slot) {
    if (effective_distance(w.ring_distance(slot)) != c.distance) continue;
    const LengthRange range = w.ring_range(slot);
    visit(Form{{Kind::ring, c.distance, 0, slot}, range.min, std::min(c.length, range.max)});
  }
  if (c.distance <= 256) {
    visit(Form{{Kind::near, c.distance, 0, w.short_position(c.distance)}, 2, std::min(c.length, 10u)});
  }
  const LengthRange long_range = w.long_range(coded);
  visit(Form{{Kind::long_match, c.distance, 0, 0}, long_range.min, std::min(c.length, long_range.max)});
  if (c.distance >= 32768 && c.distance <= 65535) {
    visit(Form{{Kind::far, c.distance, 0, 0}, 5, std::min(c.length, 260u)});
  }
}

// Cost in bits of a match choice, its flag bits included; a far match
// before the short table is on includes the toggle.
inline double match_cost(const TokenWriter& w, const Choice& c) {
  const auto coded = static_cast<uint16_t>(c.distance);
  const double short_flag = FLAG_BIT_COST * w.flag_cost(TokenKind::short_match);
  switch (c.kind) {
    case Kind::repeat: return short_flag + w.repeat_cost();
    case Kind::near: return short_flag + w.near_cost(c.index, c.length);
    case Kind::ring: return short_flag + w.ring_cost(c.index, c.length);
    case Kind::far:
      return short_flag + w.far_cost(c.length) + (w.model().short_table_select != 0 ? 0u : w.toggle_cost());
    case Kind::long_match:
      return FLAG_BIT_COST * w.flag_cost(TokenKind::long_match) + w.long_cost(coded, c.length);
    case Kind::escape: return w.escape_match_cost(coded);
    default: return 0;
  }
}

// What a policy works on.  A file packed in pieces is scanned up to
// `stop`, a lookahead short of the bytes read so far, and resumed once more
// bytes are in; tokens may still read up to `end`.  The last piece is
// scanned to its end (stop == end).
struct Scan {
  MatchFinder& finder;
  TokenWriter& writer;
  std::size_t end;   // buffer size
  std::size_t stop;  // the scan pauses at the first token boundary from here on
};

// Adds the copies the match history offers: the ring of recent distances
// and the last match.
void add_history_candidates(CandidateList& list, const TokenWriter& w, const MatchFinder& finder,
                            std::size_t pos, unsigned limit);

// The forms of a candidate, collected.
void forms_for(const TokenWriter& w, const Candidate& c, bool literal_mode, std::vector<Form>& out);

// Writes the token and returns the bytes it produces.  The policies chose
// its length from the bytes a copy reproduces; a token that the model says
// writes a different count would put every later byte out of place, so
// that stops the program.
unsigned emit(TokenWriter& w, const Choice& c, uint8_t next_byte);

}  // namespace dezek::packing
