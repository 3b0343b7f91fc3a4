/*
 * Implements the dialog services on Win32: message boxes, the common file dialogs, modal dialogs
 * built from layouts, the wait cursor, context help and a progress popup for long copies. Each
 * modal dialog runs through RunModal, which keeps it on modals_ while it runs, so that OwnerFor
 * gives the innermost shown one as owner to any box or dialog opened meanwhile. BeginWork installs
 * OnCopied as the copy-progress callback when progress.BeginWork returns true, and EndWork removes
 * it and destroys the popup when progress.EndWork returns true. OnCopied creates the popup on the
 * first chunk for which progress returns a position, and ShowMessage closes it before any message
 * box appears.
 */
#include "gui/win32/win32_services.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "app/help_text.h"
#include "dialogs/directory_tree.h"
#include "dialogs/directry.h"
#include "dialogs/directry_layout.h"
#include "dialogs/kaiseki_dlg.h"
#include "dialogs/kaiseki_dlg_layout.h"
#include "dialogs/password_dlg.h"
#include "dialogs/password_dlg_layout.h"
#include "dialogs/view_routes.h"
#include "fileio/copy_progress.h"
#include "fileio/fileio.h"
#include "gui/win32/help_window.h"
#include "gui/win32/layout_dialog.h"
#include "gui/win32/ui_text.h"
#include "gui/win32/window_class.h"
#include "platform/win32_text.h"

namespace quarvel {

namespace {

constexpr wchar_t kProgressClass[] = L"QuarvelProgress";
constexpr std::size_t kPathChars = 32768;  // the longest path the wide file APIs take

// "label|pattern|label|pattern|" as the common dialogs take it: each part ended by a NUL, and the
// whole by a second one.
std::wstring CommonDialogFilter(const std::string& filter) {
  std::wstring wide = Wide(filter);
  std::replace(wide.begin(), wide.end(), L'|', L'\0');
  // Example: "Text|*.txt" becomes "Text\0*.txt" and gets one NUL appended, and the terminator that
  // c_str adds is the second one; a filter already ending in "|" gets its extra NUL the same way.
  if (wide.empty() || wide.back() != L'\0') wide += L'\0';
  return wide;
}

}  // namespace

// Destroys the progress popup if it still shows, so that no window outlives the services.
Win32DialogServices::~Win32DialogServices() { CloseProgress(); }

bool Win32DialogServices::ShowHelp(void* window, int context) {
  const char* text = HelpText(context);
  // A context with no help text opens nothing and leaves help_ as it was.
  if (!text) return false;
  help_ = OpenHelpWindow(static_cast<HWND>(window), text);
  return help_ != nullptr;
}

int Win32DialogServices::ShowMessage(void* window, const std::string& text, const std::string& caption,
                                     unsigned style) {
  CloseProgress();
  // Only OK or OK-Cancel buttons are offered; any reply other than IDOK, closing the box included,
  // is returned as kIdCancel.
  UINT flags = (style & kMbOkCancel) ? MB_OKCANCEL : MB_OK;
  if (style & kMbIconError) flags |= MB_ICONERROR;
  if (style & kMbDefButton2) flags |= MB_DEFBUTTON2;
  const std::string& shown = caption.empty() ? ApplicationTitle() : caption;
  return MessageBoxW(OwnerFor(static_cast<HWND>(window)), Wide(text).c_str(), Wide(shown).c_str(), flags) == IDOK ? kIdOk : kIdCancel;
}

bool Win32DialogServices::RunFileDialog(const FileDialogRequest& request, std::string* path) {
  const std::wstring filter = CommonDialogFilter(request.filter);
  const std::wstring extension = Wide(request.defaultExtension);
  // One buffer both seeds the dialog with the initial name and receives the chosen path, so it is
  // zero-filled to keep the name NUL-terminated.
  std::vector<wchar_t> file(kPathChars, L'\0');
  const std::wstring initial = Wide(request.initialName);
  const std::wstring title = Wide(request.title);
  const std::wstring folder = Wide(request.initialDir);
  // A name at least as long as the buffer is dropped, leaving the field empty, so that room for
  // its terminator always remains.
  if (initial.size() < file.size()) std::copy(initial.begin(), initial.end(), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = OwnerFor(main_);
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
  if (request.save) {
    if (request.promptOverwrite) dialog.Flags |= OFN_OVERWRITEPROMPT;
  } else {
    dialog.Flags |= OFN_FILEMUSTEXIST;
  }
  if (request.hideReadOnly) dialog.Flags |= OFN_HIDEREADONLY;
  if (request.keepCurrentDir) dialog.Flags |= OFN_NOCHANGEDIR;
  // Returns false on cancel and on failure alike, and `path` is then left unchanged.
  const BOOL chosen = request.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!chosen) return false;
  // A name without a CP932 form could be neither opened nor written under the bytes it would get.
  std::string cp932;
  if (!WideToCp932(file.data(), &cp932)) return false;
  *path = cp932;
  return true;
}

bool Win32DialogServices::BrowseDirectory(std::string* path, const std::string& caption) {
  // BrowseForDirectory uses this to show the chooser; no init step is passed, and the dialog ends
  // through the chooser's Result.
  auto run = [this](TDirectry& chooser) {
    LayoutDialog dialog(DirectryLayout(), chooser.controls(), DirectryRoutes(chooser));
    dialog.onShown = onModalShown;
    RunModal(dialog, Wide(chooser.Caption()), nullptr, [&chooser] { return chooser.Result(); });
  };
  return BrowseForDirectory(*this, HostDirectoryTree(), run, path, caption, main_);
}

int Win32DialogServices::RunAnalysisDialog(TSabunKaisekiDlg& analysis) {
  LayoutDialog dialog(KaisekiDlgLayout(), analysis.controls(), KaisekiDlgRoutes(analysis));
  dialog.onShown = onModalShown;
  RunModal(dialog, Wide(KaisekiDlgLayout().title), [&analysis] { analysis.OnInitDialog(); },
           [&analysis] { return analysis.Result(); });
  // Any outcome other than kIdOk, the close box included, is reported as kIdCancel.
  return analysis.Result() == kIdOk ? kIdOk : kIdCancel;
}

int Win32DialogServices::RunPasswordDialog(TPasswordDlg& password) {
  LayoutDialog dialog(PasswordDlgLayout(), password.controls(), PasswordDlgRoutes(password));
  dialog.onShown = onModalShown;
  RunModal(dialog, Wide(PasswordDlgLayout().title), [&password] { password.OnInitDialog(); },
           [&password] { return password.Result(); });
  return password.Result() == kIdOk ? kIdOk : kIdCancel;
}

HWND Win32DialogServices::OwnerFor(HWND window) const {
  // Searches from the innermost dialog outward and skips dialogs whose window does not exist yet
  // or no longer exists.
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
    if ((*it)->window()) return (*it)->window();
  }
  return window;
}

