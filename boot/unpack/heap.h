// The bump allocator that stands in for the XZ decoder's malloc and free.
#pragma once

#include <cstddef>

extern "C" {

// A 4-byte aligned block that ends below heap_limit, or null. Once a request has not fitted, all
// others fail too until the heap has been emptied.
void* heap_alloc(ptrdiff_t size);

// Counts a block as released. Memory is used again only when no block is left.
void heap_release(void* block);
}
