#!/usr/bin/env bash
# Installs every package the build, the tests and the programs need (Debian 12).
# Idempotent: packages already present are left alone.
set -euo pipefail

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libldap-dev libcurl4-openssl-dev libgmime-3.0-dev zlib1g-dev libharfbuzz-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format
)
PEER_PACKAGES=(
  samba samba-ad-dc ldb-tools python3-ldb python3-samba ldap-utils python3-aiosmtpd
  poppler-utils qpdf openssl fonts-dejavu-core fonts-droid-fallback
  msmtp python3-reportlab
  samba-ad-provision
)

missing=()
for p in "${BUILD_PACKAGES[@]}" "${PEER_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
