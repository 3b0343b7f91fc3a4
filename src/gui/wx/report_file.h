// For tests that start the program from outside (a file manager, xdg-open): with QUARVEL_REPORT_FILE
// set to a path, the program writes there what its main window shows once it is up.
#pragma once

namespace quarvel {

class MainWindow;

// Unless QUARVEL_REPORT_FILE is unset or empty, writes to that path, once the event loop runs, lines
// of UTF-8 "KEY=VALUE": pid, title (the window's); in the creation mode menu_dir (the field as shown);
// in the import mode diff (the path shown), target (the directory field) and entries (the lines of
// the command list as the view holds them). The file appears whole (written
// beside it, then renamed), so that a reader that waits for it never sees half of it.
void ReportWhenShown(MainWindow& window);

}  // namespace quarvel
