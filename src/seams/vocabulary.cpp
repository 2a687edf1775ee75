// The drill's vocabulary: the title, the pair count and twenty Spanish/English pairs.
#include "items/data_store.h"

namespace lexdrill {
namespace {

// Each record: line number (low byte, high byte), text, NUL. Then the end marker.
// clang-format off
constexpr char kRecords[] =
    "\x26\x02" " I SPELL IN SPANISH YOU SPELL IN ENGLISH" "\0"
    "\x54\x02" " 20" "\0"
    "\x55\x02" " DIEZ Y OCHO,EIGHTEEN,JUEVES,THURSDAY" "\0"
    "\x56\x02" " ESCRITORIO,DESK,PAPEL,PAPER" "\0"
    "\x57\x02" " PARED,WALL,VENTANA,WINDOW" "\0"
    "\x58\x02" " POBRE,POOR,COMODO,COMFORTABLE" "\0"
    "\x59\x02" " LA CUCHARA,SPOON,JUGO DE NARANJA,ORANGE JUICE" "\0"
    "\x5A\x02" " EL INVIERNO,WINTER,NUNCA,NEVER" "\0"
    "\x5B\x02" " LA MADERA,WOOD,ORO,GOLD" "\0"
    "\x5C\x02" " ZAPATO,SHOE,PAN,BREAD" "\0"
    "\x5D\x02" " CERRADO,CLOSED,AYER,YESTERDAY" "\0"
    "\x5E\x02" " SECO,DRY,EL CORAZON,HEART" "\0"
    "\xFF\xFF" "\x01" "\0";
// clang-format on

constexpr auto kStore = RecordBlock(kRecords);
static_assert(kStore.size() == 383);

}  // namespace

std::span<const std::uint8_t> DataStore() {
  return kStore;
}

}  // namespace lexdrill
