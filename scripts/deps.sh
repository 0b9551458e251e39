#!/usr/bin/env bash
# Installs what the build and the tests need, where it is missing (Debian).
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev \
           mtools dosfstools nasm qemu-system-x86 tmux util-linux g++-multilib dosbox fdisk qemu-utils libnbd-dev; do
  have "$pkg" || need+=("$pkg")
done
# The format and clang-tidy checks.
for pkg in clang-format clang-tidy; do have "$pkg" || need+=("$pkg"); done
# quillboot.exe: the cross compiler, GoogleTest's sources for it, and Wine to run it.
for pkg in g++-mingw-w64-x86-64 googletest wine wine64; do have "$pkg" || need+=("$pkg"); done
# The man page check and the Debian package with its lintian run.
for pkg in groff-base man-db lintian dpkg-dev file fakeroot time; do have "$pkg" || need+=("$pkg"); done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q "${need[@]}"
fi
