// How the SDL backend keeps its memory small, where the C library allows it (glibc; elsewhere
// these do nothing): the allocator tuned once at start-up, free memory handed back to the
// system after the work that leaves most of it behind (a new screen's decoding, the install's
// check), and how many worker threads do that work beside the main thread.
#pragma once

namespace brisamo::sdl {

// Before any thread starts. Decoded images and software textures are blocks of megabytes that a
// screen change frees. glibc raises its mmap threshold past the size of every such block freed,
// after which new ones come from the heap, whose freed pages it keeps: the memory of every
// screen seen would stay resident. A fixed threshold keeps them mapped, so a released texture's
// memory goes back to the system. And glibc gives every thread that allocates an arena of its
// own, whose freed pages stay too: the few worker threads share two.
void tune_allocator();

// Hands the pages that the allocator holds free back to the system.
void return_free_memory();

// The worker threads that decode a new screen's art or check the install: the machine's cores
// but the one the main thread keeps, at most four, at least one.
int worker_threads();

}  // namespace brisamo::sdl
