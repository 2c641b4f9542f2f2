#!/usr/bin/env bash
# Installs every Debian package the build, tests, demo, benchmarks and fuzzers need.
# Idempotent: returns at once when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake make pkg-config git ca-certificates
  libcurl4-openssl-dev libssl-dev zlib1g-dev libisal-dev nlohmann-json3-dev libasio-dev libconcurrentqueue-dev
  libfreetype-dev libharfbuzz-dev libicu-dev fonts-wqy-microhei fonts-droid-fallback fontconfig libpng-dev libstb-dev
  libsqlite3-dev sqlite3 libcpp-httplib-dev nginx-light libtweeny-dev libbenchmark-dev libgtest-dev
  libgmock-dev libfmt-dev libcli11-dev curl openssl python3
  iproute2 perl
  clang libclang-rt-14-dev clang-format clang-tidy
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
