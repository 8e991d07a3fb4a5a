#include "boot/unpack/emit_text.h"

namespace {

void character_sink(char /*character*/) {}

}  // namespace

void emit_text(const char* text) {
    for (; *text != '\0'; ++text)
        character_sink(*text);
}
