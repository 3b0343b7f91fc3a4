# Sourced by ./run and ./test: installs the Debian packages that are missing, and nothing when all are there.
# Usage: ensure_packages NAME...
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq </dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# libgcrypt20-dev: BLAKE2b-256, which libssl's libcrypto cannot make.
QUARVEL_PACKAGES=(cmake make g++ libgtest-dev libcli11-dev nlohmann-json3-dev libssl-dev libgcrypt20-dev libwxgtk3.2-dev xvfb
  xauth fonts-ipafont-gothic)
# What the tests of the registration and of the Linux package ask the desktop's and Debian's tools; a
# plain window manager, gio and xdotool for opening a diff as the desktop opens it; minisign, whose keys
# and signatures the trust tests exchange with ours.
QUARVEL_TEST_PACKAGES=(shared-mime-info desktop-file-utils xdg-utils libfile-mimeinfo-perl lintian man-db dpkg-dev file
  locales wx3.2-i18n strace fuse3 python3-fuse openbox libglib2.0-bin xdotool
  minisign)
