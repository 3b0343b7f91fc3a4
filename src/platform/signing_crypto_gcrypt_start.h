// libgcrypt's one-time start, shared by the code that calls libgcrypt on either host.
#pragma once

namespace quarvel {

// Starts libgcrypt once per process (any thread may call it, any number of times): checks the
// library's version against the header's, sets up its secure memory (a pool it wipes on release) and
// finishes its initialisation. False when the library is older than the header: then no other
// libgcrypt call may be made.
bool StartGcrypt();

}  // namespace quarvel
