#pragma once

// Hands a text to the character sink, which discards it: the start-up code knows no device.
// To read the texts, stop here in a debugger.
extern "C" void emit_text(const char* text);
