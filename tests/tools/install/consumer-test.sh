#!/bin/sh
# consumer-test.sh BUILD_DIR CONSUMER_SOURCE CXX_COMPILER BUILD_TYPE
set -eu
build=$1 consumer=$2 cxx=$3 type=${4:-Debug}
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvan-install-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
for file in bin/zorvan lib/cmake/zorvan/zorvanConfig.cmake lib/cmake/zorvan/zorvanTargets.cmake \
            include/zorvan/src/hotupdate/AssetBundleUpdate.h include/zorvan/engine/codec/Ed25519.h; do
    [ -e "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
# The installed tool runs from the prefix alone (its libraries are found beside it).
"$work/prefix/bin/zorvan" --help > /dev/null

if ! cmake -S "$consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_BUILD_TYPE="$type" > "$work/configure.log" 2>&1; then
    cat "$work/configure.log"; exit 1
fi
if ! cmake --build "$work/build" -j 4 > "$work/build.log" 2>&1; then
    cat "$work/build.log"; exit 1
fi
"$work/build/consumer"
