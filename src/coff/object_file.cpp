/*
 * Stores a symbol's name, in the string table too when the entry cannot hold it.
 */
#include "coff/object_file.h"

void set_symbol_name(ObjectFile& file, ObjectSymbol& symbol, std::string name) {
  symbol.name_offset = 0;
  if (name.size() > SYMBOL_NAME_LENGTH) {
    // In an empty table the first long name gets offset 4.
    symbol.name_offset = static_cast<uint32_t>(file.strings.size() + STRING_TABLE_LENGTH_SIZE);
    file.strings.append(name);
    file.strings.push_back('\0');
  }
  symbol.name = std::move(name);
}
