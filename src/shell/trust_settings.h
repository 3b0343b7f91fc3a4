// The settings of signed diffs, from the settings file (section "Tovlin"):
//   GL_trusted_keys     the machine's trusted-keys file, instead of the default beside the settings
//   GL_require_signature  every import takes only a diff signed by a trusted key, unless the value is
//                       empty, 0, no, false or off (in any case)
//   GL_sign_key         a minisign secret key with which the creation dialog signs
// and where the two trusted-keys files are: one of the user's, one of the machine's.
#pragma once

#include <string>

namespace quarvel {

constexpr char kTrustedKeysName[] = "quarvel-trusted.keys";

struct TrustSettings {
  std::string userKeys;     // UserSettingsDir() + kTrustedKeysName; empty when there is no such folder
  std::string machineKeys;  // GL_trusted_keys, else MachineSettingsDir() + kTrustedKeysName
  bool requireSignature = false;
  std::string signKey;      // empty: the creation dialog does not sign
};

TrustSettings ReadTrustSettings();

}  // namespace quarvel
