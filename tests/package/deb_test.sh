#!/usr/bin/env bash
# cpack -G DEB: a package with computed dependencies and its control fields,
# clean under lintian, whose binary, unpacked with dpkg-deb -x, runs the demo
# machine it carries.
#   deb_test.sh BUILD_DIR [ON|OFF]   (whether the build serves QEMU's formats: QB_NBD)
source "$(dirname "$0")/common.sh"
build=$1 nbd=${2:-OFF}
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" > "$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; exit 1; }
deb=$(find "$tmp/pkg" -maxdepth 1 -name 'quillboot_*.deb')
[ -n "$deb" ] || { echo "no .deb made" >&2; cat "$tmp/cpack.log" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillboot ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$("$build/quillboot" --version | cut -d' ' -f2)" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = otherosfs ] || fail "Section: $(field Section)"
grep -q '^[^<]* <[^>]*@[^>]*>$' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
description=$(field Description)
# Here-strings, not pipes: a reader that stops early would make the writer
# fail under pipefail.
grep -q 'boot floppy' <<<"${description%%$'\n'*}" || fail "Description: $(field Description)"
# Computed from the binary: the C library with its version. The C++ run
# time is linked in (it costs the start-up most when loaded), so no
# dependency on it.
depends=$(field Depends)
grep -q "libc6 (>= " <<<"$depends" || fail "Depends lacks libc6: $depends"
for lib in libstdc++6 libgcc-s1; do
  ! grep -q "$lib" <<<"$depends" || fail "Depends names $lib, linked in: $depends"
done
# Served by qemu-nbd through libnbd: the library is a dependency, the
# program (run, not linked) a recommendation.
if [ "$nbd" = ON ]; then
  grep -q "libnbd0 (>= " <<<"$depends" || fail "Depends lacks libnbd0: $depends"
  [ "$(field Recommends)" = qemu-utils ] || fail "Recommends: $(field Recommends)"
fi

# Tags of severity error or warning fail the test; info and pedantic tags do not.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" > "$tmp/lintian.txt" 2>&1 ||
  fail "lintian: $(cat "$tmp/lintian.txt")"

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
contents=$(cd "$root" && find . -type f | sort)
for f in usr/bin/quillboot usr/share/man/man1/quillboot.1.gz usr/share/doc/quillboot/copyright \
         usr/share/doc/quillboot/changelog.gz usr/share/doc/quillboot/README.md \
         usr/share/doc/quillboot/examples/demo-c/AUTOEXEC.BAT \
         usr/share/bash-completion/completions/quillboot usr/share/zsh/vendor-completions/_quillboot; do
  grep -qx "./$f" <<<"$contents" || fail "not in the package: $f"
done
[ ! -e "$build/QBOOT.COM" ] || [ -f "$root/usr/share/quillboot/QBOOT.COM" ] || fail "QBOOT.COM not packaged"
zcat "$root/usr/share/man/man1/quillboot.1.gz" | groff -man -ww -z 2>&1 | grep . && fail "packaged manual warns"
help=$("$root/usr/bin/quillboot" --help)
grep -q '^Usage: quillboot' <<<"${help%%$'\n'*}" || fail "packaged --help"
demo_run "$root/usr/bin/quillboot" "$root/usr/share/doc/quillboot/examples/demo-c" "$tmp/run"
finish "$(basename "$deb")"
