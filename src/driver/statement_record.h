// The record of one statement: what the statement loop reads from the line
// (its label and operation, the variant of a directive's row) and what the
// line's handler and the encoder leave for the listing (how the line is
// listed, in what form, at what address, with what mark). The statement
// loop makes one for each line and passes it to the line's handler; a
// reader of lines of its own that assembles them (structure bodies) makes
// one for each of its lines. A plain record, so that every subsystem can
// take one without knowing the statement loop; one is made for every line,
// so it holds nothing that needs freeing.
#pragma once

#include <cstdint>

#include "listing/listing.h"
#include "source/tokenizer.h"

struct Operation;

struct Statement {
  bool has_label = false;        ///< an ordinary label, in label_name, still to be defined
  bool has_local_label = false;  ///< a local label ("$" and a digit), in label_name
  TokenText label_name;
  Operation* operation = nullptr;  ///< the operation-table entry the operation field names
  uint8_t variant = 0;             ///< a directive's: the variant of its table row
  /// How the line is listed: a directive's row says it, and its handler
  /// may change it; any other statement is listed as a source line.
  ListingPolicy listing = LISTED_AS_SOURCE;
  ListingForm form = FORM_PLAIN;
  char mark = ' ';        ///< an instruction's object-column mark, from its encoder
  uint32_t address = 0;   ///< the address its listing line shows: where it starts
};
