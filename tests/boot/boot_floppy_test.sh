#!/bin/bash
# Boots a floppy image carrying our boot code in QEMU.
#   boot_floppy_test.sh CASE PUT_BOOT PROBES WORKDIR
# CASE: msdos, ibmdos, msdos7, freedos (a probe system file checks its
# hand-off and exits QEMU with status 33 when all is well), each on a
# floppy of every standard size in turn, DOS's parameters for it (QEMU
# picks the drive type from the image size); none (the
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

# Every standard floppy: size in KB, sectors per cluster, clusters (as
# DOS's FORMAT lays them out, which mformat -f does too).
sizes=("160 1 313" "180 1 351" "320 2 315" "360 2 354" "720 2 713" "1200 1 2371" "1440 1 2847" "2880 2 2863")

# Runs "$@" once per floppy size, with kb, spc and clusters set and a
# fresh image of that size.
each_size() {
    for row in "${sizes[@]}"; do
        read -r kb spc clusters <<< "$row"
        echo "--- $test_case on a ${kb}K floppy"
        rm -f $img
        "$@"
    done
}

msdos_case() {
    mformat -C -i $img -f "$kb" ::
    mcopy -i $img "$probes/msdos/IO.SYS" "::$bio"
    mcopy -i $img "$probes/msdos/MSDOS.SYS" "::$dos"
    mcopy -i $img "$probes/msdos/COMMAND.COM" ::COMMAND.COM
    mattrib -i $img +r +h +s "::$bio" "::$dos"
    "$put_boot" $img msdos
    fsck_clean
    expect_probe_ok
}

msdos7_case() {
    mformat -C -i $img -f "$kb" -v QUILLBOOT ::
    filler_entries
    mcopy -i $img "$probes/msdos7/MSDOS.SYS" ::MSDOS.SYS
    mcopy -i $img "$probes/msdos7/IO.SYS" ::IO.SYS
    mcopy -i $img "$probes/msdos7/COMMAND.COM" ::COMMAND.COM
    mattrib -i $img +r +h +s ::IO.SYS ::MSDOS.SYS
    "$put_boot" $img msdos7
    fsck_clean
    expect_probe_ok
}

freedos_case() {
    mformat -C -i $img -f "$kb" -v QUILLBOOT ::
    filler_entries
    # A hole left by a deleted file splits KERNEL.SYS; where the disk has
    # room its chain then also crosses the FAT12 entry (341) that straddles
    # the first two FAT sectors.
    local unit=$((spc * 512)) kernel
    kernel=$(stat -c %s "$probes/freedos/KERNEL.SYS")
    local a_clusters=$((unit == 512 ? 300 : 280)) room=$((clusters - kernel / unit - 5))
    [ "$a_clusters" -le "$room" ] || a_clusters=$room
    head -c $((a_clusters * unit)) /dev/zero | tr '\0' 'a' > A.BIN
    echo b > B.BIN
    echo c > C.BIN
    mcopy -i $img A.BIN B.BIN C.BIN ::
    mdel -i $img ::B.BIN
    mcopy -i $img "$probes/freedos/KERNEL.SYS" ::KERNEL.SYS
    mcopy -i $img "$probes/freedos/COMMAND.COM" ::COMMAND.COM
    chain=$(mshowfat -i $img ::KERNEL.SYS)
    echo "KERNEL.SYS clusters: $chain"
    case "$chain" in *"> <"*) ;; *) fail "KERNEL.SYS is not fragmented: $chain" ;; esac
    if [ "$clusters" -gt 342 ]; then
        local crosses=no range
        for range in $(grep -o '<[0-9-]*>' <<< "$chain" | tr -d '<>'); do
            [ "${range%-*}" -le 341 ] && [ "${range#*-}" -ge 342 ] && crosses=yes
        done
        [ $crosses = yes ] || fail "KERNEL.SYS does not cross FAT entry 341: $chain"
    fi
    "$put_boot" $img freedos
    fsck_clean
    expect_probe_ok
}

case "$test_case" in
msdos)
    bio=IO.SYS dos=MSDOS.SYS
    each_size msdos_case
    ;;
ibmdos)
    # the same hand-off under PC DOS's names; the sizes are msdos's
    bio=IBMBIO.COM dos=IBMDOS.COM
    sizes=("1440 1 2847")
    each_size msdos_case
    ;;
msdos7)
    each_size msdos7_case
    ;;
freedos)
    each_size freedos_case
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
