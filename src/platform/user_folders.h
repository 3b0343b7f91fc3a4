// The user's own folders, where a dialog starts when nothing else says where.
#pragma once

#include <string>

namespace quarvel {

// The user's documents folder (CP932, ending with a separator): on Windows the shell's Documents;
// elsewhere XDG_DOCUMENTS_DIR of the user's user-dirs.dirs when that folder exists, else the home
// directory. Empty when none can be told.
std::string DocumentsDir();

// Where this program keeps what belongs to the user (CP932, ending with a separator): beside the
// settings file, $XDG_CONFIG_HOME (or ~/.config) elsewhere; on Windows %APPDATA%\Quarvel. Empty when
// none can be told.
std::string UserSettingsDir();
// What belongs to the machine: /etc/quarvel/; on Windows the Windows directory, beside the settings
// file.
std::string MachineSettingsDir();

// The value of XDG_DOCUMENTS_DIR in the text of a user-dirs.dirs file, "$HOME" replaced by `home`;
// empty when the text does not set it.
std::string XdgDocumentsDir(const std::string& userDirsText, const std::string& home);

}  // namespace quarvel
