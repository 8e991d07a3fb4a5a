// Included in front of every C and C++ file that is built for ARM. With all symbols hidden the
// compiler reaches code and data relative to the program counter and makes no offset table.
#pragma GCC visibility push(hidden)
