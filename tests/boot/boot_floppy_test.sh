#!/bin/bash
# Boots a floppy image carrying our boot code in QEMU.
#   boot_floppy_test.sh CASE PUT_BOOT PROBES WORKDIR
# CASE: msdos, ibmdos, msdos7, freedos (a probe system file checks its
# hand-off and exits QEMU with status 33 when all is well); none (the
# no-system message, then a key lets the BIOS start the next device);
# msdos_label_first, msdos7_missing, freedos_missing (a short message, and a
# key boots again instead of hanging); disk_error (failed reads end in a
# message after their retries).
set -eu
test_case=$1 put_boot=$2 probes=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export MTOOLS_SKIP_CHECK=1
img=floppy.img
status=0

fail() { echo "FAIL: $*" >&2; exit 1; }

# QEMU as the task sets it; the serial port goes to serial.txt.
start_qemu() {
    rm -f mon.in mon.out
    mkfifo mon.in mon.out
    cat mon.out > /dev/null &
    timeout 20 qemu-system-i386 -display none -nic none -no-reboot \
        -drive file=$img,if=floppy,format=raw -boot a -serial stdio \
        -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
        -chardev pipe,id=mon,path=mon -mon chardev=mon "$@" > serial.txt 2> qemu.err &
    qemu_pid=$!
}

wait_qemu() {
    set +e
    wait "$qemu_pid"
    status=$?
    set -e
    cat serial.txt
}

# Waits until TEXT has appeared COUNT times on the serial port.
wait_serial() {
    local text=$1 count=$2
    for _ in $(seq 200); do
        if [ "$(grep -c -F -- "$text" serial.txt || true)" -ge "$count" ]; then return 0; fi
        kill -0 "$qemu_pid" 2> /dev/null || break
        sleep 0.1
    done
    cat serial.txt qemu.err
    fail "\"$text\" did not appear $count time(s) on the serial port"
}

press_key() { echo "sendkey ret" > mon.in; }

stop_qemu() { kill "$qemu_pid" 2> /dev/null || true; wait_qemu; }

expect_probe_ok() {
    start_qemu
    wait_qemu
    [ "$status" -eq 33 ] || fail "QEMU ended with status $status, not 33 (probe exit code 10h)"
    grep -q ": OK" serial.txt || fail "the probe did not report OK"
}

# Twenty empty files first: the system file's entry lands in the second
# sector of the root directory.
filler_entries() {
    for i in $(seq -w 1 20); do : > "E$i.TXT"; done
    mcopy -i $img E??.TXT ::
}

fsck_clean() { fsck.fat -n $img || fail "fsck.fat -n reports problems"; }

case "$test_case" in
msdos | ibmdos)
    bio=IO.SYS dos=MSDOS.SYS
    [ "$test_case" = ibmdos ] && bio=IBMBIO.COM dos=IBMDOS.COM
    mkfs.fat -C $img 1440 > /dev/null
    mcopy -i $img "$probes/msdos/IO.SYS" ::$bio
    mcopy -i $img "$probes/msdos/MSDOS.SYS" ::$dos
    mcopy -i $img "$probes/msdos/COMMAND.COM" ::COMMAND.COM
    mattrib -i $img +r +h +s ::$bio ::$dos
    "$put_boot" $img msdos
    fsck_clean
    expect_probe_ok
    ;;
msdos7)
    mkfs.fat -n QUILLBOOT -C $img 1440 > /dev/null
    filler_entries
    mcopy -i $img "$probes/msdos7/MSDOS.SYS" ::MSDOS.SYS
    mcopy -i $img "$probes/msdos7/IO.SYS" ::IO.SYS
    mcopy -i $img "$probes/msdos7/COMMAND.COM" ::COMMAND.COM
    mattrib -i $img +r +h +s ::IO.SYS ::MSDOS.SYS
    "$put_boot" $img msdos7
    fsck_clean
    expect_probe_ok
    ;;
freedos)
    mkfs.fat -n QUILLBOOT -C $img 1440 > /dev/null
    filler_entries
    # A hole left by a deleted file splits KERNEL.SYS; its chain then also
    # crosses the FAT12 entry that straddles the first two FAT sectors.
    head -c 153600 /dev/zero | tr '\0' 'a' > A.BIN
    echo b > B.BIN
    echo c > C.BIN
    mcopy -i $img A.BIN B.BIN C.BIN ::
    mdel -i $img ::B.BIN
    mcopy -i $img "$probes/freedos/KERNEL.SYS" ::KERNEL.SYS
    mcopy -i $img "$probes/freedos/COMMAND.COM" ::COMMAND.COM
    chain=$(mshowfat -i $img ::KERNEL.SYS)
    echo "KERNEL.SYS clusters: $chain"
    case "$chain" in *"> <"*) ;; *) fail "KERNEL.SYS is not fragmented: $chain" ;; esac
    "$put_boot" $img freedos
    fsck_clean
    expect_probe_ok
    ;;
none)
    mkfs.fat -n QUILLBOOT -C $img 1440 > /dev/null
    "$put_boot" $img none
    fsck_clean
    # A hard disk that the BIOS may start next.
    head -c 1048576 /dev/zero > hd.img
    dd if="$probes/next_device.bin" of=hd.img conv=notrunc status=none
    start_qemu -drive file=hd.img,if=ide,format=raw
    wait_serial "Not a system disk" 1
    press_key
    wait_qemu
    [ "$status" -eq 33 ] || fail "QEMU ended with status $status: the next boot device did not start"
    grep -q "next boot device started" serial.txt || fail "the next boot device did not report"
    ;;
msdos_label_first | msdos7_missing | freedos_missing)
    system=${test_case%%_*}
    mkfs.fat -n QUILLBOOT -C $img 1440 > /dev/null
    if [ "$system" = msdos ]; then
        # the volume label, not IO.SYS, is the first root entry
        mcopy -i $img "$probes/msdos/IO.SYS" ::IO.SYS
        mcopy -i $img "$probes/msdos/MSDOS.SYS" ::MSDOS.SYS
    else
        filler_entries
        mcopy -i $img "$probes/$system/COMMAND.COM" ::COMMAND.COM
    fi
    "$put_boot" $img "$system"
    fsck_clean
    start_qemu
    wait_serial "System file missing" 1
    press_key
    wait_serial "System file missing" 2   # booted again after the key
    stop_qemu
    ;;
disk_error)
    # The BPB puts the FATs and the root directory past the end of the
    # disk, so every read fails: the retries end in a message, not a hang.
    mkfs.fat -n QUILLBOOT -C $img 1440 > /dev/null
    "$put_boot" $img freedos
    printf '\x00\x0c' | dd of=$img bs=1 seek=14 conv=notrunc status=none
    start_qemu
    wait_serial "Disk read error" 1
    press_key
    wait_serial "Disk read error" 2
    stop_qemu
    ;;
*)
    fail "unknown case $test_case"
    ;;
esac
echo "PASS: $test_case"
