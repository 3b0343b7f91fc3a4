// A new file that only its owner may read: a secret key.
#pragma once

#include <string>

namespace quarvel {

// Writes `bytes` as the new file `path` (CP932), which must not exist yet: readable and writable by
// its owner alone on POSIX (0600), and on Windows with the folder's own permissions (a user's profile
// folder is the user's). Flushed. 0, kPlatformExists when something stands under the name, or
// another platform code with nothing left behind.
int WriteNewPrivateFile(const std::string& path, const std::string& bytes);

}  // namespace quarvel