void Win32DialogServices::RunModal(LayoutDialog& dialog, const std::wstring& title,
                                   const std::function<void()>& init, const std::function<int()>& result) {
  HWND owner = OwnerFor(main_);
  // The dialog is pushed before it runs and popped after it returns, so boxes and nested dialogs
  // opened from inside it get it as their owner.
  modals_.push_back(&dialog);
  dialog.RunModal(owner, title, init, result);
  modals_.pop_back();
}

void Win32DialogServices::BeginWaitCursor() {
  // Calls nest: only the outermost Begin saves the cursor. For example, Begin, Begin, End keeps
  // the wait cursor, and the second End restores the saved one.
  if (waitDepth_++ == 0) savedCursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void Win32DialogServices::EndWaitCursor() {
  // An End without a matching Begin, at depth 0, does nothing.
  if (waitDepth_ > 0 && --waitDepth_ == 0) SetCursor(savedCursor_);
}

void Win32DialogServices::BeginWork() {
  if (progress.BeginWork()) SetCopyProgress([this](std::uint64_t bytes) { OnCopied(bytes); });
}

void Win32DialogServices::EndWork() {
  if (!progress.EndWork()) return;
  SetCopyProgress(nullptr);
  CloseProgress();
}

// The Win32 progress window offers no stop: the work runs to its end.
void Win32DialogServices::BeginCopyWork(std::uint64_t totalBytes, bool) { progress.BeginCopyWork(totalBytes); }

void Win32DialogServices::EndCopyWork() { progress.EndCopyWork(); }

void Win32DialogServices::CloseProgress() {
  if (!progress_) return;
  DestroyWindow(progress_);
  progress_ = nullptr;
  // DestroyWindow also destroys the child bar, so bar_ is cleared too and progressBar() then
  // returns nullptr.
  bar_ = nullptr;
}

// A chunk was copied: a long diff write or import shows how far it has come, or that it is alive when
// its total is not known. The window only reports; the work goes on unchanged, and the window is
// painted at once since no message loop runs meanwhile.
void Win32DialogServices::OnCopied(std::uint64_t bytes) {
  const int position = progress.OnCopied(bytes);
  // A negative position means progress has nothing to show for this chunk, so the popup is neither
  // created nor moved.
  if (position < 0) return;
  if (!progress_) {
    // If registration or creation fails, no popup is shown, and the copy goes on.
    if (!RegisterWindowClass(kProgressClass, DefWindowProcW, IDC_WAIT, COLOR_BTNFACE)) return;
    RECT area{0, 0, 320, 80};
    // Grows the 320x80 client area by the caption and frame, so the label and bar placed at x 16
    // to 304 and y 12 to 60 fit inside it.
    AdjustWindowRectEx(&area, WS_POPUP | WS_CAPTION, FALSE, WS_EX_DLGMODALFRAME);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // The popup is centred on the primary screen and owned by the main window.
    progress_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, Wide(ApplicationTitle()).c_str(),
                                WS_POPUP | WS_CAPTION, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, main_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!progress_) return;
    HWND label = CreateWindowExW(0, L"STATIC", L"\x51E6\x7406\x4E2D\x3067\x3059...", WS_CHILD | WS_VISIBLE,  // 処理中です...
                                 16, 12, 288, 20, progress_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 16, 40, 288, 20, progress_, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    SendMessageW(bar_, PBM_SETRANGE32, 0, CopyProgress::kRange);
    // SW_SHOWNA shows the popup without activating it, so the window that had the focus keeps it.
    ShowWindow(progress_, SW_SHOWNA);
  }
  SendMessageW(bar_, PBM_SETPOS, position, 0);
  UpdateWindow(progress_);
}

}  // namespace quarvel
