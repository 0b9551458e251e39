// A floppy that is drive C: by another name: the block device tree the
// kernel shows (a tree of the test's own here) tells partitions from their
// disk, a loop device's file, and what a mapped device is made of.
#include "platform/host/storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "testutil.h"

namespace fs = std::filesystem;

namespace {

// A block device tree: the disk sda with two partitions, a loop device over
// an image file, a loop device over that loop device, a mapped device over
// sda2, and a device the tree does not know.
class Tree {
public:
    Tree() {
        testutil::write_file(dir / "c.img", "C");
        testutil::write_file(dir / "other.img", "O");
        device("block/sda", "8:0");
        partition("block/sda/sda1", "8:1", 2048, 8192);
        partition("block/sda/sda2", "8:2", 10240, 8192);
        device("block/loop0", "7:0");
        testutil::write_file(dir / "sys/block/loop0/loop/backing_file", dir / "c.img");
        device("block/loop1", "7:1");
        testutil::write_file(dir / "sys/block/loop1/loop/backing_file", dir / "other.img");
        device("block/dm-0", "253:0");
        fs::create_directories(dir / "sys/block/dm-0/slaves");
        fs::create_symlink("../../sda/sda2", dir / "sys/block/dm-0/slaves/sda2");
        os::set_device_tree(dir / "sys");
    }
    ~Tree() { os::set_device_tree(""); }
    // A block device.
    static os::Info blk(unsigned maj, unsigned min) {
        os::Info info;
        info.kind = os::Kind::Device;
        info.device = makedev(maj, min);
        return info;
    }
    os::Info file(const std::string& name) const {
        os::Info info;
        os::stat(dir / name, info);
        return info;
    }
    // A file on a file system held by the block device maj:min.
    static os::Info file_on(unsigned maj, unsigned min) {
        os::Info info;
        info.kind = os::Kind::File;
        info.volume = makedev(maj, min);
        info.node = 4242;
        return info;
    }
    testutil::TempDir dir;

private:
    void device(const std::string& at, const std::string& dev) {
        testutil::write_file(dir / ("sys/" + at + "/dev"), dev + "\n");
        fs::create_directories(dir / "sys/dev/block");
        fs::create_symlink(fs::path("../..") / at, dir / ("sys/dev/block/" + dev));
    }
    void partition(const std::string& at, const std::string& dev, unsigned start, unsigned size) {
        device(at, dev);
        testutil::write_file(dir / ("sys/" + at + "/partition"), "1\n");
        testutil::write_file(dir / ("sys/" + at + "/start"), std::to_string(start) + "\n");
        testutil::write_file(dir / ("sys/" + at + "/size"), std::to_string(size) + "\n");
    }
};

TEST(FloppyReachesDriveC, EveryRoad) {
    Tree t;
    // A loop device over a loop device over C:'s image.
    testutil::write_file(t.dir / "sys/block/loop2/dev", "7:2\n");
    fs::create_symlink("../../block/loop2", t.dir / "sys/dev/block/7:2");
    std::string loop0_node = t.dir / "loop0-node";
    ASSERT_EQ(::mknod(loop0_node.c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
    testutil::write_file(t.dir / "sys/block/loop2/loop/backing_file", loop0_node);

    struct Case {
        const char* road;
        os::Info a, c;
        host::Reach want;
    };
    const Case cases[] = {
        {"the same image file", t.file("c.img"), t.file("c.img"), host::Reach::Same},
        {"a loop device over C:'s image", Tree::blk(7, 0), t.file("c.img"), host::Reach::Same},
        {"C: a loop device, A: its image", t.file("c.img"), Tree::blk(7, 0), host::Reach::Same},
        {"a loop device over a loop device over C:'s image", Tree::blk(7, 2), t.file("c.img"), host::Reach::Same},
        {"the whole disk of C:'s partition", Tree::blk(8, 0), Tree::blk(8, 1), host::Reach::Same},
        {"a partition of C:'s whole disk", Tree::blk(8, 1), Tree::blk(8, 0), host::Reach::Same},
        {"a mapped device over C:'s partition", Tree::blk(253, 0), Tree::blk(8, 2), host::Reach::Same},
        {"C: a mapped device, A: its disk", Tree::blk(8, 0), Tree::blk(253, 0), host::Reach::Same},
        {"a file on C:'s device", Tree::file_on(8, 1), Tree::blk(8, 1), host::Reach::FileOf},
        {"the device that holds C:'s image", Tree::blk(8, 2), Tree::file_on(8, 2), host::Reach::Holder},
        {"the disk that holds C:'s image", Tree::blk(8, 0), Tree::file_on(8, 2), host::Reach::Holder},
        // Roads that do not lead to C:.
        {"a loop device over another image", Tree::blk(7, 1), t.file("c.img"), host::Reach::None},
        {"another partition of the same disk", Tree::blk(8, 1), Tree::blk(8, 2), host::Reach::None},
        {"a mapped device over another partition", Tree::blk(253, 0), Tree::blk(8, 1), host::Reach::None},
        {"another file on the same file system", t.file("other.img"), t.file("c.img"), host::Reach::None},
        {"a device the kernel does not show", Tree::blk(99, 9), t.file("c.img"), host::Reach::None},
    };
    for (const Case& k : cases) EXPECT_EQ(host::reach(k.a, k.c), k.want) << k.road;
}

}  // namespace
