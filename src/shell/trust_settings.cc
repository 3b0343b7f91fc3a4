#include "shell/trust_settings.h"

#include "platform/platform.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace quarvel {

namespace {

std::string Setting(const char* key) {
  std::string value;
  if (!Host().ReadProfileString("TOVLIN.INI", "Tovlin", key, &value)) return "";
  return value;
}

}  // namespace

TrustSettings ReadTrustSettings() {
  TrustSettings s;
  const std::string user = UserSettingsDir();
  if (!user.empty()) s.userKeys = user + kTrustedKeysName;
  s.machineKeys = Setting("GL_trusted_keys");
  if (s.machineKeys.empty()) s.machineKeys = MachineSettingsDir() + kTrustedKeysName;
  // Any value but a plain "off" requires signatures: a value mistyped must not turn the policy off.
  const std::string require = AsciiUpper(Setting("GL_require_signature"));
  s.requireSignature = !(require.empty() || require == "0" || require == "NO" || require == "FALSE" || require == "OFF");
  s.signKey = Setting("GL_sign_key");
  return s;
}

}  // namespace quarvel
