#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-speech-dev qt6-speech-flite-plugin
  qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng
  qt6-translations-l10n
  qt6-webengine-dev
  libsqlite3-dev sqlite3
  # The download's HTTP client, and the certificates of the https sites.
  libcurl4-openssl-dev ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-open-sans
  python3
  # The printing tests read PDFs back (poppler-utils) and print through a
  # CUPS-PDF queue of a scheduler they start themselves.
  poppler-utils
  cups printer-driver-cups-pdf
  # The window system's close requests, read under X (libxcb), and the test
  # that sends one as a window manager does, on a display of its own (Xvfb).
  libxcb1-dev xvfb
)

# One question to dpkg for them all (one per package takes seconds).
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null \
  | awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }' || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qxF "$p" <<< "$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run this script as root, or install them with apt-get, then try again." >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
