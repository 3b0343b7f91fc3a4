#include "platform/registration_win32.h"

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/registry_values.h"
#include "platform/win32_text.h"

namespace quarvel {

namespace {

// Stands for the program's path in the values until they are UTF-16: the path may hold characters
// without a CP932 form (a user's folder named in another script), and goes in as the system gave it.
constexpr char kProgramMark[] = "\x01program\x01";

bool ProgramPath(std::wstring* path) {
  std::vector<wchar_t> buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return false;
  path->assign(buffer.data(), n);
  return true;
}

struct WideValue {
  std::wstring key;  // Software\Classes\...
  std::wstring name;
  std::wstring data;
};

bool Widen(const RegistryValue& value, const std::wstring& program, WideValue* out) {
  if (!Cp932ToWide(value.key, &out->key) || !Cp932ToWide(value.name, &out->name) ||
      !Cp932ToWide(value.data, &out->data)) {
    return false;
  }
  const std::wstring mark(std::begin(kProgramMark), std::end(kProgramMark) - 1);
  for (std::size_t at = out->data.find(mark); at != std::wstring::npos; at = out->data.find(mark, at + program.size())) {
    out->data.replace(at, mark.size(), program);
  }
  out->key = L"Software\\Classes\\" + out->key;
  return true;
}

// True when the machine's classes hold the value exactly: a per-machine installation of this program.
bool MachineHolds(const WideValue& value) {
  DWORD bytes = 0;
  const wchar_t* name = value.name.empty() ? nullptr : value.name.c_str();
  if (RegGetValueW(HKEY_LOCAL_MACHINE, value.key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return false;
  }
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, value.key.c_str(), name, RRF_RT_REG_SZ, nullptr, data.data(), &bytes) !=
      ERROR_SUCCESS) {
    return false;
  }
  return value.data == data.data();
}

bool WriteValue(const WideValue& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, value.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG set = RegSetValueExW(handle, value.name.empty() ? nullptr : value.name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(value.data.c_str()),
                                  static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return set == ERROR_SUCCESS;
}

}  // namespace

int ApplyRegistrationWin32(const std::string& script) {
  std::wstring program;
  RegistryValueList values;
  if (!ProgramPath(&program) || RegistryValuesOfScript(script, kProgramMark, &values) != 0) return -1;
  std::vector<WideValue> wide(values.size());
  bool machineHoldsAll = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!Widen(values[i], program, &wide[i])) return -1;
    machineHoldsAll = machineHoldsAll && MachineHolds(wide[i]);
  }
  // Installed for every user (the MSI): the machine's classes already say all of it, and a copy in the
  // user's would outlive the uninstallation and shadow the machine's entries.
  if (machineHoldsAll) return 0;
  for (const WideValue& value : wide) {
    if (!WriteValue(value)) return -1;
  }
  return 0;
}

}  // namespace quarvel
