#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR under a prefix of its own: every
# file lands under DESTDIR/prefix, and the installed binary runs the
# installed demo machine.
#   install_test.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
build=$1
prefix=/opt/quillboot-test
DESTDIR="$tmp/dest" cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; exit 1; }
root="$tmp/dest$prefix"

outside=$(cd "$tmp/dest" && find . -type f ! -path ".$prefix/*")
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
for f in bin/quillboot share/man/man1/quillboot.1 share/doc/quillboot/README.md \
         share/doc/quillboot/copyright share/doc/quillboot/examples/demo-c/CONFIG.SYS \
         share/doc/quillboot/examples/demo-c/SB16/DRV/CTSB16.SYS \
         share/bash-completion/completions/quillboot share/zsh/vendor-completions/_quillboot; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
[ -x "$root/bin/quillboot" ] || fail "bin/quillboot is not executable"
# QBOOT.COM goes with it exactly when the build made it.
if [ -f "$build/QBOOT.COM" ]; then
  cmp -s "$build/QBOOT.COM" "$root/share/quillboot/QBOOT.COM" || fail "QBOOT.COM not installed"
else
  [ ! -e "$root/share/quillboot" ] || fail "share/quillboot installed without QBOOT.COM"
fi
diff -r "$(dirname "$0")/../../examples/demo-c" "$root/share/doc/quillboot/examples/demo-c" > /dev/null ||
  fail "the installed demo machine differs from examples/demo-c"

grep -qx 'quillboot [0-9]*\.[0-9]*\.[0-9]*' <<<"$("$root/bin/quillboot" --version)" || fail "installed --version"
demo_run "$root/bin/quillboot" "$root/share/doc/quillboot/examples/demo-c" "$tmp/run"
finish "install under DESTDIR$prefix"
